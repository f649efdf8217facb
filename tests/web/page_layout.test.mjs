// The page's layout on common screens (a projector's among them), and its icon.
//
// Run: tests/web/run.sh page_layout (page_support.mjs says what it needs).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { kTestTimeoutMs, newPage, pageAddress, skip, startBrowser } from "./page_support.mjs";

let session;
before(async () => { if (!skip) session = await startBrowser(); });
after(() => session?.close());

// Common screens, and the whole factor the 640 x 480 box has on each with
// everything that must stay in view.
const kScreens = [
  { width: 1920, height: 1080, factor: 2 },
  { width: 1366, height: 768, factor: 1 },
  { width: 1280, height: 720, factor: 1 },
];

for (const { width, height, factor } of kScreens) {
  test(`at ${width} × ${height} the screen is ${factor} × 640 × 480 and the status, errors and key box are in view`,
    { skip, timeout: kTestTimeoutMs }, async () => {
      // a refused key script, for a status with errors under it
      const page = await newPage(session, { viewport: { width, height }, deviceScaleFactor: 1 });
      await page.goto(pageAddress(session, { program: "rasterfill", keys: "{Nope}" }));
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

// Runs in the page: keeps the site of every picture shown, in window.sites.
function followSites() {
  window.sites = [];
  window.addEventListener("rc-frame", ({ detail }) => sites.push(detail.site));
}

for (const { width, height, factor } of kScreens) {
  test(`at ${width} × ${height} the picture, the source's highlighted line, the calls and the gloss are in view at once`,
    { skip, timeout: kTestTimeoutMs }, async () => {
      // rasterfill held in its seed fill, whose screen has a gloss
      const page = await newPage(session, { viewport: { width, height }, deviceScaleFactor: 1 });
      await page.addInitScript(followSites);
      await page.goto(pageAddress(session, { program: "rasterfill", keys: "x", speed: 4 }));
      await page.waitForFunction(() => sites.some((site) => /rasterfill\.cpp:11[12]$/.test(site)));
      await page.click("#pause");
      await page.waitForFunction(() => document.querySelector("#source .current") && !document.getElementById("gloss").hidden
        && !document.getElementById("timeline").disabled);
      const inView = () => page.evaluate(() => Object.fromEntries(["#canvas", "#source .current", "#calls", "#gloss"]
        .map((selector) => [selector, document.querySelector(selector).getBoundingClientRect().toJSON()])));
      const boxes = await inView();
      assert.deepEqual([boxes["#canvas"].width, boxes["#canvas"].height], [640 * factor, 480 * factor]);
      for (const [selector, box] of Object.entries(boxes)) {
        assert.ok(box.top >= 0 && box.bottom <= height && box.left >= 0 && box.right <= width,
          `${selector} out of view: ${JSON.stringify(box)}`);
      }
      // the view beside the picture, not under it
      assert.ok(boxes["#source .current"].left >= boxes["#canvas"].right, "the source beside the picture");

      // the controls taken by the keyboard and the mouse scroll nothing
      for (const id of ["timeline", "back", "speed", "source-file", "pause"]) {
        await page.focus(`#${id}`);
        assert.equal(await page.evaluate(() => window.scrollY), 0, `focus on #${id} scrolled the page`);
      }
      await page.click("#timeline");
      assert.equal(await page.evaluate(() => window.scrollY), 0, "a click on the timeline scrolled the page");
      assert.deepEqual((await inView())["#canvas"], boxes["#canvas"]);
      await page.close();
    });
}

test("a text field keeps the focus and its selection when the page lays itself out again",
  { skip, timeout: kTestTimeoutMs }, async () => {
    const page = await newPage(session, { viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1 });
    await page.goto(pageAddress(session, { program: "clipstep" }));
    await page.waitForFunction(() => !document.getElementById("link-box").hidden);
    await page.click("#keys");
    await page.keyboard.type("abcd");
    await page.keyboard.press("Shift+ArrowLeft");
    // every width lays the page out again, the fields moved between the picture and the side
    for (const width of [1920, 800, 1280]) {
      await page.setViewportSize({ width, height: 768 });
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    }
    await page.keyboard.type("e");
    assert.equal(await page.evaluate(() => document.activeElement.id), "keys");
    assert.equal(await page.inputValue("#keys"), "abce", "the selected d typed over");
    await page.close();
  });

test("the page's icon is there, an image", { skip, timeout: kTestTimeoutMs }, async () => {
  const page = await newPage(session);
  await page.goto(pageAddress(session, {}));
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
