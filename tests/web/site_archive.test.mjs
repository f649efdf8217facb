// The site's archive, unpacked and served under a path of its own by a
// plain static server (site_archive.sh starts it): rasterfill's demo runs
// from it as the native program runs it, every file the page loads comes
// from the site's own folder, and the gallery shows every program's demo.
//
// Run: tests/web/site_archive.sh (RASTERCLASS_SITE_ADDRESS, the site's address).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  demoKeys, exitCodeOf, kTestTimeoutMs, nativeSnapshots, newPage, openPage, root, skip, startBrowser, waitForPictures,
} from "./page_support.mjs";

const address = process.env.RASTERCLASS_SITE_ADDRESS;
// The demo's waits pass this many times as fast; its pictures are those of program time.
const kFast = 16;

let session;
before(async () => { if (!skip) session = await startBrowser({ address }); });
after(() => session?.close());

// The programs' names, as programs.txt lists them.
function programNames() {
  return readFileSync(join(root, "programs.txt"), "utf8").split("\n")
    .filter((line) => line.trim() && !line.startsWith("#")).slice(1)
    .map((line) => line.split("|")[0].trim());
}

test("rasterfill's demo runs from the archive's site as the native program runs it, every file from the site",
  { skip, timeout: kTestTimeoutMs }, async () => {
    const keys = demoKeys("rasterfill");
    const expected = nativeSnapshots("rasterfill", keys);
    const page = await openPage(session, { program: "rasterfill", keys, speed: kFast }, expected);
    for (let count = 1; count <= expected.length; ++count) await waitForPictures(page, expected, count);
    assert.equal(await exitCodeOf(page), 0);
    // the page itself and every file it fetched: scripts, style, modules, favicon
    const loaded = await page.evaluate(() => [{ url: location.href, status: 200 },
      ...performance.getEntriesByType("resource").map((entry) => ({ url: entry.name, status: entry.responseStatus }))]);
    await page.close();
    assert.ok(loaded.some(({ url }) => url.endsWith("/rasterfill.wasm")), "the program's module was loaded");
    const outside = loaded.filter(({ url }) => !url.startsWith(address));
    assert.deepEqual(outside, [], "the page loads only what lies in the site's folder");
    assert.deepEqual(loaded.filter(({ status }) => status !== 200), [], "every file the page loads is there");
  });

test("the gallery shows every program's demo and links to its run", { skip, timeout: kTestTimeoutMs }, async () => {
  const page = await newPage(session);
  await page.goto(`${address}gallery/index.html`);
  await page.waitForFunction(() => [...document.images].every((image) => image.complete));
  const shown = await page.$$eval("img", (images) => images.map((image) => ({
    src: image.getAttribute("src"), width: image.naturalWidth, link: image.closest("a").getAttribute("href") })));
  assert.deepEqual(shown.map(({ src }) => src), programNames().map((name) => `${name}.gif`));
  for (const { src, width, link } of shown) {
    assert.ok(width > 0, `${src} is shown`);
    assert.equal(link, `../index.html?program=${src.replace(/\.gif$/, "")}`);
  }
  await page.close();
});
