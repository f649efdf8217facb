// The programs' modules in Node, without the page: what the page relies on.
// A run in its module shows every picture the native program's snapshots
// show for the same keys and ends with the same exit code; the page's
// calls hold, step, speed up and end a run; the options that need picture
// files are refused.
//
// Run: node --no-experimental-fetch --test tests/web/node_smoke.mjs
// Environment: RASTERCLASS_SITE (the built site, else build-web/site),
// RASTERCLASS_BIN (the native programs, else build/bin).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";
import pngjs from "pngjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const site = process.env.RASTERCLASS_SITE ?? join(root, "build-web/site");
const bin = process.env.RASTERCLASS_BIN ?? join(root, "build/bin");
const skip = !existsSync(join(site, "rasterfill.js")) ? `no modules in ${site}: run ./lab web build`
  : !existsSync(join(bin, "rasterfill")) ? `no native programs in ${bin}: build them first`
  : false;

const require = createRequire(import.meta.url);
// every instance listens for the process's uncaught errors
process.setMaxListeners(0);

const kUsage = 64, kInterrupted = 130;
// A run that never ends fails its test: long enough to bound only a hang,
// however loaded the machine (how fast the modules go is the page
// benchmark's to say).
const kTestTimeoutMs = 300_000;
const kSeed = "7";  // the random segments of clipstep and clipburst, the same in both runs
const kLookMs = 10;  // how often a test looks again for what it waits for

// Waits until `happened()` holds, looking again every little while; the
// test's timeout ends a wait for what never comes.
async function until(happened) {
  while (!happened()) await sleep(kLookMs);
}

// A picture's colours, pixel by pixel, as one digest: `colourAt(i, rgb, at)`
// puts pixel i's red, green and blue at rgb[at].
function digest(width, height, colourAt) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) colourAt(i, rgb, 3 * i);
  return createHash("sha1").update(`${width}x${height}`).update(rgb).digest("hex");
}

// Starts `program` in a fresh instance of its module, as the page does:
// `text` becomes its text.txt. Gives the instance, what main returned
// first, the digests of the pictures it handed over, its standard error
// and a promise of its exit code.
async function start(program, args, { text } = {}) {
  const run = { pictures: new Set(), errors: [] };
  let end;
  run.ended = new Promise((done) => { end = done; });
  run.instance = await require(join(site, `${program}.js`))({
    print: () => {},
    printErr: (line) => run.errors.push(line),
    // as in a browser: the module's exit code is not the test process's
    quit: (status, toThrow) => { throw toThrow; },
    rcFrame: (width, height, indices, palette) => {
      const heap = run.instance.HEAPU8;
      const colours = heap.slice(palette, palette + 3 * 16);
      run.pictures.add(digest(width, height, (i, rgb, at) => {
        const colour = 3 * heap[indices + i];
        rgb[at] = colours[colour];
        rgb[at + 1] = colours[colour + 1];
        rgb[at + 2] = colours[colour + 2];
      }));
    },
    rcEnded: (code) => end(code),
  });
  if (text !== undefined) run.instance.FS.writeFile("text.txt", text);
  run.returned = run.instance.callMain(args);
  return run;
}

// Types a key script into the running program, as the page does.
function type(instance, script) {
  const text = instance.allocateUTF8(script);
  instance._rc_type(text);
  instance._free(text);
}

// The native program's snapshots for the same keys and text.txt, as
// digests in order, and its exit code.
function nativeRun(program, keys, text) {
  const folder = mkdtempSync(join(tmpdir(), `rc-${program}-`));
  try {
    const args = ["--headless", "--seed", kSeed, "--keys", keys, "--snapshot-dir", join(folder, "shots")];
    if (text !== undefined) {
      writeFileSync(join(folder, "text.txt"), text);
      args.push(join(folder, "text.txt"));
    }
    // a folder without text.txt, for the run that finds none
    const { status } = spawnSync(join(bin, program), args, { cwd: folder, stdio: "ignore" });
    const shots = readdirSync(join(folder, "shots")).sort().map((name) => {
      const png = pngjs.PNG.sync.read(readFileSync(join(folder, "shots", name)));
      return { name, digest: digest(png.width, png.height, (i, rgb, at) => {
        rgb[at] = png.data[4 * i];
        rgb[at + 1] = png.data[4 * i + 1];
        rgb[at + 2] = png.data[4 * i + 2];
      }) };
    });
    return { status, shots };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const demo = (program) => readFileSync(join(root, program, "demo.keys"), "utf8");
const shippedPolygon = () => readFileSync(join(root, "polyfile/text.txt"), "utf8");

// Each demo, and polyfile's runtime errors. Programs that poll the keyboard
// while they turn run at a pace the clock keeps; the others, whose pictures
// do not depend on it, as fast as they go.
const kRuns = [
  { program: "rasterfill", keys: demo("rasterfill"), speed: 100 },
  { program: "polyfill", keys: demo("polyfill"), speed: 10 },
  { program: "polyfile", keys: demo("polyfile"), speed: 10, text: shippedPolygon() },
  { name: "polyfile with a word in its file (runtime error 106)", program: "polyfile", keys: demo("polyfile"),
    speed: 10, text: "100\nten\n" },
  { name: "polyfile without a file (runtime error 2)", program: "polyfile", keys: demo("polyfile"), speed: 10 },
  ...["shapexform", "linexform", "pivotturn", "stepturn", "wirespin", "solidspin", "clipstep"].map(
    (program) => ({ program, keys: demo(program), speed: 10 })),
  { program: "clipburst", keys: demo("clipburst"), speed: 100 },
];

for (const { name, program, keys, speed, text } of kRuns) {
  test(`${name ?? program} shows the native snapshots and ends as the native run`,
    { skip, timeout: kTestTimeoutMs }, async () => {
    const native = nativeRun(program, keys, text);
    const run = await start(program, ["--seed", kSeed, "--speed", String(speed), "--keys", keys], { text });
    assert.equal(await run.ended, native.status);
    const missing = native.shots.filter((shot) => !run.pictures.has(shot.digest)).map((shot) => shot.name);
    assert.deepEqual(missing, [], `snapshots never shown among ${run.pictures.size} pictures`);
  });
}

// The lines of the run's trace so far.
const traceOf = (instance) => instance.FS.readFile("/trace", { encoding: "utf8" }).trimEnd().split("\n");
const delays = (lines) => lines.filter((line) => / delay /.test(line)).length;

// clipburst waits five seconds after each segment, so its trace shows its clock.
const kClipburstWaitMs = 5000;
// How long a held run is watched for a call it must not make.
const kHeldMs = 200;

// Paused in the sleep of its first five-second wait, at its own pace, the
// program is held in that wait; were it paused as a wait ended, it would
// run on to the next before it held.
test("a paused run is held, and a step runs it to the end of one wait", { skip, timeout: kTestTimeoutMs }, async () => {
  const { instance, ended } = await start("clipburst", ["--seed", kSeed, "--trace", "/trace"]);
  await until(() => delays(traceOf(instance)) >= 1);
  instance._rc_pause(1);
  const held = traceOf(instance).length;
  await sleep(kHeldMs);
  assert.equal(traceOf(instance).length, held);
  assert.equal(instance._rc_paused(), 1);

  // held again at the end of the wait, and so at the start of the next
  instance._rc_step();
  await until(() => instance._rc_paused() && delays(traceOf(instance).slice(held)) >= 1);
  const stepped = traceOf(instance).slice(held);
  assert.equal(delays(stepped), 1, "one wait ended, the next one began");
  await sleep(kHeldMs);
  assert.equal(traceOf(instance).length, held + stepped.length);

  instance._rc_close();
  assert.equal(await ended, kInterrupted);
});

// A wait of the program sleeps on a timer for the real time left of it,
// its program time over the speed (less a little slack, which it runs on
// through): the sleeps it asks for show how fast its clock runs, however
// late the machine lets them end.
test("rc_set_speed runs the clock faster from then on", { skip, timeout: kTestTimeoutMs }, async () => {
  const kFaster = 100;
  const asked = [];
  const setTimeoutOfNode = globalThis.setTimeout;
  globalThis.setTimeout = (callback, ms, ...rest) => {
    asked.push(ms);
    return setTimeoutOfNode(callback, ms, ...rest);
  };
  try {
    const { instance, ended } = await start("clipburst", ["--seed", kSeed, "--trace", "/trace"]);
    await until(() => delays(traceOf(instance)) >= 1 && asked.length >= 1);
    assert.ok(asked[0] > kClipburstWaitMs / kFaster, `at its own pace, the first wait sleeps ${asked[0]} ms`);
    const before = asked.length;
    instance._rc_set_speed(kFaster);
    await until(() => delays(traceOf(instance)) >= 3);
    const after = asked.slice(before);
    assert.ok(after.length > 0 && after.every((ms) => ms <= kClipburstWaitMs / kFaster),
      `then the rest of it and the next waits, five seconds each, sleep ${after.join(", ")} ms`);
    instance._rc_close();
    assert.equal(await ended, kInterrupted);
  } finally {
    globalThis.setTimeout = setTimeoutOfNode;
  }
});

// Typed keys reach the keyboard buffer at the program's next wait, which
// keeps fifteen and drops the rest, each told about.
test("the keyboard buffer holds 15 keys and drops the rest", { skip, timeout: kTestTimeoutMs }, async () => {
  const kTyped = 20, kKept = 15;
  const { instance, ended, errors } = await start("clipburst", ["--seed", kSeed]);
  type(instance, "x".repeat(kTyped));
  await until(() => errors.length >= kTyped - kKept);
  type(instance, "{Nope}");
  instance._rc_close();
  assert.equal(await ended, kInterrupted);
  assert.deepEqual(errors, [...Array(kTyped - kKept).fill("clipburst: key dropped: the keyboard buffer is full"),
    "key script rc_type, line 1, column 1: unknown key name {Nope}"]);
});

for (const option of ["--snapshot-dir", "--record"]) {
  test(`${option} is refused as an option the browser build does not have`, { skip, timeout: kTestTimeoutMs }, async () => {
    // refused before the program starts, so main returns at once
    const { returned, errors } = await start("rasterfill", [option, "out"]);
    assert.equal(returned, kUsage);
    assert.deepEqual(errors, [`rasterfill: ${option} is not available in the browser build`]);
  });
}
