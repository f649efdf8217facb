// The page's pictures: the programs' canvas at every key wait against the
// snapshots the native programs write headless for the same keys, keys
// typed into the canvas, and the PNG and GIF the page saves.
//
// Run: tests/web/run.sh page_pictures (page_support.mjs says what it needs).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { decode as decodePng } from "fast-png";
import {
  exitCodeOf, kTestTimeoutMs, nativeSnapshotFiles, nativeSnapshots, openPage, root, skip, startBrowser,
  waitForPictures,
} from "./page_support.mjs";

// The programs' clock runs this many times as fast, so that the scripts'
// waits pass quickly; the pictures are those of the program's own time at
// any speed.
const kFast = 10;

let session;
before(async () => { if (!skip) session = await startBrowser(); });
after(() => session?.close());

// rasterfill's three screens, each held a while past its drawing
const kRasterfillKeys = "{wait 5750}x{wait 6802}x{wait 2000}x";

// Key scripts given in the address, and what the native program shows for them.
const kScripted = [
  { program: "rasterfill", keys: kRasterfillKeys, speed: kFast },
  { program: "shapexform", keys: "{wait 2000}x".repeat(12), speed: kFast },
  // the polygon from the page's text box, which holds the one polyfile ships with
  { program: "polyfile", keys: "{wait 3000}x", speed: kFast, args: [join(root, "polyfile/text.txt")] },
  // without the teaching view the module keeps no calls nor pictures, and draws the same
  { program: "rasterfill", keys: kRasterfillKeys, speed: kFast, teaching: 0 },
];

for (const { program, keys, speed, args, teaching } of kScripted) {
  const view = teaching === 0 ? " without the teaching view" : "";
  test(`${program} shows the native pictures at every key wait of its script${view}`,
    { skip, timeout: kTestTimeoutMs }, async () => {
      const expected = nativeSnapshots(program, keys, args);
      const page = await openPage(session, { program, keys, speed, ...(teaching === undefined ? {} : { teaching }) },
        expected);
      for (let count = 1; count <= expected.length; ++count) await waitForPictures(page, expected, count);
      assert.equal(await exitCodeOf(page), 0);
      assert.equal(await page.isHidden("#teaching"), teaching === 0, "the teaching view shown as the link asks");
      await page.close();
    });
}

test("keys typed into the canvas answer pivotturn's dialogue", { skip, timeout: kTestTimeoutMs }, async () => {
  // what is typed at each of the program's waits, as the keyboard types it
  const answers = [["200 280", "Enter"], ["90", "Enter"], ["", "x"], ["", "x"], ["n", "Enter"]];
  const script = answers.map(([text, key]) => text + (key === "Enter" ? "{Enter}" : key)).join("");
  const expected = nativeSnapshots("pivotturn", script);
  assert.equal(expected.length, answers.length + 1, "a native picture at every wait and one at the end");

  const page = await openPage(session, { program: "pivotturn", speed: kFast }, expected);
  for (const [i, [text, key]] of answers.entries()) {
    await waitForPictures(page, expected, i + 1);
    await page.keyboard.type(text);
    await page.keyboard.press(key);
  }
  await waitForPictures(page, expected, expected.length);
  assert.equal(await exitCodeOf(page), 0);
  assert.equal(await page.textContent("#status-text"), "The program ended.");

  await page.evaluate(() => { rcWatch.frames = 0; });
  await page.click("#run-again");
  await page.waitForFunction(() => rcWatch.frames > 0 && document.querySelector("#run-again").hidden);
  assert.match(await page.textContent("#status-text"), /pivotturn is running/);
  await page.close();
});

// The file that clicking `button` offers for download, as bytes.
async function downloadOf(page, button) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
  return readFileSync(await download.path());
}

test("Save PNG and Record GIF write the picture on the screen as the native programs do",
  { skip, timeout: kTestTimeoutMs }, async () => {
    // wirespin waits for Enter with its tetrahedron on the dark grey that setbkcolor made colour 0
    const keys = "{Enter}x";
    const [snapshot] = nativeSnapshotFiles("wirespin", keys);
    const expected = nativeSnapshots("wirespin", keys).slice(0, 1);
    const page = await openPage(session, { program: "wirespin" }, expected);
    await waitForPictures(page, expected, 1);

    // the same indices and colours, 8-bit palette-indexed, at the picture's own size; held too,
    // with the badge over the picture, which the saved picture never holds
    const kColourTypeAt = 25, kColourTypeIndexed = 3;
    const native = decodePng(snapshot.bytes);
    for (const held of [false, true]) {
      if (held) {
        await page.click("#pause");
        await page.waitForFunction(() => document.getElementById("badge").textContent === "PAUSED");
      }
      const saved = await downloadOf(page, "#save-png");
      assert.equal(saved[kColourTypeAt], kColourTypeIndexed);
      const ours = decodePng(saved);
      assert.deepEqual([ours.width, ours.height, ours.depth], [native.width, native.height, native.depth]);
      assert.deepEqual(ours.palette, native.palette);
      assert.ok(Buffer.from(ours.data).equals(Buffer.from(native.data)), `the native snapshot's indices${held ? ", held" : ""}`);
    }
    await page.click("#pause");

    // the first frame's colours are the file's own table, and the screen is the picture's
    await page.click("#record-gif");
    await page.waitForFunction(() => document.querySelector("#record-gif").textContent === "Stop GIF");
    const gif = await downloadOf(page, "#record-gif");
    const kScreenAt = 6, kColoursAt = 13;
    assert.equal(gif.subarray(0, kScreenAt).toString("latin1"), "GIF89a");
    assert.deepEqual([gif.readUInt16LE(kScreenAt), gif.readUInt16LE(kScreenAt + 2)], [native.width, native.height]);
    assert.deepEqual([...gif.subarray(kColoursAt, kColoursAt + 3 * native.palette.length)], native.palette.flat());
    await page.close();
  });
