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

// Runs in the page: keeps the site of every picture shown, in window.sites,
// and the last frame event's detail, in window.lastFrame.
function followSites() {
  window.sites = [];
  window.addEventListener("rc-frame", ({ detail }) => {
    sites.push(detail.site);
    window.lastFrame = detail;
  });
}

// Opens rasterfill with a key for its first screen, and holds it in the
// 4-connected seed fill of screen 2 (lines 111 and 112 of its source).
const kFill4 = { put: 111, delay: 112 };
async function holdInSeedFill() {
  const page = await openPage(session, { program: "rasterfill", keys: "x", speed: 4 }, [], [followSites]);
  await page.waitForFunction(() => sites.some((site) => /rasterfill\.cpp:11[12]$/.test(site)));
  await hold(page);
  return page;
}

// Holds the program, and waits until the page lets it be stepped.
async function hold(page) {
  await page.click("#pause");
  await page.waitForFunction(() => !document.querySelector("#step-call").disabled);
}

// The English of the texts on rasterfill's first screen, the triangle's.
const kTriangleGloss = ["Press a key", "Filling a triangle with lines"];

// The lines of #gloss, none when it is hidden.
const glossOf = (page) => page.evaluate(() => {
  const gloss = document.getElementById("gloss");
  return gloss.hidden ? [] : gloss.textContent.split("\n");
});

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
  // in the order they stand on the screen: the prompt at the top, the title at the bottom
  assert.deepEqual((await page.textContent("#gloss")).split("\n"), kTriangleGloss);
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

test("gone back to the first picture of the run, the gloss holds that screen's English, and the live one's again at the end",
  { skip, timeout: kTestTimeoutMs }, async () => {
    const page = await holdInSeedFill();
    const live = await glossOf(page);
    assert.ok(["4-connected", "We paint the rectangles"].every((line) => live.includes(line)), live.join(" / "));
    await page.focus("#canvas");
    await page.keyboard.press("Home");
    await page.waitForFunction(() => /^picture 1 of/.test(document.getElementById("history-from").textContent));
    const first = await glossOf(page);
    assert.ok(first.includes("Filling a triangle with lines") && first.every((line) => kTriangleGloss.includes(line)),
      first.join(" / "));
    await page.keyboard.press("End");
    await page.waitForFunction(() => /^live/.test(document.getElementById("history-from").textContent));
    assert.deepEqual(await glossOf(page), live);
    await page.close();
  });

test("under a history of 1 MB the view says what it dropped, and Home still goes back to before the seed fills",
  { skip, timeout: kTestTimeoutMs }, async () => {
    // held at the figure screen's key wait, its span fill's 590,000 calls past the cap
    const page = await openPage(session, { program: "rasterfill", keys: "xx", speed: 16, "history-mb": 1 }, [],
      [followSites]);
    await page.waitForFunction(() => window.lastFrame?.waiting && /MB cap/.test(document.getElementById("history-from").textContent));
    await hold(page);
    assert.match(await page.textContent("#history-from"),
      /^live; history from [\d.]+ s: (some )?older pictures dropped at the 1 MB cap$/);
    await page.focus("#canvas");
    await page.keyboard.press("Home");
    await page.waitForFunction(() => lastFrame.browsed && /^picture 1 of/.test(document.getElementById("history-from").textContent));
    // the triangle's screen, before the seed fills began: its gloss, and no pixel of their light blue
    assert.ok((await glossOf(page)).includes("Filling a triangle with lines"));
    const kLightBlue = 9;
    assert.ok(await page.evaluate((colour) => !lastFrame.indices.includes(colour), kLightBlue));
    await page.close();
  });

test("#goto reaches a call by its number and the first picture by its time, with the call and line reached",
  { skip, timeout: kTestTimeoutMs }, async () => {
    const page = await holdInSeedFill();
    const shown = () => page.evaluate(() => ({ ...Object.fromEntries([["call", "#calls li"], ["number", "#call-number"]]
      .map(([key, selector]) => [key, document.querySelector(selector).textContent])),
      line: Number(document.querySelector("#source .current").dataset.line) }));
    // three calls stepped: the first of them is the moment to go back to
    const stepped = [];
    for (let i = 0; i < 3; ++i) {
      const before = await page.textContent("#calls li");
      await page.click("#step-call");
      await page.waitForFunction((call) => document.querySelector("#calls li").textContent !== call, before);
      stepped.push(await shown());
    }
    const [target] = stepped;
    assert.match(target.number, /^call \d+$/);
    const goTo = async (text) => {
      await page.fill("#goto", text);
      await page.press("#goto", "Enter");
    };
    await goTo(target.number.slice("call ".length));
    await page.waitForFunction((number) => document.getElementById("call-number").textContent === number, target.number);
    assert.deepEqual(await shown(), target);
    assert.equal(await page.getAttribute("#goto", "aria-invalid"), "false");

    // a second into the run, the triangle is being filled a row at a time (lines 67 and 68)
    await goTo("1s");
    await page.waitForFunction((number) => document.getElementById("call-number").textContent !== number, target.number);
    const second = await shown();
    assert.ok([67, 68].includes(second.line), `line ${second.line}`);

    await goTo("soon");
    assert.equal(await page.getAttribute("#goto", "aria-invalid"), "true");
    assert.deepEqual(await shown(), second, "nothing moved");
    await page.close();
  });

test("a program waiting for a key shows the waiting call, marked, and says so in its frame event",
  { skip, timeout: kTestTimeoutMs }, async () => {
    // rasterfill's first screen ends in getch (line 199), under writetext's prompt (198)
    const page = await openPage(session, { program: "rasterfill", speed: 16 }, [], [followSites]);
    await page.waitForFunction(() => window.lastFrame?.waiting);
    const frame = await page.evaluate(() => ({ site: lastFrame.site, call: lastFrame.call }));
    assert.equal(frame.site, "rasterfill/rasterfill.cpp:199");
    assert.match(frame.call, /^getch/);
    await page.waitForFunction(() => document.querySelector("#source .current")?.dataset.line === "199");
    const marked = await page.evaluate(() => [document.querySelector("#source .current"), document.querySelector("#calls li")]
      .map((element) => ({ waiting: element.classList.contains("waiting"), note: element.dataset.note })));
    assert.deepEqual(marked, [{ waiting: true, note: "waiting for a key" }, { waiting: true, note: "waiting for a key" }]);
    assert.match(await page.textContent("#status-text"), /^rasterfill is running, waiting for a key\./);

    // the key ends the wait, and the frames say so
    await page.keyboard.press("x");
    await page.waitForFunction(() => !lastFrame.waiting);
    await page.close();
  });
