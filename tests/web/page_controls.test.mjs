// The page's controls: the keys the canvas keeps, the buttons, the speed
// slider and a link's speed, and a link whose key script is refused.
//
// Run: tests/web/run.sh page_controls (page_support.mjs says what it needs).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  exitCodeOf, kTestTimeoutMs, nativeSnapshots, openPage, root, skip, startBrowser, waitForPictures,
} from "./page_support.mjs";

let session;
before(async () => { if (!skip) session = await startBrowser(); });
after(() => session?.close());

test("the canvas keeps the keys it takes from the browser", { skip, timeout: kTestTimeoutMs }, async () => {
  // clipburst takes no key for minutes, so the keys only queue up
  const page = await openPage(session, { program: "clipburst" }, []);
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

test("after any button the keys go to the program, and Enter does not press the button again",
  { skip, timeout: kTestTimeoutMs }, async () => {
    // wirespin waits for Enter, then turns until another key
    const expected = nativeSnapshots("wirespin", "{Enter}x").slice(0, 1);
    const page = await openPage(session, { program: "wirespin", speed: 16 }, expected);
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
    assert.equal(await exitCodeOf(page), 0, "both keys reached the program");
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("#controls button")].map((b) => b.textContent)),
      ["Pause", "Step", "Call", "Restart", "Save PNG", "Record GIF"], "no button pressed again");
    await page.close();
  });

test("a link whose key script the program refuses ends the run with its error", { skip, timeout: kTestTimeoutMs },
  async () => {
    const page = await openPage(session, { program: "rasterfill", keys: "x{Nope}" }, []);
    assert.equal(await exitCodeOf(page), 64);
    assert.equal(await page.textContent("#status-text"),
      "The key script could not be read; the program did not start (exit code 64).");
    assert.equal(await page.isVisible("#errors"), true);
    assert.match(await page.textContent("#errors"), /line 1, column 2: unknown key name \{Nope\}/);
    assert.equal(await page.isDisabled("#pause"), true);
    assert.equal(await page.isVisible("#run-again"), true);
    await page.close();
  });

// --speed's range, as the options declare it.
function speedRange() {
  const options = readFileSync(join(root, "platform/options.h"), "utf8");
  const [, slowest, fastest] = options.match(/kSlowestSpeed = ([\d.]+), kFastestSpeed = ([\d.]+);/);
  return [Number(slowest), Number(fastest)];
}

test("the speed slider steps through 0.25× to 16× by the keyboard, within --speed's range",
  { skip, timeout: kTestTimeoutMs }, async () => {
    const page = await openPage(session, { program: "clipburst" }, []);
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

// Speeds a link may ask for: what the page runs at, what it says of it and
// where the slider stands. (That 16× is kept, not 100×, the page benchmark
// measures: bench/page_pace.mjs.)
const kLinkSpeeds = [
  { asked: "100", runs: "16×", slider: "4",
    notice: /asks for 100×, but the page runs programs at 16× at most, so this one runs at 16×/ },
  { asked: "0.001", runs: "0.25×", slider: "-2", notice: /asks for 0\.001×, but the page runs programs at 0\.25× at least/ },
  { asked: "fast", runs: "1×", slider: "0", notice: /"fast", is not a speed, so the program runs at 1×/ },
  // between two steps: used as given, the slider at the nearest
  { asked: "3", runs: "3×", slider: "2", notice: null },
];

for (const { asked, runs, slider, notice } of kLinkSpeeds) {
  test(`a link asking for speed=${asked} runs at ${runs}${notice ? " and says so" : ""}`, { skip, timeout: kTestTimeoutMs },
    async () => {
      const page = await openPage(session, { program: "rasterfill", speed: asked }, []);
      await page.waitForFunction(() => rcWatch.frames > 0);
      assert.equal(await page.textContent("#speed-value"), runs);
      assert.equal(await page.inputValue("#speed"), slider);
      assert.equal(await page.isVisible("#notice"), notice !== null);
      if (notice) assert.match(await page.textContent("#notice"), notice);
      const link = new URL(await page.getAttribute("#link", "href"));
      assert.equal(link.searchParams.get("speed") ?? "1", runs.slice(0, -1));
      await page.close();
    });
}
