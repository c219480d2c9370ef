// Times the browser edition's start in headless Chromium: from navigation to the page's title reading
// "torvane: ready" (the intro on the canvas), over several fresh loads of each edition; prints
// min/median/max in milliseconds. Usage (pages served, e.g. by `make web-serve`):
//   NODE_PATH=build/web-test/node_modules node bench/web_startup.js http://127.0.0.1:8080 [RUNS]
const { chromium } = require("playwright-core");

(async () => {
  const base = process.argv[2];
  const runs = Number(process.argv[3] || 5);
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "chromium",
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-gpu", "--disable-quic",
           "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  for (const edition of ["pro", "designer"]) {
    const times = [];
    for (let i = 0; i < runs; ++i) {
      const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true });
      const page = await context.newPage();
      const t0 = Date.now();
      await page.goto(`${base}/torvane-${edition}.html`);
      await page.waitForFunction(() => document.title === "torvane: ready", null, { timeout: 120000 });
      times.push(Date.now() - t0);
      await context.close();
    }
    times.sort((a, b) => a - b);
    console.log(`${edition}: start to the intro ${times[0]} / ${times[times.length >> 1]} / ${times[times.length - 1]} ms` +
                ` (min / median / max of ${runs})`);
  }
  await browser.close();
})();
