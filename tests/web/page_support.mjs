// The browser page end to end: the real programs built for the web, run in
// Debian's chromium, their canvas read at every key wait and compared with
// the snapshots the native programs write headless for the same keys.
//
// Environment: CHROMIUM (the browser, else chromium on PATH), RASTERCLASS_SITE
// (the built site, else build-web/site), RASTERCLASS_BIN (the native
// programs, else build/bin).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { decode as decodePng } from "fast-png";
import { chromium } from "playwright-core";
import pngjs from "pngjs";
import { serveSite } from "./serve_site.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.RASTERCLASS_SITE ?? join(root, "build-web/site");
const bin = process.env.RASTERCLASS_BIN ?? join(root, "build/bin");

// The browser, from CHROMIUM or PATH; undefined when there is none.
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH ?? "").split(":")) {
    const candidate = join(folder, "chromium");
    if (folder && existsSync(candidate)) return candidate;
  }
  return undefined;
}
const chromiumPath = findChromium();
const skip = !chromiumPath ? "no chromium: set CHROMIUM or install Debian's chromium"
  : !existsSync(join(site, "index.html")) ? `no site at ${site}: run ./lab web build`
  : false;

// Headless as root on a machine without a network: nothing that calls out.
const kChromiumFlags = ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
  "--disable-sync", "--no-first-run"];
const kRunTimeoutMs = 120_000;
const kPictureTimeoutMs = 30_000;  // the longest a test waits for the next picture
// The programs' clock runs this many times as fast, so that the scripts'
// waits pass quickly; the page keeps pace with it (see the pace tests).
const kFast = 10;

// --- native snapshots ---

// A picture as palette indices: each pixel's colour looked up in the palette, first match.
function indicesOf(width, height, rgba, palette) {
  const index = new Map(palette.map(([r, g, b], i) => [(r << 16) | (g << 8) | b, i]).reverse());
  const indices = new Uint8Array(width * height);
  for (let i = 0; i < indices.length; ++i) {
    const colour = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
    indices[i] = index.get(colour) ?? 255;
  }
  return indices;
}

// The snapshots the native program writes at its key waits for `keys`, as
// {name, bytes of the PNG file}, in order.
function nativeSnapshotFiles(program, keys, extraArgs = []) {
  const folder = mkdtempSync(join(tmpdir(), `rc-${program}-`));
  try {
    try {
      execFileSync(join(bin, program), ["--headless", "--keys", keys, "--snapshot-dir", folder, ...extraArgs],
        { stdio: "ignore" });
    } catch (error) {
      // a run cut short by --time-limit on purpose ends with 124, its last snapshot where it stopped
      if (!(error.status === kTimeLimitExit && extraArgs.includes("--time-limit"))) throw error;
    }
    return readdirSync(folder).filter((n) => n.endsWith(".png")).sort()
      .map((name) => ({ name, bytes: readFileSync(join(folder, name)) }));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const kTimeLimitExit = 124;

// The native snapshots for `keys` as {width, height, indices in base64}; a
// snapshot like the one before it is left out, since the page shows it as
// one picture.
function nativeSnapshots(program, keys, extraArgs = []) {
  const pictures = [];
  for (const { name, bytes } of nativeSnapshotFiles(program, keys, extraArgs)) {
    const png = pngjs.PNG.sync.read(bytes);
    const indices = Buffer.from(indicesOf(png.width, png.height, png.data, png.palette)).toString("base64");
    const last = pictures.at(-1);
    if (last && last.width === png.width && last.height === png.height && last.indices === indices) continue;
    pictures.push({ name, width: png.width, height: png.height, indices });
  }
  return pictures;
}

// --- the page side ---

// Runs in the page before its own script: follows the "rc-frame" events,
// reads the canvas each time and checks it against the expected pictures
// in order; a picture counts once the canvas showed exactly its indices.
function watchFrames(expected) {
  const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const pictures = expected.map((p) => ({ ...p, indices: decode(p.indices) }));
  // the times (performance.now) of the first frame, of each match and of the end
  const watch = { matched: 0, frames: 0, nearest: null, exitCode: undefined, firstAt: null, matchedAt: [], endedAt: null };
  window.rcWatch = watch;
  window.addEventListener("rc-ended", (event) => {
    watch.exitCode = event.detail;
    watch.endedAt = performance.now();
  });
  window.addEventListener("rc-frame", (event) => {
    ++watch.frames;
    watch.firstAt ??= performance.now();
    const want = pictures[watch.matched];
    if (!want) return;
    const canvas = document.getElementById("canvas");
    if (canvas.width !== want.width || canvas.height !== want.height) return;
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const index = new Map();
    for (let i = 15; i >= 0; --i) {
      const [r, g, b] = event.detail.palette.subarray(3 * i, 3 * i + 3);
      index.set((r << 16) | (g << 8) | b, i);
    }
    let differing = 0, first = -1, got = 0;
    for (let i = 0; i < want.indices.length; ++i) {
      const shown = index.get((rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2]) ?? 255;
      if (shown !== want.indices[i]) {
        if (first < 0) [first, got] = [i, shown];
        ++differing;
      }
    }
    if (differing === 0) {
      ++watch.matched;
      watch.matchedAt.push(performance.now());
      watch.nearest = null;
    } else if (!watch.nearest || differing < watch.nearest.differing) {
      const x = first % want.width, y = Math.floor(first / want.width);
      watch.nearest = { differing, x, y, page: got, native: want.indices[first] };
    }
  });
}

// Opens the page at `query` with the frame watch on `expected`.
async function openPage(query, expected) {
  const page = await browser.newPage();
  page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
  await page.addInitScript(watchFrames, expected);
  await page.goto(`${address}index.html?${new URLSearchParams(query)}`);
  return page;
}

// Waits until the page showed `count` expected pictures, or the run ended,
// or no picture came for long; fails naming the first picture not shown.
async function waitForPictures(page, expected, count) {
  await page.waitForFunction((n) => rcWatch.matched >= n || rcWatch.exitCode !== undefined, count,
    { timeout: kPictureTimeoutMs }).catch(() => {});
  const watch = await page.evaluate(() => rcWatch);
  if (watch.matched >= count) return;
  const missing = expected[watch.matched];
  const near = watch.nearest;
  assert.fail(`${missing.name} (${missing.width} x ${missing.height}) never shown in ${watch.frames} frames; ` +
    (near ? `the nearest differed in ${near.differing} pixels, first at (${near.x}, ${near.y}): ` +
      `page ${near.page}, native ${near.native}` : "no frame of its size came"));
}

let browser, server, address;

before(async () => {
  if (skip) return;
  ({ server, address } = await serveSite(site));
  browser = await chromium.launch({ executablePath: chromiumPath, args: kChromiumFlags });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Key scripts given in the address, and what the native program shows for them.
const kScripted = [
  { program: "rasterfill", keys: "{wait 5750}x{wait 6802}x{wait 2000}x", speed: kFast },
  { program: "shapexform", keys: "{wait 2000}x".repeat(12), speed: kFast },
  // the polygon from the page's text box, which holds the one polyfile ships with
  { program: "polyfile", keys: "{wait 3000}x", speed: kFast, args: [join(root, "polyfile/text.txt")] },
];

for (const { program, keys, speed, args } of kScripted) {
  test(`${program} shows the native pictures at every key wait of its script`, { skip, timeout: kRunTimeoutMs },
    async () => {
      const expected = nativeSnapshots(program, keys, args);
      const page = await openPage({ program, keys, speed }, expected);
      for (let count = 1; count <= expected.length; ++count) await waitForPictures(page, expected, count);
      await page.waitForFunction(() => rcWatch.exitCode !== undefined, null, { timeout: kRunTimeoutMs });
      assert.equal(await page.evaluate(() => rcWatch.exitCode), 0);
      await page.close();
    });
}

test("keys typed into the canvas answer pivotturn's dialogue", { skip, timeout: kRunTimeoutMs }, async () => {
  // what is typed at each of the program's waits, as the keyboard types it
  const answers = [["200 280", "Enter"], ["90", "Enter"], ["", "x"], ["", "x"], ["n", "Enter"]];
  const script = answers.map(([text, key]) => text + (key === "Enter" ? "{Enter}" : key)).join("");
  const expected = nativeSnapshots("pivotturn", script);
  assert.equal(expected.length, answers.length + 1, "a native picture at every wait and one at the end");

  const page = await openPage({ program: "pivotturn", speed: kFast }, expected);
  for (const [i, [text, key]] of answers.entries()) {
    await waitForPictures(page, expected, i + 1);
    await page.keyboard.type(text);
    await page.keyboard.press(key);
  }
  await waitForPictures(page, expected, expected.length);
  await page.waitForFunction(() => rcWatch.exitCode !== undefined, null, { timeout: kRunTimeoutMs });
  assert.equal(await page.evaluate(() => rcWatch.exitCode), 0);
  assert.equal(await page.textContent("#status-text"), "The program ended.");

  await page.evaluate(() => { rcWatch.frames = 0; });
  await page.click("#run-again");
  await page.waitForFunction(() => rcWatch.frames > 0 && document.querySelector("#run-again").hidden);
  assert.match(await page.textContent("#status-text"), /pivotturn is running/);
  await page.close();
});

test("the canvas keeps the keys it takes from the browser", { skip, timeout: kRunTimeoutMs }, async () => {
  // clipburst takes no key for minutes, so the keys only queue up
  const page = await openPage({ program: "clipburst" }, []);
  await page.setViewportSize({ width: 800, height: 300 });  // so that the page can scroll
  await page.waitForFunction(() => rcWatch.frames > 0);
  assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > window.innerHeight), "can scroll");
  await page.evaluate(() => {
    window.stillHere = true;  // gone if a key reloaded the page
    window.seen = [];
    window.addEventListener("keydown", (event) => seen.push([event.key, event.defaultPrevented]));
  });
  const kept = ["ArrowDown", "PageDown", "End", "Space", "Tab", "Backspace", "F5", "F1", "Escape", "a", "Shift+A"];
  const left = ["Control+a", "Alt+d"];  // the browser's own shortcuts stay the browser's
  for (const key of [...kept, ...left]) await page.keyboard.press(key);

  const seen = await page.evaluate(() => seen.filter(([key]) => !["Shift", "Control", "Alt"].includes(key)));
  assert.deepEqual(seen.map(([, prevented]) => prevented), [...kept.map(() => true), ...left.map(() => false)]);
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  assert.equal(await page.evaluate(() => document.activeElement.id), "canvas");
  assert.equal(await page.evaluate(() => window.stillHere), true, "not reloaded");
  await page.close();
});

// The file that clicking `button` offers for download, as bytes.
async function downloadOf(page, button) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
  return readFileSync(await download.path());
}

test("Save PNG and Record GIF write the picture on the screen as the native programs do", { skip, timeout: kRunTimeoutMs },
  async () => {
    // wirespin waits for Enter with its tetrahedron on the dark grey that setbkcolor made colour 0
    const keys = "{Enter}x";
    const [snapshot] = nativeSnapshotFiles("wirespin", keys);
    const expected = nativeSnapshots("wirespin", keys).slice(0, 1);
    const page = await openPage({ program: "wirespin" }, expected);
    await waitForPictures(page, expected, 1);

    // the same indices and colours, 8-bit palette-indexed, at the picture's own size
    const kColourTypeAt = 25, kColourTypeIndexed = 3;
    const saved = await downloadOf(page, "#save-png");
    assert.equal(saved[kColourTypeAt], kColourTypeIndexed);
    const [ours, native] = [decodePng(saved), decodePng(snapshot.bytes)];
    assert.deepEqual([ours.width, ours.height, ours.depth], [native.width, native.height, native.depth]);
    assert.deepEqual(ours.palette, native.palette);
    assert.ok(Buffer.from(ours.data).equals(Buffer.from(native.data)), "the native snapshot's indices");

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

test("after any button the keys go to the program, and Enter does not press the button again",
  { skip, timeout: kRunTimeoutMs }, async () => {
    // wirespin waits for Enter, then turns until another key
    const expected = nativeSnapshots("wirespin", "{Enter}x").slice(0, 1);
    const page = await openPage({ program: "wirespin", speed: 16 }, expected);
    await waitForPictures(page, expected, 1);
    const clicks = [["#save-png", "Save PNG"], ["#record-gif", "Stop GIF"], ["#record-gif", "Record GIF"],
      ["#pause", "Resume"], ["#pause", "Pause"]];
    for (const [button, then] of clicks) {
      await page.click(button);
      await page.waitForFunction(([id, text]) => document.querySelector(id).textContent === text, [button, then]);
      assert.equal(await page.evaluate(() => document.activeElement.id), "canvas", `after ${button}`);
    }
    await page.keyboard.press("Enter");
    await page.keyboard.press("x");
    await page.waitForFunction(() => rcWatch.exitCode !== undefined, null, { timeout: kPictureTimeoutMs });
    assert.equal(await page.evaluate(() => rcWatch.exitCode), 0, "both keys reached the program");
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("#controls button")].map((b) => b.textContent)),
      ["Pause", "Step", "Call", "Restart", "Save PNG", "Record GIF"], "no button pressed again");
    await page.close();
  });

test("a link whose key script the program refuses ends the run with its error", { skip, timeout: kRunTimeoutMs },
  async () => {
    const page = await openPage({ program: "rasterfill", keys: "x{Nope}" }, []);
    await page.waitForFunction(() => rcWatch.exitCode !== undefined, null, { timeout: kPictureTimeoutMs });
    assert.equal(await page.evaluate(() => rcWatch.exitCode), 64);
    assert.equal(await page.textContent("#status-text"),
      "The key script could not be read; the program did not start (exit code 64).");
    assert.equal(await page.isVisible("#errors"), true);
    assert.match(await page.textContent("#errors"), /line 1, column 2: unknown key name \{Nope\}/);
    assert.equal(await page.isDisabled("#pause"), true);
    assert.equal(await page.isVisible("#run-again"), true);
    await page.close();
  });

// Common screens, and the whole factor the 640 x 480 box has on each with
// everything that must stay in view.
const kScreens = [
  { width: 1920, height: 1080, factor: 2 },
  { width: 1366, height: 768, factor: 1 },
  { width: 1280, height: 720, factor: 1 },
];

for (const { width, height, factor } of kScreens) {
  test(`at ${width} × ${height} the screen is ${factor} × 640 × 480 and the status, errors and key box are in view`,
    { skip, timeout: kRunTimeoutMs }, async () => {
      // a refused key script, for a status with errors under it
      const page = await browser.newPage({ viewport: { width, height }, deviceScaleFactor: 1 });
      await page.goto(`${address}index.html?${new URLSearchParams({ program: "rasterfill", keys: "{Nope}" })}`);
      await page.waitForFunction(() => !document.querySelector("#errors").hidden);
      // the page fits the screen again in the frame after the errors changed the side's size
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      const boxes = await page.evaluate(() => Object.fromEntries(["canvas", "controls", "status-text", "errors", "keys-box"]
        .map((id) => [id, document.getElementById(id).getBoundingClientRect().toJSON()])));
      assert.deepEqual([boxes.canvas.width, boxes.canvas.height], [640 * factor, 480 * factor]);
      for (const [id, box] of Object.entries(boxes)) {
        assert.ok(box.top >= 0 && box.bottom <= height && box.right <= width, `#${id} out of view: ${JSON.stringify(box)}`);
      }
      await page.close();
    });
}

test("the page's icon is there, an image", { skip, timeout: kRunTimeoutMs }, async () => {
  const page = await browser.newPage();
  await page.goto(`${address}index.html`);
  const icon = await page.evaluate(async () => {
    const href = document.querySelector('link[rel="icon"]').href;
    const response = await fetch(href);
    const image = new Image();
    image.src = href;
    await image.decode();
    return { status: response.status, type: response.headers.get("Content-Type"), width: image.naturalWidth };
  });
  assert.deepEqual(icon, { status: 200, type: "image/svg+xml", width: 16 });
  await page.close();
});

// --speed's range, as the options declare it.
function speedRange() {
  const options = readFileSync(join(root, "platform/options.h"), "utf8");
  const [, slowest, fastest] = options.match(/kSlowestSpeed = ([\d.]+), kFastestSpeed = ([\d.]+);/);
  return [Number(slowest), Number(fastest)];
}

test("the speed slider steps through 0.25× to 16× by the keyboard, within --speed's range",
  { skip, timeout: kRunTimeoutMs }, async () => {
    const page = await openPage({ program: "clipburst" }, []);
    await page.waitForFunction(() => rcWatch.frames > 0);
    const shown = () => page.textContent("#speed-value");
    await page.focus("#speed");
    await page.keyboard.press("Home");
    const steps = [await shown()];
    for (let i = 0; i < 7; ++i) {
      await page.keyboard.press("ArrowRight");
      steps.push(await shown());
    }
    assert.deepEqual(steps, ["0.25×", "0.5×", "1×", "2×", "4×", "8×", "16×", "16×"]);
    await page.keyboard.press("ArrowLeft");
    assert.equal(await shown(), "8×");
    assert.equal(await page.evaluate(() => document.activeElement.id), "speed", "the slider keeps the keys");

    const [slowest, fastest] = speedRange();
    const [least, most] = await page.evaluate(() => ["min", "max"]
      .map((end) => 2 ** Number(document.getElementById("speed")[end])));
    assert.deepEqual([least, most], [0.25, 16]);
    assert.ok(slowest <= least && most <= fastest, `0.25× to 16× within --speed's ${slowest}× to ${fastest}×`);
    await page.close();
  });

// --- keeping pace with the program's clock ---

// Where the page may run off the program's clock: its real time may differ
// from the nominal time (program time over the speed) by this much.
const kPaceTolerance = 0.05;
// A run measured on a machine that other work shares may be held up by
// it: a run that misses is measured again, this many times in all.
const kPaceAttempts = 5;

// The program times (ms) of a native headless run with `keys`: of every
// key wait the program began, and of its last call. Its clock is virtual,
// so these are the program's own delays and nothing else.
function programTimes(program, keys) {
  const folder = mkdtempSync(join(tmpdir(), `rc-${program}-`));
  try {
    const trace = join(folder, "trace");
    execFileSync(join(bin, program), ["--headless", "--keys", keys, "--trace", trace], { stdio: "ignore" });
    const lines = readFileSync(trace, "utf8").trimEnd().split("\n").map((line) => line.split(" "));
    return { keyWaits: lines.filter(([, call]) => call === "getch").map(([ms]) => Number(ms)),
      end: Number(lines.at(-1)[0]) };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Measures a stretch of a run (`measure` gives its real time in ms) against
// the program's clock, until one attempt keeps pace; reports every attempt.
async function assertPace(t, what, speed, programMs, measure) {
  const nominalMs = programMs / speed;
  const attempts = [];
  let kept = false;
  while (!kept && attempts.length < kPaceAttempts) {
    const realMs = await measure();
    const off = realMs / nominalMs - 1;
    attempts.push(`${realMs.toFixed(0)} ms (${off >= 0 ? "+" : ""}${(100 * off).toFixed(1)} %)`);
    kept = Math.abs(off) <= kPaceTolerance;
  }
  const report = `${what} at ${speed}×: nominal ${nominalMs.toFixed(0)} ms, real ${attempts.join(", then ")}`;
  t.diagnostic(report);
  assert.ok(kept, `${report}: never within ${100 * kPaceTolerance} %`);
}

// Sets the speed slider to `speed` as a person would, and gives the canvas the keys again.
async function slideTo(page, speed) {
  await page.evaluate((x) => {
    const slider = document.getElementById("speed");
    slider.value = String(Math.log2(x));
    slider.dispatchEvent(new Event("input", { bubbles: true }));
    document.getElementById("canvas").focus();
  }, speed);
}

// Runs in the page: notes when (performance.now) a key was last typed and
// when a frame first came with `picture`'s indices. It reads the frames,
// not the canvas, so as to take little of the time the program runs in.
function watchForPicture(picture) {
  const want = Uint8Array.from(atob(picture.indices), (c) => c.charCodeAt(0));
  window.addEventListener("keydown", () => { window.typedAt = performance.now(); }, { capture: true });
  window.addEventListener("rc-frame", ({ detail }) => {
    if (window.pictureAt !== undefined || detail.indices.length !== want.length) return;
    for (let i = 0; i < want.length; ++i) if (detail.indices[i] !== want[i]) return;
    window.pictureAt = performance.now();
  });
}

// rasterfill's seed fills delay a millisecond at every pixel, 4,802 times:
// far more waits than the browser's timers can end on time. The pace is the
// program's own, without the teaching view, whose history and calls cost
// the fastest speeds (docs/performance.md).
test("the page keeps pace with rasterfill's pixel-by-pixel fills from 0.25× to 16×",
  { skip, timeout: kPaceAttempts * kRunTimeoutMs }, async (t) => {
    const [triangle, seedFill] = nativeSnapshots("rasterfill", "xxx");
    const { keyWaits: [filled, seedFilled] } = programTimes("rasterfill", "xxx");
    for (const speed of [0.25, 1, 4, 8, 16]) {
      await assertPace(t, "rasterfill's screen 2", speed, seedFilled - filled, async () => {
        // the triangle's screen at the fastest, then screen 2 from a key typed at the speed measured
        const page = await browser.newPage();
        await page.addInitScript(watchForPicture, seedFill);
        await page.addInitScript(watchFrames, [triangle]);
        await page.goto(`${address}index.html?${new URLSearchParams({ program: "rasterfill", speed: 16, teaching: 0 })}`);
        await waitForPictures(page, [triangle], 1);
        await slideTo(page, speed);
        await page.keyboard.press("x");
        await page.waitForFunction(() => window.pictureAt !== undefined, null, { timeout: kRunTimeoutMs });
        const realMs = await page.evaluate(() => window.pictureAt - window.typedAt);
        await page.close();
        return realMs;
      });
    }
  });

// Whole runs through their demo scripts at the fastest, from the first
// picture to the end: short delays (rasterfill's) and long ones (a second
// for stepturn and wirespin, five for clipburst).
for (const program of ["rasterfill", "stepturn", "wirespin", "clipburst"]) {
  const speed = 16;
  test(`the page keeps pace with ${program}'s demo at ${speed}×`, { skip, timeout: kPaceAttempts * kRunTimeoutMs },
    async (t) => {
      const keys = readFileSync(join(root, program, "demo.keys"), "utf8");
      await assertPace(t, `${program}'s demo`, speed, programTimes(program, keys).end, async () => {
        const page = await openPage({ program, keys, speed, teaching: 0 }, []);
        await page.waitForFunction(() => rcWatch.exitCode !== undefined, null, { timeout: kRunTimeoutMs });
        const watch = await page.evaluate(() => rcWatch);
        await page.close();
        assert.equal(watch.exitCode, 0);
        return watch.endedAt - watch.firstAt;
      });
    });
}

// Speeds a link may ask for: what the page runs at, what it says of it and
// where the slider stands.
const kLinkSpeeds = [
  { asked: "100", runs: "16×", slider: "4", timed: true,
    notice: /asks for 100×, but the page runs programs at 16× at most, so this one runs at 16×/ },
  { asked: "0.001", runs: "0.25×", slider: "-2", notice: /asks for 0\.001×, but the page runs programs at 0\.25× at least/ },
  { asked: "fast", runs: "1×", slider: "0", notice: /"fast", is not a speed, so the program runs at 1×/ },
  // between two steps: used as given, the slider at the nearest
  { asked: "3", runs: "3×", slider: "2", notice: null },
];

for (const { asked, runs, slider, notice, timed } of kLinkSpeeds) {
  test(`a link asking for speed=${asked} runs at ${runs}${notice ? " and says so" : ""}`, { skip, timeout: kRunTimeoutMs },
    async () => {
      const [triangle] = nativeSnapshots("rasterfill", "xxx");
      const page = await openPage({ program: "rasterfill", speed: asked }, [triangle]);
      await page.waitForFunction(() => rcWatch.frames > 0);
      assert.equal(await page.textContent("#speed-value"), runs);
      assert.equal(await page.inputValue("#speed"), slider);
      assert.equal(await page.isVisible("#notice"), notice !== null);
      if (notice) assert.match(await page.textContent("#notice"), notice);
      const link = new URL(await page.getAttribute("#link", "href"));
      assert.equal(link.searchParams.get("speed") ?? "1", runs.slice(0, -1));
      if (timed) {
        // no faster than that: the triangle takes its program time at that speed at least
        await waitForPictures(page, [triangle], 1);
        const { keyWaits: [filled] } = programTimes("rasterfill", "xxx");
        const watch = await page.evaluate(() => rcWatch);
        const realMs = watch.matchedAt[0] - watch.firstAt;
        assert.ok(realMs >= ((1 - kPaceTolerance) * filled) / Number(runs.slice(0, -1)), `the triangle in ${realMs} ms`);
      }
      await page.close();
    });
}

// --- the teaching view ---

// Opens rasterfill with a key for its first screen, and holds it in the
// 4-connected seed fill of screen 2 (lines 111 and 112 of its source).
const kFill4 = { put: 111, delay: 112 };
async function holdInSeedFill(expected = []) {
  const page = await openPage({ program: "rasterfill", keys: "x", speed: 4 }, expected);
  await page.evaluate(() => {
    window.sites = [];
    window.addEventListener("rc-frame", ({ detail }) => sites.push(detail.site));
  });
  await page.waitForFunction(() => sites.some((site) => /rasterfill\.cpp:11[12]$/.test(site)), null,
    { timeout: kPictureTimeoutMs });
  await page.click("#pause");
  await page.waitForFunction(() => !document.querySelector("#step-call").disabled);
  return page;
}

// The highlighted line of the source panel, its file and the call shown first.
function shownCall(page) {
  return page.evaluate(() => ({
    file: document.querySelector("#source").dataset.file,
    line: Number(document.querySelector("#source .current")?.dataset.line),
    call: document.querySelector("#calls li")?.textContent,
  }));
}

test("a held run stepped a call at a time walks putpixel, delay, putpixel ... over their lines",
  { skip, timeout: kRunTimeoutMs }, async () => {
    const page = await holdInSeedFill();
    let before = await shownCall(page);
    const walked = [];
    for (let i = 0; i < 6; ++i) {
      // the button, and Down on the canvas as in the window
      if (i % 2 === 0) await page.click("#step-call");
      else await page.keyboard.press("ArrowDown");
      await page.waitForFunction((call) => document.querySelector("#calls li")?.textContent !== call, before.call);
      before = await shownCall(page);
      walked.push(before);
    }
    for (const { file, line, call } of walked) {
      assert.equal(file, "rasterfill/rasterfill.cpp");
      assert.equal(line, call.startsWith("putpixel") ? kFill4.put : kFill4.delay, `${call} at line ${line}`);
    }
    // one call a step: the names alternate, and each putpixel is a pixel of its own
    const names = walked.map(({ call }) => call.split(" ")[0]);
    assert.ok(names.every((name, i) => i === 0 || name !== names[i - 1]), names.join(", "));
    const pixels = walked.filter(({ call }) => call.startsWith("putpixel")).map(({ call }) => call);
    assert.equal(new Set(pixels).size, pixels.length);
    assert.equal(await page.isDisabled("#step-call"), false, "held again after the last step");
    await page.close();
  });

test("the timeline back to the start of screen 2 shows the native picture there", { skip, timeout: kRunTimeoutMs },
  async () => {
    // the native run cut short at its first delay of screen 2: one pixel of the seed fill
    const png = pngjs.PNG.sync.read(nativeSnapshotFiles("rasterfill", "x", ["--time-limit", "3750"])[1].bytes);
    const native = Buffer.from(indicesOf(png.width, png.height, png.data, png.palette)).toString("base64");
    const page = await holdInSeedFill();
    const go = async (position) => {
      await page.evaluate((p) => {
        const timeline = document.getElementById("timeline");
        timeline.value = String(p);
        timeline.dispatchEvent(new Event("input", { bubbles: true }));
      }, position);
      await page.waitForFunction((p) => document.getElementById("timeline").value === String(p), position);
      return (await shownCall(page)).line;
    };
    // the first picture whose call is in the fill: screen 1's pictures follow its own calls
    let [low, high] = await page.evaluate(() => ["min", "max"].map((end) => Number(document.getElementById("timeline")[end])));
    assert.ok(high > low, "a history to step back through");
    const newest = high;
    while (low < high) {
      const middle = Math.floor((low + high) / 2);
      if (Object.values(kFill4).includes(await go(middle))) high = middle;
      else low = middle + 1;
    }
    await go(low);
    assert.match(await page.textContent("#history-from"), /^picture \d+ of \d+; history from 0 s$/);
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById("canvas");
      return { width: canvas.width, height: canvas.height,
        rgba: Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data) };
    });
    const indices = Buffer.from(indicesOf(shown.width, shown.height, shown.rgba, png.palette)).toString("base64");
    assert.deepEqual([shown.width, shown.height], [png.width, png.height]);
    assert.ok(indices === native, "the canvas shows the native picture at the start of screen 2");

    // the newest position is the live picture again
    await go(newest);
    assert.match(await page.textContent("#history-from"), /^live;/);
    await page.close();
  });

test("the English of rasterfill's prompt stands under the canvas", { skip, timeout: kRunTimeoutMs }, async () => {
  const page = await openPage({ program: "rasterfill", speed: 16 }, []);
  await page.waitForFunction(() => /Press a key/.test(document.getElementById("gloss").textContent), null,
    { timeout: kPictureTimeoutMs });
  assert.deepEqual((await page.textContent("#gloss")).split("\n"), ["Filling a triangle with lines", "Press a key"]);
  await page.close();
});
