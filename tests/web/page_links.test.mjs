// The page's links that repeat a run: a seed that gives the native
// program's random pictures, copy link, and the seeds the page does not take.
//
// Run: tests/web/run.sh page_links (page_support.mjs says what it needs).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import {
  exitCodeOf, kTestTimeoutMs, nativeSnapshots, openPage, skip, startBrowser, waitForPictures,
} from "./page_support.mjs";

let session;
before(async () => { if (!skip) session = await startBrowser(); });
after(() => session?.close());

// clipstep's fifteen random segments, a key each: the keys end the run
const kClipstepKeys = "x".repeat(15);

// The least and the largest seed --seed takes (an unsigned 64-bit number).
for (const seed of ["0", "18446744073709551615"]) {
  test(`a link with seed=${seed} shows clipstep's pictures of --seed ${seed}, the last one included`,
    { skip, timeout: kTestTimeoutMs }, async () => {
      const expected = nativeSnapshots("clipstep", kClipstepKeys, ["--seed", seed]);
      const other = nativeSnapshots("clipstep", kClipstepKeys, ["--seed", "1"]);
      assert.notDeepEqual(expected.map((p) => p.indices), other.map((p) => p.indices), "the seed decides the pictures");

      const page = await openPage(session, { program: "clipstep", keys: kClipstepKeys, seed, speed: 16 }, expected);
      await waitForPictures(page, expected, expected.length);
      assert.equal(await exitCodeOf(page), 0);
      assert.equal(await page.inputValue("#seed"), seed, "the seed box shows the run's seed");
      assert.equal(new URL(await page.getAttribute("#link", "href")).searchParams.get("seed"), seed);
      await page.close();
    });
}

// Seeds a link may give that --seed would not take, or would not read as
// written: the run takes a fresh seed, and the notice says so.
const kBadSeeds = ["18446744073709551616", "-1", "007", "0x10", "1e3", "4.5", "abc"];

for (const seed of kBadSeeds) {
  test(`a link with seed=${seed} runs with a fresh seed and says so`, { skip, timeout: kTestTimeoutMs }, async () => {
    const page = await openPage(session, { program: "clipstep", keys: "x", seed }, []);
    // a seed given to the program that it refused would end the run before its first picture
    await page.waitForFunction(() => rcWatch.frames > 0 || rcWatch.exitCode !== undefined);
    assert.equal(await page.evaluate(() => rcWatch.exitCode), undefined, "the run goes on");
    assert.equal(await page.isVisible("#notice"), true);
    assert.equal(await page.textContent("#notice"),
      `The seed "${seed}" is not a whole number from 0 to 18446744073709551615, so the program takes a fresh one.`);
    assert.equal(await page.inputValue("#seed"), "");
    assert.equal(new URL(await page.getAttribute("#link", "href")).searchParams.has("seed"), false);
    await page.close();
  });
}

// Runs in the page before its script: takes the clipboard away, as a
// browser does for a page served over plain http from another host.
function withoutClipboard() {
  Object.defineProperty(Navigator.prototype, "clipboard", { get: () => undefined });
}

// Runs in the page: keeps every text the copy link button takes, in window.copyLinkSaid.
function followCopyLink() {
  window.copyLinkSaid = [];
  const button = document.getElementById("copy-link");
  new MutationObserver(() => copyLinkSaid.push(button.textContent)).observe(button, { childList: true });
}

// Where copy link leaves the link: the clipboard, or, without one, the
// field it selects for the user; and what the button said meanwhile.
const kCopies = [
  { where: "the clipboard", before: undefined, said: ["Link copied"],
    async read(page) {
      assert.equal(await page.isHidden("#copy-link-offer"), true);
      return page.evaluate(() => navigator.clipboard.readText());
    } },
  { where: "a field selected to copy from, without a clipboard", before: [withoutClipboard], said: [],
    async read(page) {
      assert.equal(await page.isVisible("#copy-link-offer"), true);
      const field = await page.evaluate(() => {
        const { id, value, selectionStart, selectionEnd } = document.activeElement;
        return { id, value, selected: value.slice(selectionStart, selectionEnd) };
      });
      assert.equal(field.id, "copy-link-text", "the field has the focus");
      assert.equal(field.selected, field.value, "the whole link selected");
      return field.value;
    } },
];

for (const { where, before, said, read } of kCopies) {
  test(`copy link writes the run's program, keys, speed now, seed, teaching setting and history's cap to ${where}`,
    { skip, timeout: kTestTimeoutMs }, async () => {
      const page = await openPage(session, { program: "clipstep", keys: "x{Enter}", teaching: 0, "history-mb": 2 }, [],
        before);
      await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
      await page.waitForFunction(() => rcWatch.frames > 0);

      // a seed typed into the box is the next start's
      await page.fill("#seed", "12x");
      assert.equal(await page.getAttribute("#seed", "aria-invalid"), "true");
      await page.fill("#seed", "4242");
      assert.equal(await page.getAttribute("#seed", "aria-invalid"), "false");
      await page.evaluate(() => { rcWatch.frames = 0; });
      await page.click("#restart");
      await page.waitForFunction(() => rcWatch.frames > 0);
      // the speed changed while it runs, twice a step up from 1×
      await page.focus("#speed");
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("ArrowRight");

      await page.evaluate(followCopyLink);
      await page.click("#copy-link");
      const copied = new URL(await read(page));
      assert.deepEqual(await page.evaluate(() => copyLinkSaid.slice(0, 1)), said);

      const address = new URL(page.url());
      assert.equal(copied.origin + copied.pathname, address.origin + address.pathname, "a link to this page");
      assert.deepEqual(Object.fromEntries(copied.searchParams),
        { program: "clipstep", keys: "x{Enter}", speed: "4", seed: "4242", teaching: "0", "history-mb": "2" });
      assert.equal(page.url(), copied.href, "the address bar holds the same link");
      await page.close();
    });
}
