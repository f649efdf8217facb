// The page's answers while a run is held: which call gave a pixel clicked
// on the canvas its colour (#pixel-origin), going to that call's moment
// (#pixel-go) and to the one before (#pixel-before), with rc-frame's depth
// at the key wait held at; the routines the program stands in (#stack) and
// their depth (#depth), against the native run's trace of the same calls.
//
// Run: tests/web/run.sh page_origins (page_support.mjs says what it needs).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { kTestTimeoutMs, openPage, root, skip, startBrowser } from "./page_support.mjs";

let session;
before(async () => { if (!skip) session = await startBrowser(); });
after(() => session?.close());

// The native run's trace of rasterfill through its three screens, with
// sites and depths: for each call from 1, {call, site, depth}, the call as
// the trace writes it ("putpixel 420 150 9").
function nativeTrace() {
  const folder = mkdtempSync(join(tmpdir(), "rc-rasterfill-"));
  try {
    const trace = join(folder, "trace");
    execFileSync(join(process.env.RASTERCLASS_BIN ?? join(root, "build/bin"), "rasterfill"),
      ["--headless", "--keys", "xxx", "--trace", trace, "--trace-sites", "--trace-depth"], { stdio: "ignore" });
    return readFileSync(trace, "utf8").trimEnd().split("\n").map((line) => {
      const [, call, site, depth] = line.match(/^\S+ (.*) @(\S+) depth (\d+)$/);
      return { call, site, depth: Number(depth) };
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
const trace = skip ? [] : nativeTrace();

// Runs in the page: keeps the last frame event's detail in window.lastFrame
// and counts the frames in window.frames.
function followFrames() {
  window.frames = 0;
  window.addEventListener("rc-frame", ({ detail }) => {
    window.lastFrame = detail;
    ++window.frames;
  });
}

// Opens rasterfill and holds it at the key wait that ends screen `screen`
// (1 to 3), the keys that end the screens before given as its key script.
async function holdAtScreensEnd(screen) {
  const page = await openPage(session, { program: "rasterfill", speed: 16 }, [], [followFrames]);
  // a screen's key wait is a frame that waits, after the frames of the screen before:
  // the figure's fills make no frame of their own before it
  let seen = 0;
  for (let ended = 1; ; ++ended) {
    seen = await (await page.waitForFunction((n) => window.lastFrame?.waiting && window.frames > n && window.frames,
      seen)).jsonValue();
    if (ended === screen) break;
    await page.keyboard.press("x");
  }
  await page.click("#pause");
  await page.waitForFunction(() => !document.querySelector("#step-call").disabled);
  return page;
}

// The number of the call shown while held ("call 2113" by the timeline).
const callShown = async (page) => Number((await page.textContent("#call-number")).replace(/^call /, ""));

// Clicks the middle of the canvas's pixel (x, y) and gives what
// #pixel-origin then says: its text and data-*.
async function clickPixel(page, x, y) {
  const box = await page.locator("#canvas").boundingBox();
  const [width, height] = await page.evaluate(() => [canvas.width, canvas.height]);
  await page.mouse.click(box.x + ((x + 0.5) * box.width) / width, box.y + ((y + 0.5) * box.height) / height);
  return page.evaluate(() => {
    const origin = document.getElementById("pixel-origin");
    return { text: origin.textContent, ...origin.dataset };
  });
}

// The number of the latest call of the native trace at or before call
// `moment` that is `sited` ("putpixel 420 150 9 @rasterfill/rasterfill.cpp:111").
function numberOf(sited, moment) {
  for (let n = moment; n >= 1; --n) if (`${trace[n - 1].call} @${trace[n - 1].site}` === sited) return n;
  return 0;
}

// The cases of the native view's test (teaching_view_test.cpp), with the
// screen whose ending key wait the page is held at: the call that must be
// named, and the one before it, if any; no call for a pixel never changed.
const kOrigins = [
  { name: "a seed fill's pixel", screen: 2, x: 420, y: 150, call: "putpixel 420 150 9 @rasterfill/rasterfill.cpp:111" },
  { name: "a scan-line run's pixel", screen: 1, x: 200, y: 150, call: "line 228 150 184 150 @rasterfill/rasterfill.cpp:67" },
  { name: "a pixel of the title", screen: 1, title: true,
    call: "outtextxy 50 400 \"Заполнение треугольника линиями\" @rasterfill/rasterfill.cpp:203" },
  // the red half's run, then the yellow half's, end on the row's shared pixel
  { name: "a pixel painted twice", screen: 1, x: 228, y: 150, call: "line 260 150 228 150 @rasterfill/rasterfill.cpp:67",
    before: "line 228 150 184 150 @rasterfill/rasterfill.cpp:67" },
  // the figure's sharp tip, black on every screen
  { name: "the tip that stays black", screen: 3, x: 528, y: 209 },
];

for (const c of kOrigins) {
  test(`clicked while held, ${c.name} names the call that gave it its colour`, { skip, timeout: kTestTimeoutMs },
    async () => {
      const page = await holdAtScreensEnd(c.screen);
      const moment = await callShown(page);
      // the key wait's frame says how deep the program stands in it
      assert.equal(await page.evaluate(() => window.lastFrame.depth), trace[moment - 1].depth);
      // the first lit pixel of the title's first letter, 8 by 8 from (50, 400)
      const [x, y] = !c.title ? [c.x, c.y] : await page.evaluate(() => {
        const { width, indices } = window.lastFrame;
        for (let at = 0; at < 64; ++at) if (indices[(400 + (at >> 3)) * width + 50 + (at & 7)]) return [50 + (at & 7), 400 + (at >> 3)];
        return [-1, -1];
      });
      const colour = await page.evaluate(([px, py]) => window.lastFrame.indices[py * window.lastFrame.width + px], [x, y]);
      const origin = await clickPixel(page, x, y);
      if (!c.call) {
        assert.equal(colour, 0);
        assert.match(origin.text, new RegExp(`^\\(${x}, ${y}\\) colour 0 · unchanged since [\\d.]+ s, where the history starts$`));
        assert.equal(origin.call, undefined);
        assert.ok(await page.isDisabled("#pixel-go"));
        await page.close();
        return;
      }
      const number = numberOf(c.call, moment);
      assert.ok(number > 0, c.call);
      const [call, site] = c.call.split(" @");
      assert.equal(origin.text,
        `(${x}, ${y}) colour ${colour} · call ${number.toLocaleString("en-US")} ${call} · ${site} · ${origin.time} s`);
      assert.deepEqual([origin.call, origin.site], [String(number), site]);
      assert.match(origin.time, /^\d+\.\d{3}$/);
      assert.equal(await page.isDisabled("#pixel-before"), !c.before);

      // there, the call's moment, its line highlighted, the pixel has its colour from the same call
      await page.click("#pixel-go");
      await page.waitForFunction(() => /HISTORY/.test(document.getElementById("badge").textContent));
      assert.equal(await callShown(page), number);
      assert.equal(await page.evaluate(() => [document.getElementById("source").dataset.file,
        document.querySelector("#source .current")?.dataset.line].join(":")), site);
      assert.equal(await page.getAttribute("#pixel-origin", "data-call"), String(number));

      if (c.before) {
        await page.click("#pixel-before");
        await page.waitForFunction((n) => document.getElementById("pixel-origin").dataset.call !== n, String(number));
        assert.equal(await page.getAttribute("#pixel-origin", "data-call"), String(numberOf(c.before, moment)));
      }
      await page.close();
    });
}

test("while the program runs, a click on the canvas names no call", { skip, timeout: kTestTimeoutMs }, async () => {
  const page = await openPage(session, { program: "rasterfill", speed: 16 }, [], [followFrames]);
  await page.waitForFunction(() => window.lastFrame?.waiting);
  const origin = await clickPixel(page, 200, 150);
  assert.match(origin.text, /^Hold the program/);
  assert.equal(origin.call, undefined);
  await page.close();
});

// Held in the 4-connected fill of screen 2 (rasterfill.cpp's Link4), a few
// calls stepped: the routines and the depth are those of the native trace
// at the call shown.
test("held in the 4-connected fill, #stack and #depth give the routines and the depth the native trace has",
  { skip, timeout: kTestTimeoutMs }, async () => {
    const page = await openPage(session, { program: "rasterfill", keys: "x", speed: 4 }, [], [followFrames]);
    await page.waitForFunction(() => /rasterfill\.cpp:11[12]$/.test(window.lastFrame?.site ?? ""));
    await page.click("#pause");
    await page.waitForFunction(() => !document.querySelector("#step-call").disabled);
    // Every look follows a step: a pause holds the program at its next wait, and until it wakes
    // there the panel can still show the view told while it ran, a few levels shallower
    const kSteps = 5;
    for (let step = 0; step < kSteps; ++step) {
      const before = await callShown(page);
      await page.click("#step-call");
      // held again at a call of its own
      await page.waitForFunction((n) => !document.getElementById("step-call").disabled &&
        /^call \d+$/.test(document.getElementById("call-number").textContent) &&
        document.getElementById("call-number").textContent !== `call ${n}`, before);
      const number = await callShown(page);
      const shown = await page.evaluate(() => ({
        rows: [...document.querySelectorAll("#stack li")].map((row) => ({ text: row.textContent, ...row.dataset })),
        now: Number(document.getElementById("depth").dataset.now),
        deepest: Number(document.getElementById("depth").dataset.deepest),
      }));
      // held in the call shown, or in the delay after it that it waits in, not yet shown: the one at the innermost's line
      const held = [trace[number - 1], trace[number]].find(({ site }) => site === `rasterfill/rasterfill.cpp:${shown.rows[0]?.line}`);
      assert.ok(held, `call ${number}: line ${shown.rows[0]?.line}`);
      const { depth } = held;
      const count = depth - 2;  // under program_main and SeedFillScreen
      const label = count > 1 ? `Link4 × ${count.toLocaleString("en-US")}` : "Link4";
      assert.deepEqual(shown.rows.map(({ text, function: name, count: folded }) => [text, name, Number(folded)]),
        [[label, "Link4", count], ["SeedFillScreen", "SeedFillScreen", 1], ["program_main", "program_main", 1]]);
      assert.equal(shown.now, depth, `call ${number}`);
      // the deepest so far: of the calls traced, or one more, a call that found its pixel filled and called nothing
      const tracedDeepest = Math.max(...trace.slice(0, number).map((line) => line.depth));
      assert.ok([tracedDeepest, tracedDeepest + 1].includes(shown.deepest), `${shown.deepest} against ${tracedDeepest}`);
      assert.equal(shown.rows[0]?.deepest, shown.deepest.toLocaleString("en-US"));
    }
    // let go to the key wait after the fills: the deepest of both, the 8-connected fill's. The
    // panel shows it at the browser's next frame, and the held frame may itself wait (out a delay),
    // so it is the panel's note of the key wait that says the program stands there
    await page.click("#pause");
    await page.waitForFunction(() => document.querySelector("#calls li")?.dataset.note === "waiting for a key");
    const keyWaits = trace.flatMap(({ call }, i) => (call.startsWith("getch") ? [i + 1] : []));
    const tracedDeepest = Math.max(...trace.slice(0, keyWaits[1]).map((line) => line.depth));
    const deepest = Number(await page.getAttribute("#depth", "data-deepest"));
    assert.ok([tracedDeepest, tracedDeepest + 1].includes(deepest), `${deepest} against ${tracedDeepest}`);
    await page.close();
  });
