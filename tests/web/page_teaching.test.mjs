// The page's teaching view: a held run stepped a call at a time, the
// timeline back through the pictures shown, what the badge and the status
// say of it, the source's line numbers, and the English of the texts on
// the screen.
//
// Run: tests/web/run.sh page_teaching (page_support.mjs says what it needs).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  indicesOf, kTestTimeoutMs, nativeSnapshotFiles, openPage, root, skip, snapshotIndices, startBrowser,
} from "./page_support.mjs";

let session;
before(async () => { if (!skip) session = await startBrowser(); });
after(() => session?.close());

// Runs in the page: keeps the site of every picture shown, in window.sites.
function followSites() {
  window.sites = [];
  window.addEventListener("rc-frame", ({ detail }) => sites.push(detail.site));
}

// Opens rasterfill with a key for its first screen, and holds it in the
// 4-connected seed fill of screen 2 (lines 111 and 112 of its source).
const kFill4 = { put: 111, delay: 112 };
async function holdInSeedFill() {
  const page = await openPage(session, { program: "rasterfill", keys: "x", speed: 4 }, [], [followSites]);
  await page.waitForFunction(() => sites.some((site) => /rasterfill\.cpp:11[12]$/.test(site)));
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
  { skip, timeout: kTestTimeoutMs }, async () => {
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

test("the timeline back to the start of screen 2 shows the native picture there", { skip, timeout: kTestTimeoutMs },
  async () => {
    // the native run cut short at its first delay of screen 2: one pixel of the seed fill
    const native = snapshotIndices(nativeSnapshotFiles("rasterfill", "x", ["--time-limit", "3750"])[1].bytes);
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
    // nothing dropped: the history reaches back to the run's first picture,
    // whose program time is the real time the program took to reach it
    // times the speed, more than 0 s on a loaded machine
    assert.match(await page.textContent("#history-from"), /^picture \d+ of \d+; history from [\d.]+ s$/);
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById("canvas");
      return { width: canvas.width, height: canvas.height,
        rgba: Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data) };
    });
    const indices = Buffer.from(indicesOf(shown.width, shown.height, shown.rgba, native.palette)).toString("base64");
    assert.deepEqual([shown.width, shown.height], [native.width, native.height]);
    assert.ok(indices === native.indices, "the canvas shows the native picture at the start of screen 2");

    // the newest position is the live picture again
    await go(newest);
    assert.match(await page.textContent("#history-from"), /^live;/);
    await page.close();
  });

test("the English of rasterfill's prompt stands by the picture", { skip, timeout: kTestTimeoutMs }, async () => {
  const page = await openPage(session, { program: "rasterfill", speed: 16 }, []);
  await page.waitForFunction(() => /Press a key/.test(document.getElementById("gloss").textContent));
  assert.deepEqual((await page.textContent("#gloss")).split("\n"), ["Filling a triangle with lines", "Press a key"]);
  await page.close();
});

// The badge over the picture and the status, as a held run is browsed and let go.
test("held and browsing the history, the badge and the status say so", { skip, timeout: kTestTimeoutMs }, async () => {
  const page = await holdInSeedFill();
  const said = () => page.evaluate(() => ({ badge: document.getElementById("badge").hidden ? null
    : document.getElementById("badge").textContent, status: document.getElementById("status-text").textContent }));
  const held = await said();
  assert.equal(held.badge, "PAUSED 4x");
  assert.match(held.status, /^rasterfill is held\./);

  await page.click("#back");
  await page.waitForFunction(() => /HISTORY/.test(document.getElementById("badge").textContent));
  const browsing = await said();
  assert.equal(browsing.badge, "PAUSED HISTORY 4x");
  assert.match(browsing.status, /^rasterfill is held, browsing the history/);

  // let go: the live picture again, running
  await page.click("#pause");
  await page.waitForFunction(() => /running/.test(document.getElementById("status-text").textContent));
  assert.equal((await said()).badge, "4x");
  await page.close();
});

test("a step over a long delay is marked STEP until the program is held again", { skip, timeout: kTestTimeoutMs },
  async () => {
    // clipburst waits five seconds between its segments, so a step lasts until that wait is over
    const page = await openPage(session, { program: "clipburst" }, []);
    await page.waitForFunction(() => rcWatch.frames > 0);
    await page.click("#pause");
    await page.waitForFunction(() => document.getElementById("badge").textContent === "PAUSED");
    await page.click("#step");
    assert.equal(await page.textContent("#badge"), "STEP");
    assert.match(await page.textContent("#status-text"), /^clipburst is stepping/);
    await page.waitForFunction(() => document.getElementById("badge").textContent === "PAUSED");
    assert.match(await page.textContent("#status-text"), /^clipburst is held\./);
    await page.close();
  });

test("the source's lines are numbered, and selecting lines copies the source without the numbers",
  { skip, timeout: kTestTimeoutMs }, async () => {
    const page = await holdInSeedFill();
    const numbers = await page.evaluate(() => [...document.querySelectorAll("#source [data-line]")].slice(0, 12)
      .map((line) => getComputedStyle(line, "::before").content));
    assert.deepEqual(numbers, Array.from({ length: 12 }, (_, i) => `"${i + 1}"`));
    // lines 3 to 7, selected from the start of one to the end of the other
    const copied = await page.evaluate(() => {
      const [first, last] = [3, 7].map((n) => document.querySelector(`#source [data-line="${n}"]`));
      const range = document.createRange();
      range.setStart(first, 0);
      range.setEnd(last, last.childNodes.length);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      return getSelection().toString();
    });
    const source = readFileSync(join(root, "rasterfill/rasterfill.cpp"), "utf8").split("\n");
    assert.equal(copied, source.slice(2, 7).join("\n"));
    await page.close();
  });
