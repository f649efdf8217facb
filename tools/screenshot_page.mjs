// Takes the README's picture of the page's teaching view: rasterfill held
// in its 4-connected seed fill, a few calls stepped, the source panel beside
// the picture with the routines the fill stands in and the depth strip, and
// where the fill's first pixel came from, clicked. Runs the built site (./lab web build) in Debian's chromium
// through the browser tests' playwright-core (tests/web: npm ci there).
//
//   node tools/screenshot_page.mjs [OUTPUT.png]   (default docs/teaching-view.png)
//
// Environment: CHROMIUM (else /usr/bin/chromium), RASTERCLASS_SITE (else build-web/site).
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";
import { serveSite } from "../tests/web/serve_site.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const { chromium } = createRequire(join(root, "tests/web/package.json"))("playwright-core");
const site = process.env.RASTERCLASS_SITE ?? join(root, "build-web/site");
const output = resolve(process.argv[2] ?? join(root, "docs/teaching-view.png"));

// A projector's screen: the picture at twice its size, the teaching view beside it.
const kViewport = { width: 1920, height: 1080 };
const kStepsShown = 5;  // calls stepped after the hold, so the calls list is full of the fill's
const kFillMs = 1500;  // real time the fill runs before the hold
const kSeed = { x: 420, y: 150 };  // the 4-connected fill's seed, the first pixel it paints

const { server, address } = await serveSite(site);

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  args: ["--disable-gpu", "--disable-background-networking", "--no-first-run"] });
try {
  const page = await browser.newPage({ viewport: kViewport, deviceScaleFactor: 1 });
  await page.addInitScript(() => {
    window.sites = [];
    window.addEventListener("rc-frame", ({ detail }) => sites.push(detail.site));
  });
  const query = new URLSearchParams({ program: "rasterfill", keys: "x", speed: 2 });
  await page.goto(`${address}index.html?${query}`);
  // well into the seed fill, so that its serpentine shows
  await page.waitForFunction(() => sites.some((site) => /rasterfill\.cpp:11[12]$/.test(site)), null,
    { timeout: 60_000 });
  await page.waitForTimeout(kFillMs);
  await page.click("#pause");
  for (let i = 0; i < kStepsShown; ++i) {
    await page.waitForFunction(() => !document.querySelector("#step-call").disabled);
    const call = await page.textContent("#calls li");
    await page.click("#step-call");
    await page.waitForFunction((c) => document.querySelector("#calls li")?.textContent !== c, call);
  }
  // the middle of the seed's pixel on the canvas, scaled by a whole factor
  const box = await page.locator("#canvas").boundingBox();
  const [width, height] = await page.evaluate(() => [canvas.width, canvas.height]);
  await page.mouse.click(box.x + ((kSeed.x + 0.5) * box.width) / width, box.y + ((kSeed.y + 0.5) * box.height) / height);
  await page.waitForFunction(() => document.getElementById("pixel-origin").dataset.call);
  await page.mouse.move(0, 0);
  // the whole page as a student sees it: the list, the picture, the panel beside it
  await page.screenshot({ path: output });
  console.log(`screenshot_page: ${output}`);
} finally {
  await browser.close();
  server.close();
}
