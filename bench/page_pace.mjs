// The page against the program's clock: the real time of a stretch of a run
// in the browser against its nominal time (program time over the speed), in
// Debian's chromium on the built site, as docs/performance.md reports it.
// It measures and reports, as the other benchmarks do: each row prints its
// figure and whether it meets its target. A stretch that misses is
// measured again, up to five times, since other work on the machine can
// hold the page up; every attempt is printed.
//
// Run: bench/page_pace.sh [--benchmark_filter=REGEX] (./lab bench runs it
// after the native benchmarks). The environment is page_support.mjs's.
import { readFileSync } from "node:fs";
import {
  demoKeys, kHangMs, nativeSnapshots, openPage, programTimes, skip, startBrowser, waitForPictures,
} from "../tests/web/page_support.mjs";

// Where the page may run off the program's clock: its real time may differ
// from the nominal time by this much.
const kPaceTarget = 0.05;
// A row that misses its target is measured again, this many times in all.
const kAttempts = 5;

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

// Runs in the page before the frame watch (openPage): notes when
// (performance.now) each frame came, in frameTimes, and when the run ended.
// Its listener is the first, so a frame's time is noted before the watch
// counts it.
function clockFrames() {
  window.frameTimes = [];
  window.addEventListener("rc-frame", () => window.frameTimes.push(performance.now()));
  window.addEventListener("rc-ended", () => { window.endedAt = performance.now(); });
}

// The page's teaching view at the start, as a link's query gives it: on is the page's default.
const teachingQuery = (teaching) => (teaching ? {} : { teaching: 0 });

// rasterfill's screen 2: its seed fills delay a millisecond at every
// pixel, 4,802 times, far more waits than the browser's timers can end on
// time. From the key typed at screen 1 (reached at the fastest, then the
// slider moved to the speed measured) to the frame that shows both
// squares filled. Gives {programMs, measure(session) → real ms}.
function screen2(speed, teaching) {
  const [triangle, seedFill] = nativeSnapshots("rasterfill", "xxx");
  const { keyWaits: [filled, seedFilled] } = programTimes("rasterfill", "xxx");
  return {
    programMs: seedFilled - filled,
    async measure(session) {
      const query = { program: "rasterfill", speed: 16, ...teachingQuery(teaching) };
      const page = await openPage(session, query, [triangle], [watchForPicture, seedFill]);
      await waitForPictures(page, [triangle], 1);
      await slideTo(page, speed);
      await page.keyboard.press("x");
      await page.waitForFunction(() => window.pictureAt !== undefined);
      const realMs = await page.evaluate(() => window.pictureAt - window.typedAt);
      await page.close();
      return realMs;
    },
  };
}

// A whole run through the program's demo script, from the first picture
// to the end: short delays (rasterfill's) and long ones (a second for
// stepturn and wirespin, five for clipburst).
function demo(program, speed, teaching) {
  const keys = demoKeys(program);
  const programMs = programTimes(program, keys).end;
  return {
    programMs,
    async measure(session) {
      const page = await openPage(session, { program, keys, speed, ...teachingQuery(teaching) }, [], [clockFrames]);
      // the run takes its nominal time: only what goes past that bounds a hang
      await page.waitForFunction(() => rcWatch.exitCode !== undefined, null, { timeout: programMs / speed + kHangMs });
      const { exitCode, realMs } = await page.evaluate(() => ({
        exitCode: rcWatch.exitCode,
        realMs: window.endedAt - window.frameTimes[0],
      }));
      await page.close();
      if (exitCode !== 0) throw new Error(`${program} ended with exit code ${exitCode}`);
      return realMs;
    },
  };
}

// rasterfill's screen 1 through a link that asks for `asked` times the
// speed: from the first picture to the triangle filled, the canvas read at
// every frame. The page runs it at 16× at most, however fast a link asks:
// it may run later than that (a start is a picture of a new size, which
// loses its time), but not sooner.
function linkScreen1(asked) {
  const [triangle] = nativeSnapshots("rasterfill", "xxx");
  return {
    programMs: programTimes("rasterfill", "xxx").keyWaits[0],
    async measure(session) {
      const page = await openPage(session, { program: "rasterfill", speed: asked, teaching: 0 }, [triangle], [clockFrames]);
      await waitForPictures(page, [triangle], 1);
      const realMs = await page.evaluate(() => window.frameTimes[rcWatch.matchedFrames[0] - 1] - window.frameTimes[0]);
      await page.close();
      return realMs;
    },
  };
}

// What a row's real time is held to, against the nominal time: within
// the pace target either way, or no sooner than it allows. Each gives
// whether the deviation `off` meets it and how it reads.
const kTargets = {
  pace: { meets: (off) => Math.abs(off) <= kPaceTarget, says: `within ${100 * kPaceTarget} %` },
  floor: { meets: (off) => off >= -kPaceTarget, says: `not over ${100 * kPaceTarget} % early` },
};

// The speeds at which the teaching view, the page's default, is held to the pace target.
const kTeachingSpeeds = [4, 8, 16];

// The rows: a name for --benchmark_filter, what is measured, the speed it
// runs at, the measurement and its target. The rows page_pace/... run
// without the teaching view, page_teaching/... with it.
const kRows = [
  ...[0.25, 1, 4, 8, 16].map((speed) => ({ name: `page_pace/rasterfill_screen2/${speed}x`,
    what: "rasterfill's screen 2", speed, make: () => screen2(speed, false), target: kTargets.pace })),
  ...["rasterfill", "stepturn", "wirespin", "clipburst"].map((program) => ({ name: `page_pace/${program}_demo/16x`,
    what: `${program}'s demo`, speed: 16, make: () => demo(program, 16, false), target: kTargets.pace })),
  { name: "page_pace/rasterfill_screen1_link100/16x", what: "rasterfill's screen 1 from a link asking for 100×",
    speed: 16, make: () => linkScreen1(100), target: kTargets.floor },
  ...kTeachingSpeeds.map((speed) => ({ name: `page_teaching/rasterfill_screen2/${speed}x`,
    what: "rasterfill's screen 2 with the teaching view", speed, make: () => screen2(speed, true),
    target: kTargets.pace })),
  ...["rasterfill", "clipburst"].flatMap((program) => kTeachingSpeeds.map((speed) => ({
    name: `page_teaching/${program}_demo/${speed}x`, what: `${program}'s demo with the teaching view`, speed,
    make: () => demo(program, speed, true), target: kTargets.pace }))),
];

// The rows that --benchmark_filter=REGEX (Google Benchmark's option, which
// ./lab bench passes to every runner) selects; all without it.
function selectedRows(args) {
  const filter = args.map((arg) => arg.match(/^--benchmark_filter=(.*)$/)).find(Boolean);
  if (!filter) return kRows;
  const pattern = new RegExp(filter[1]);
  return kRows.filter(({ name }) => pattern.test(name));
}

// A real time against the nominal one, as "603 ms (+0.4 %)".
function against(realMs, nominalMs) {
  const off = realMs / nominalMs - 1;
  return `${realMs.toFixed(0)} ms (${off >= 0 ? "+" : ""}${(100 * off).toFixed(1)} %)`;
}

// Measures a row until it meets its target and prints it; true when it met it.
async function runRow(session, { name, what, speed, make, target }) {
  const { programMs, measure } = make();
  const nominalMs = programMs / speed;
  const attempts = [];
  let met = false;
  while (attempts.length < kAttempts && !met) {
    const realMs = await measure(session);
    attempts.push(realMs);
    met = target.meets(realMs / nominalMs - 1);
  }
  const real = attempts.map((ms) => against(ms, nominalMs)).join(", then ");
  const verdict = `target ${target.says}: ${met ? "met" : "missed"}` +
    (attempts.length > 1 ? ` (${attempts.length} attempts)` : "");
  console.log(`${name}  ${what} at ${speed}×: nominal ${nominalMs.toFixed(0)} ms, real ${real}; ${verdict}`);
  return met;
}

const rows = selectedRows(process.argv.slice(2));
if (skip) {
  console.log(`page benchmarks skipped: ${skip}`);
} else if (rows.length === 0) {
  console.log("page benchmarks: no row matches the filter");
} else {
  // the machine's load, which the figures depend on
  const load = readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
  console.log(`page benchmarks: the page in chromium against the program's clock (load average ${load})`);
  const session = await startBrowser();
  try {
    let missed = 0;
    for (const row of rows) if (!(await runRow(session, row))) ++missed;
    console.log(`page benchmarks: ${rows.length} rows, ${missed} missed their target`);
  } finally {
    await session.close();
  }
}
