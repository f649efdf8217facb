// The page's recording and PNG saving in Node alone, without a browser: the
// timeline of web/recording.js held to the table of cases that the native
// timeline is held to (tests/recording_cases.json, whose "about" says how to
// read it), the GIF written from its frames, and the PNG of web/png.js.
//
// Run: tests/web/recording.sh (fetches the page's npm packages first), or
// node --test tests/web/recording.test.mjs once web/node_modules is there.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { FrameTimeline, GifRecording, indexAt } from "../../web/recording.js";
import { pngOf } from "../../web/png.js";
import * as gifenc from "../../web/node_modules/gifenc/dist/gifenc.esm.js";
import { decode as decodePng } from "../../web/node_modules/fast-png/lib/index.js";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const table = JSON.parse(readFileSync(join(root, "tests/recording_cases.json"), "utf8"));

const kPaletteSize = 16;
const kGreyStep = 17;  // colour i of the table's palette is the grey 17 i, so 15 is white

// A picture as the table describes it.
function pictureOf({ size: [width, height], background = 0, boxes = [] }) {
  const indices = new Uint8Array(width * height);
  for (const [left, top, boxWidth, boxHeight, index] of boxes)
    for (let y = top; y < top + boxHeight; ++y) indices.fill(index, y * width + left, y * width + left + boxWidth);
  const palette = new Uint8Array(3 * kPaletteSize);
  for (let i = 0; i < kPaletteSize; ++i) palette.fill(kGreyStep * i, 3 * i, 3 * i + 3);
  palette.copyWithin(0, 3 * background, 3 * background + 3);
  return { width, height, indices, palette };
}

const pictures = new Map(Object.entries(table.pictures).map(([name, described]) => [name, pictureOf(described)]));
const nameOf = (picture) => [...pictures].find(([, known]) => known === picture)?.[0] ?? "a picture not in the table";

// Runs a case's events through `recording` (a timeline, or a GIF recording)
// and its end; `afterEach` is called after each of them. Gives what finish gave.
function play(testCase, recording, afterEach = () => {}) {
  for (const [name, from, until] of testCase.events) {
    recording.shown(pictures.get(name), from, until);
    afterEach();
  }
  const [name, until] = testCase.finish;
  const result = recording.finish(pictures.get(name), until);
  afterEach();
  return result;
}

for (const testCase of table.cases) {
  test(`timeline: ${testCase.name}`, () => {
    const timeline = new FrameTimeline();
    const frames = [];
    play(testCase, timeline, () => {
      for (const { picture, start, delays, area } of timeline.completed())
        frames.push({ picture: nameOf(picture), start, delays, area: [area.left, area.top, area.width, area.height] });
    });
    assert.deepEqual(frames, testCase.frames);
    assert.deepEqual([timeline.coveredWidth, timeline.coveredHeight], testCase.screen);
  });
}

// --- the GIF ---

// gifenc's interface, keeping what it is asked to write.
function encoderThatKeeps() {
  const written = [];
  return {
    written,
    GIFEncoder: () => ({
      writeFrame: (indices, width, height, options) => written.push({ indices, width, height, ...options }),
      finish: () => {},
      bytes: () => new Uint8Array(10),  // a GIF's header and the start of its screen: what is patched
    }),
  };
}

// Every picture that became a frame is what a viewer shows once that frame
// and its repeats are laid over the ones before, each from the top-left
// corner; the delays are the table's, in ms, and the file's screen is what
// the frames covered.
for (const testCase of table.cases) {
  test(`GIF: ${testCase.name}`, () => {
    const encoder = encoderThatKeeps();
    const recording = new GifRecording(encoder);
    const bytes = play(testCase, recording);
    const screen = new Uint8Array(640 * 480);
    const kDisposeDoNot = 1;
    let written = 0;
    for (const [i, frame] of testCase.frames.entries()) {
      const picture = pictures.get(frame.picture);
      for (const delay of frame.delays) {
        const put = encoder.written[written++];
        assert.ok(put, `frame ${i} is not written`);
        assert.equal(put.delay, 10 * delay, `frame ${i}'s delay`);
        assert.equal(put.dispose, kDisposeDoNot);
        assert.deepEqual(put.palette, [...Array(kPaletteSize).keys()].map((c) => [...picture.palette.subarray(3 * c, 3 * c + 3)]));
        for (let y = 0; y < put.height; ++y) screen.set(put.indices.subarray(y * put.width, (y + 1) * put.width), y * 640);
      }
      const [width, height] = testCase.screen;
      for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
          if (screen[y * 640 + x] !== indexAt(picture, x, y))
            assert.fail(`after frame ${i} (${frame.picture}) the screen shows ${screen[y * 640 + x]} at (${x}, ${y})`);
        }
      }
    }
    assert.equal(written, encoder.written.length, "frames written beyond the table's");
    const view = new DataView(bytes.buffer);
    assert.deepEqual([view.getUint16(6, true), view.getUint16(8, true)], testCase.screen);
  });
}

// The blocks of a GIF file: its logical screen, and each frame's rectangle and delay.
function framesOf(bytes) {
  const word = (at) => bytes[at] | (bytes[at + 1] << 8);
  const tableSize = (flags) => (flags & 0x80 ? 3 * (2 << (flags & 7)) : 0);
  const skipSubBlocks = (at) => {
    while (bytes[at]) at += bytes[at] + 1;
    return at + 1;
  };
  const gif = { width: word(6), height: word(8), frames: [] };
  let at = 13 + tableSize(bytes[10]);
  let delay = 0;
  for (;;) {
    const kExtension = 0x21, kGraphicControl = 0xf9, kImage = 0x2c, kTrailer = 0x3b;
    if (bytes[at] === kTrailer) return gif;
    if (bytes[at] === kExtension) {
      if (bytes[at + 1] === kGraphicControl) delay = word(at + 4);
      at = skipSubBlocks(at + 2);
    } else if (bytes[at] === kImage) {
      gif.frames.push({ rectangle: [word(at + 1), word(at + 3), word(at + 5), word(at + 7)], delay });
      at = skipSubBlocks(at + 11 + tableSize(bytes[at + 9]));
    } else {
      assert.fail(`no GIF block at byte ${at}`);
    }
  }
}

// gifenc puts each frame at the top-left corner: a frame's own delay goes
// with the rectangle from there to the far corner of its area, each repeat
// with one pixel.
for (const testCase of table.cases) {
  test(`gifenc's file: ${testCase.name}`, () => {
    const bytes = play(testCase, new GifRecording(gifenc));
    assert.equal(String.fromCharCode(...bytes.subarray(0, 6)), "GIF89a");
    const gif = framesOf(bytes);
    assert.deepEqual([gif.width, gif.height], testCase.screen);
    assert.deepEqual(gif.frames, testCase.frames.flatMap(({ delays: [own, ...repeats], area: [x, y, width, height] }) => [
      { rectangle: [0, 0, x + width, y + height], delay: own },
      ...repeats.map((delay) => ({ rectangle: [0, 0, 1, 1], delay })),
    ]));
  });
}

// --- the PNG ---

test("Save PNG writes an 8-bit palette-indexed PNG of the picture with its colours as shown", () => {
  // every index once, and colour 0 shown as blue, as setbkcolor(1) would
  const width = 4, height = 4;
  const indices = Uint8Array.from({ length: width * height }, (_, i) => i);
  const palette = new Uint8Array(3 * kPaletteSize).map((_, i) => (37 * i) % 256);
  palette.set([0, 0, 170], 0);
  const png = pngOf({ width, height, indices, palette });

  const kColourTypeIndexed = 3;
  const chunks = new Map();
  const view = new DataView(png.buffer, png.byteOffset);
  for (let at = 8; at < png.length; at += 12 + view.getUint32(at)) {
    const type = String.fromCharCode(...png.subarray(at + 4, at + 8));
    chunks.set(type, png.subarray(at + 8, at + 8 + view.getUint32(at)));
  }
  const header = chunks.get("IHDR");
  assert.deepEqual([...header.subarray(0, 10)], [0, 0, 0, width, 0, 0, 0, height, 8, kColourTypeIndexed],
    "width, height, bit depth 8, colour type 3");
  assert.deepEqual([...chunks.get("PLTE")], [...palette], "the 16 colours as shown");

  const decoded = decodePng(png);
  assert.deepEqual([...decoded.data], [...indices]);
  assert.deepEqual(decoded.palette.flat(), [...palette]);
});
