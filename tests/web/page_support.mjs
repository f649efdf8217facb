// What the page's browser tests (page_*.test.mjs) and the page's benchmark
// (bench/page_pace.mjs) share: the real programs built for the web, run in
// Debian's chromium, their canvas read at every picture and compared with
// the snapshots the native programs write headless for the same keys.
//
// Environment: CHROMIUM (the browser, else chromium on PATH), RASTERCLASS_SITE
// (the built site, else build-web/site), RASTERCLASS_BIN (the native
// programs, else build/bin).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import pngjs from "pngjs";
import { serveSite } from "./serve_site.mjs";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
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

// Why the page cannot be run here, or false when it can.
export const skip = !chromiumPath ? "no chromium: set CHROMIUM or install Debian's chromium"
  : !existsSync(join(site, "index.html")) ? `no site at ${site}: run ./lab web build`
  : false;

// Headless as root on a machine without a network: nothing that calls out.
const kChromiumFlags = ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
  "--disable-sync", "--no-first-run"];
// The longest anything waits for the page's next event (a picture, a
// title, the end of a run): long enough to bound only a hang, however
// loaded the machine. How fast the page goes is the benchmark's to say.
export const kHangMs = 60_000;
// The longest a whole test may take, several such waits and the native runs
// it compares with: again a bound on a hang, not on its speed.
export const kTestTimeoutMs = 5 * kHangMs;

// --- the native programs ---

// A picture as palette indices: each pixel's colour looked up in the palette, first match.
export function indicesOf(width, height, rgba, palette) {
  const index = new Map(palette.map(([r, g, b], i) => [(r << 16) | (g << 8) | b, i]).reverse());
  const indices = new Uint8Array(width * height);
  for (let i = 0; i < indices.length; ++i) {
    const colour = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
    indices[i] = index.get(colour) ?? 255;
  }
  return indices;
}

const kTimeLimitExit = 124;

// The snapshots the native program writes at its key waits for `keys`, as
// {name, bytes of the PNG file}, in order.
export function nativeSnapshotFiles(program, keys, extraArgs = []) {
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

// The native snapshots for `keys` as {width, height, indices in base64}; a
// snapshot like the one before it is left out, since the page shows it as
// one picture.
export function nativeSnapshots(program, keys, extraArgs = []) {
  const pictures = [];
  for (const { name, bytes } of nativeSnapshotFiles(program, keys, extraArgs)) {
    const { width, height, indices } = snapshotIndices(bytes);
    const last = pictures.at(-1);
    if (last && last.width === width && last.height === height && last.indices === indices) continue;
    pictures.push({ name, width, height, indices });
  }
  return pictures;
}

// A native snapshot file read as {width, height, palette, indices in base64}.
export function snapshotIndices(bytes) {
  const png = pngjs.PNG.sync.read(bytes);
  const indices = Buffer.from(indicesOf(png.width, png.height, png.data, png.palette)).toString("base64");
  return { width: png.width, height: png.height, palette: png.palette, indices };
}

// The program times (ms) of a native headless run with `keys`: of every
// key wait the program began, and of its last call. Its clock is virtual,
// so these are the program's own delays and nothing else.
export function programTimes(program, keys) {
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

// The key script of a program's demo (PROGRAM/demo.keys).
export const demoKeys = (program) => readFileSync(join(root, program, "demo.keys"), "utf8");

// --- the page side ---

// Starts the browser and a server for the site, or uses the server that
// `address` names, which serves the site already: {browser, address, close()}.
export async function startBrowser({ address: served } = {}) {
  const { server, address } = served ? { address: served } : await serveSite(site);
  const browser = await chromium.launch({ executablePath: chromiumPath, args: kChromiumFlags });
  return {
    browser,
    address,
    async close() {
      await browser.close();
      server?.close();
    },
  };
}

// A new page of the browser (`options` as playwright's newPage takes them),
// whose every wait gives up only on a hang.
export async function newPage({ browser }, options = {}) {
  const page = await browser.newPage(options);
  page.setDefaultTimeout(kHangMs);
  page.on("pageerror", (error) => console.error(`page error: ${error.message}`));
  return page;
}

// The page's address with the link's `query` ({program, keys, speed, ...}; {} for none).
export function pageAddress({ address }, query) {
  const search = new URLSearchParams(query).toString();
  return `${address}index.html${search ? `?${search}` : ""}`;
}

// Runs in the page before its own script: follows the "rc-frame" events,
// reads the canvas each time and checks it against the expected pictures
// in order; a picture counts once the canvas showed exactly its indices.
function watchFrames(expected) {
  const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const pictures = expected.map((p) => ({ ...p, indices: decode(p.indices) }));
  // matchedFrames: the number of the frame (from 1) at which each picture
  // was matched, so that a benchmark that times the frames can time them
  const watch = { matched: 0, frames: 0, nearest: null, exitCode: undefined, matchedFrames: [] };
  window.rcWatch = watch;
  window.addEventListener("rc-ended", (event) => {
    watch.exitCode = event.detail;
  });
  window.addEventListener("rc-frame", (event) => {
    ++watch.frames;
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
      watch.matchedFrames.push(watch.frames);
      watch.nearest = null;
    } else if (!watch.nearest || differing < watch.nearest.differing) {
      const x = first % want.width, y = Math.floor(first / want.width);
      watch.nearest = { differing, x, y, page: got, native: want.indices[first] };
    }
  });
}

// Opens the page at `query` with the frame watch on `expected`, in the
// browser of `session` (startBrowser); `before`, if given, is a script
// (and its argument) that runs in the page before the watch does.
export async function openPage(session, query, expected, before) {
  const page = await newPage(session);
  if (before) await page.addInitScript(...before);
  await page.addInitScript(watchFrames, expected);
  await page.goto(pageAddress(session, query));
  return page;
}

// Waits until the page showed `count` expected pictures, or the run ended;
// fails naming the first picture not shown.
export async function waitForPictures(page, expected, count) {
  await page.waitForFunction((n) => rcWatch.matched >= n || rcWatch.exitCode !== undefined, count).catch(() => {});
  const watch = await page.evaluate(() => rcWatch);
  if (watch.matched >= count) return;
  const missing = expected[watch.matched];
  const near = watch.nearest;
  assert.fail(`${missing.name} (${missing.width} x ${missing.height}) never shown in ${watch.frames} frames; ` +
    (near ? `the nearest differed in ${near.differing} pixels, first at (${near.x}, ${near.y}): ` +
      `page ${near.page}, native ${near.native}` : "no frame of its size came"));
}

// Waits for the end of the run and gives its exit code.
export async function exitCodeOf(page) {
  await page.waitForFunction(() => rcWatch.exitCode !== undefined);
  return page.evaluate(() => rcWatch.exitCode);
}
