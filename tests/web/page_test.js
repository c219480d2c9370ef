// Plays each edition's page in headless Chromium as a phone player would: a Challenge round swiped with
// touches through the page's real event path, the records kept across a reload, the page drawn in
// portrait and landscape. Exits non-zero with the reason on the first thing that is wrong.
// With NATIVE (the desktop build's torvane), a round whose input goes straight to the page's game must
// give the very reports the desktop driver prints for the same script: one game, two builds.
// With BOARD (a leaderboard server that lets in BASE_URL's origin), pages play online: one named by its
// address (?server=...&player=...), one whose server and name a touch player types on the settings screen
// through the phone's keyboard; their rounds reach the server's board; a page of another origin stays
// offline.
// Environment: CHROMIUM (the browser), SHOTS (optional: a folder
// for the screenshots the README shows), NATIVE (optional), BOARD (optional). Usage: node page_test.js BASE_URL
const { chromium } = require("playwright-core");
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const base = process.argv[2];
const shots = process.env.SHOTS || "";
const native = process.env.NATIVE || "";
const board = process.env.BOARD || "";
const portrait = { width: 390, height: 844 };
const landscape = { width: 844, height: 390 };

function check(ok, what) {
  if (!ok) throw new Error(what);
}

// A round of the Challenge: Play, the lead-in, three circular swipes about the spinner, then the rest of
// the 30 seconds and a little more so the game-over screen is in.
function roundScript(centre) {
  const [x, y] = centre.map((v) => Math.round(v));
  return [
    "click Play",
    "seconds 0.7",
    `circle ${x} ${y} 120 0 360 12`,
    `circle ${x} ${y} 120 0 360 12`,
    `circle ${x} ${y} 120 0 360 12`,
    "seconds 2",
    "report",
    "seconds 29",
    "report",
  ].join("\n");
}

async function waitReady(page) {
  await page.waitForFunction(() => document.title === "torvane: ready", null, { timeout: 90000 });
}

// The number of distinct colours in a screenshot, counted in the page (a blank canvas has one or two).
async function colours(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 16) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  }, png.toString("base64"));
}

async function shot(page, name) {
  const png = await page.screenshot();
  const n = await colours(page, png);
  check(n > 50, `${name}: the page looks blank (${n} colours)`);
  if (shots) fs.writeFileSync(path.join(shots, `${name}.png`), png);
  return n;
}

async function playEdition(browser, edition) {
  const started = Date.now();
  const { context, page, errors } = await phonePage(browser, `${base}/torvane-${edition}.html`);
  const readyMs = Date.now() - started;

  const intro = await page.evaluate(() => window.torvane.report());
  check(intro.MyGameManager.myGameStatus === "Intro", `${edition}: the page starts on ${intro.MyGameManager.myGameStatus}`);
  const centre = intro.swipeCentre || [portrait.width / 2, portrait.height / 2];
  await shot(page, `web-${edition}-intro`);

  const reports = await page.evaluate((s) => window.torvane.run(s), roundScript(centre));
  check(reports.length === 2, `${edition}: the script gave ${reports.length} reports, expected 2`);
  const [during, after] = reports.map((r) => r.MyGameManager);
  check(during.myGameStatus === "Playing", `${edition}: status ${during.myGameStatus} during the round`);
  check(during.myScore > 0, `${edition}: the swipes scored nothing (score ${during.myScore})`);
  check(after.myGameStatus === "GameOver", `${edition}: status ${after.myGameStatus} after 30 seconds`);
  check(after.myScore >= during.myScore, `${edition}: the score fell from ${during.myScore} to ${after.myScore}`);
  check(after.myBestScore === after.myScore, `${edition}: best score ${after.myBestScore}, round ${after.myScore}`);
  if (edition === "pro") {
    check(after.myDiamondsCollected >= Math.floor(after.myScore / 25) && after.myDiamondsCollected > 0,
          `pro: ${after.myDiamondsCollected} diamonds for a score of ${after.myScore}`);
  }
  // The page draws again once the script has run.
  await page.waitForTimeout(1500);
  await shot(page, `web-${edition}-game-over`);

  // IndexedDB keeps the records: a reload starts with the same best score.
  await page.reload();
  await waitReady(page);
  const reloaded = (await page.evaluate(() => window.torvane.report())).MyGameManager;
  check(reloaded.myBestScore === after.myBestScore,
        `${edition}: best score ${reloaded.myBestScore} after a reload, ${after.myBestScore} before`);
  check(reloaded.myGamesPlayed === after.myGamesPlayed,
        `${edition}: ${reloaded.myGamesPlayed} rounds played after a reload, ${after.myGamesPlayed} before`);

  // Landscape: the canvas follows the viewport and the game its size.
  await page.setViewportSize(landscape);
  await page.waitForTimeout(1500);
  const turned = await page.evaluate(() => window.torvane.report());
  check(turned.MyGameManager.myGameStatus === "Intro", `${edition}: status ${turned.MyGameManager.myGameStatus} in landscape`);
  await shot(page, `web-${edition}-landscape`);

  check(errors.length === 0, `${edition}: the page raised ${errors.join("; ")}`);
  await context.close();
  console.log(`ok: web ${edition}: ready in ${readyMs} ms, round scored ${after.myScore}` +
              (edition === "pro" ? ` with ${after.myDiamondsCollected} diamonds` : "") + ", kept across a reload");
}

// The report without what depends on how long the page ran in real time before the script (the frame
// counter, the clock and the colour that cycles with it), nor the local leaderboard's wall-clock dates and
// the platform's login name it shows.
function comparable(report) {
  const r = JSON.parse(JSON.stringify(report));
  delete r.frame;
  delete r.time;
  if (r.MyCube) delete r.MyCube.pingPongColor;
  if (r.leaderboard) {
    delete r.leaderboard.name;
    for (const m of r.leaderboard.mine || []) delete m.date;
  }
  return r;
}

// Where the layout puts things on the screen (pixels, projected through the camera) the two compilers
// may round the last digit differently; a thousandth of a pixel is the same place.
const placesOnScreen = /^\.(rects|spinner|swipeCentre)(\.|$)/;

// The first path where two values differ, or "" when they are the same.
function firstDifference(a, b, at = "") {
  if (typeof a === "number" && typeof b === "number" && placesOnScreen.test(at))
    return Math.abs(a - b) <= 1e-3 ? "" : `${at}: ${a} vs ${b}`;
  if (typeof a !== typeof b || Array.isArray(a) !== Array.isArray(b) || (a === null) !== (b === null))
    return `${at}: ${JSON.stringify(a)} vs ${JSON.stringify(b)}`;
  if (a && typeof a === "object") {
    for (const k of new Set([...Object.keys(a), ...Object.keys(b)])) {
      const d = firstDifference(a[k], b[k], `${at}.${k}`);
      if (d) return d;
    }
    return "";
  }
  return a === b ? "" : `${at}: ${JSON.stringify(a)} vs ${JSON.stringify(b)}`;
}

// The settings screen's window switches in the page: FULL SCREEN asks the browser (the tap is the
// player's gesture it needs) and shows the browser's own way out; FRAME CAP holds the page's frames to
// its rate; VSYNC is not offered, as the browser always draws on the display's refresh.
async function windowSwitchesInThePage(browser) {
  const { context, page, errors } = await phonePage(browser, `${base}/torvane-pro.html`);
  const [shown] = await page.evaluate(() => window.torvane.run("click Settings\nseconds 1\nreport"));
  check(shown.rects.FullScreen && shown.rects.FrameCap && shown.rects.UIScaleUp, "switches: a window switch is missing");
  check(!shown.rects.VSync, "switches: the page offers VSYNC, which a browser does not let it choose");
  const fullscreen = (r) => r.settings && r.settings["Window Fullscreen"];

  const [x, y] = centreOf(shown.rects.FullScreen, portrait);
  await page.touchscreen.tap(x, y);
  await page.waitForFunction(() => !!document.fullscreenElement, null, { timeout: 10000 })
    .catch(() => { throw new Error("switches: FULL SCREEN did not take the page full screen"); });
  await until(page, (r) => fullscreen(r) === true, "switches: full screen, but the switch does not say ON", 5000);
  await page.evaluate(() => document.exitFullscreen());
  await until(page, (r) => fullscreen(r) === false, "switches: the browser left full screen, the switch still says ON", 5000);

  // FRAME CAP at 30: the page draws no more than 30 frames a second (a little over for the clock's edges).
  let r = await page.evaluate(() => window.torvane.report());
  for (let i = 0; i < 5 && r.settings["Frame Cap"] !== 30; ++i)
    [r] = await page.evaluate(() => window.torvane.run("click FrameCap\nframes 1\nreport"));
  check(r.settings["Frame Cap"] === 30, `switches: FRAME CAP never reached 30 (${r.settings["Frame Cap"]})`);
  const a = await page.evaluate(() => [window.torvane.report().frame, performance.now()]);
  await page.waitForTimeout(2000);
  const b = await page.evaluate(() => [window.torvane.report().frame, performance.now()]);
  const fps = ((b[0] - a[0]) * 1000) / (b[1] - a[1]);
  check(fps > 0 && fps <= 33, `switches: ${fps.toFixed(1)} frames a second with FRAME CAP 30`);
  check(errors.length === 0, `switches: the page raised ${errors.join("; ")}`);
  await context.close();
  console.log(`ok: web switches: FULL SCREEN asks the browser and follows it, FRAME CAP 30 gave ${fps.toFixed(1)} frames a second, no VSYNC`);
}

// A fresh page's round with the script's input given straight to the game, beside the desktop driver's
// run of the same script on a fresh data folder.
async function sameAsNative(browser, edition) {
  const context = await browser.newContext({ viewport: portrait, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  await page.goto(`${base}/torvane-${edition}.html`);
  await waitReady(page);
  const centre = [portrait.width / 2, portrait.height / 2];
  const script = roundScript(centre);
  const inPage = await page.evaluate((s) => window.torvane.run(s, { direct: true }), script);
  await context.close();

  const data = fs.mkdtempSync(path.join(os.tmpdir(), "torvane-native-"));
  let out;
  try {
    out = execFileSync(native, ["sim", "--edition", edition, "--size", `${portrait.width}x${portrait.height}`,
                                "--data-dir", data],
                       { input: "seconds 1\n" + script + "\n", stdio: ["pipe", "pipe", "ignore"] }).toString();
  } finally {
    fs.rmSync(data, { recursive: true, force: true });
  }
  const onDesktop = out.split("\n").filter((l) => l.startsWith("{")).map((l) => JSON.parse(l));
  check(inPage.length === onDesktop.length, `${edition}: ${inPage.length} reports in the page, ${onDesktop.length} on the desktop`);
  for (let i = 0; i < inPage.length; ++i) {
    const d = firstDifference(comparable(inPage[i]), comparable(onDesktop[i]));
    check(!d, `${edition}: report ${i + 1} differs between the page and the desktop build at ${d}`);
  }
  const last = inPage[inPage.length - 1].MyGameManager;
  console.log(`ok: web ${edition}: the same round as the desktop build, report for report (score ${last.myScore})`);
}

// --- the leaderboard server ------------------------------------------------------------------------

// The server's own answer to GET PATH.
function serverGet(pathname) {
  return JSON.parse(execFileSync("curl", ["-sf", board + pathname]).toString());
}

// The answer's status line and headers (lower case) to a request with these curl arguments.
function serverHeaders(args) {
  return execFileSync("curl", ["-s", "-o", "/dev/null", "-D", "-", ...args]).toString().replace(/\r/g, "").toLowerCase();
}

// Polls the page's report until `ok(report)`; fails with `what` and the last board seen.
async function until(page, ok, what, ms = 30000) {
  const end = Date.now() + ms;
  let r = null;
  while (Date.now() < end) {
    r = await page.evaluate(() => window.torvane.report());
    if (ok(r)) return r;
    await page.waitForTimeout(200);
  }
  throw new Error(`${what} (the page's board: ${JSON.stringify(r && r.leaderboard)})`);
}

// A fresh page at `url` in a phone's portrait viewport, ready, with the errors it raises collected.
async function phonePage(browser, url) {
  const context = await browser.newContext({ viewport: portrait, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(url);
  await waitReady(page);
  return { context, page, errors };
}

// A Challenge round through the page's touch path; its game-over report.
async function playRound(page, what) {
  const intro = await page.evaluate(() => window.torvane.report());
  const reports = await page.evaluate((s) => window.torvane.run(s), roundScript(intro.swipeCentre));
  const after = reports[reports.length - 1].MyGameManager;
  check(after.myGameStatus === "GameOver" && after.myScore > 0, `${what}: the round ended ${after.myGameStatus} with ${after.myScore}`);
  return after;
}

// The board as the page shows it and as the server answers: `name` with `score`.
async function onTheBoard(page, boardId, name, score, what) {
  await until(page, (r) => r.leaderboard && r.leaderboard.online && r.leaderboard.top.some((e) => e.name === name && e.score === score),
              `${what}: the page's board never showed ${name} with ${score}`);
  const top = serverGet(`/v1/boards/${boardId}/top?n=100`).top;
  check(top.some((e) => e.name === name && e.score === score), `${what}: the server's board is ${JSON.stringify(top)}`);
}

// The page named by its address: ?server=...&player=Web signs in, the round goes to the board.
async function boardFromAddress(browser) {
  const { context, page, errors } =
    await phonePage(browser, `${base}/torvane-pro.html?server=${encodeURIComponent(board)}&player=Web`);
  await until(page, (r) => r.leaderboard && r.leaderboard.online && r.leaderboard.name === "Web",
              "pro online: the page never signed in to the server as Web");
  const after = await playRound(page, "pro online");
  await onTheBoard(page, "torvane.pro.spins", "Web", after.myScore, "pro online");

  // Back on the intro after a reload, signed in with the token the server gave; the settings screen has
  // the server's row in the page too, upright and turned.
  await page.reload();
  await waitReady(page);
  await until(page, (r) => r.leaderboard && r.leaderboard.online && r.leaderboard.name === "Web",
              "pro online: after a reload the page is not signed in as Web");
  for (const [size, name] of [[portrait, "web-pro-settings"], [landscape, "web-pro-settings-landscape"]]) {
    await page.setViewportSize(size);
    await page.waitForTimeout(800);
    const [shown] = await page.evaluate(() => window.torvane.run("click Settings\nseconds 1\nreport"));
    check(shown.rects && shown.rects.Server, `${name}: no LEADERBOARD SERVER row on the settings screen`);
    await page.waitForTimeout(800);
    await shot(page, name);
    await page.evaluate(() => window.torvane.run("click SettingsClose\nseconds 1"));
  }
  check(errors.length === 0, `pro online: the page raised ${errors.join("; ")}`);
  await context.close();
  console.log(`ok: web pro online: ?server=...&player=Web signed in, the round (${after.myScore}) is on the page's and the server's board`);
}

// Types `text` as a phone's keyboard does: into the focused input, not as key presses.
async function phoneTypes(page, text) {
  check(await page.evaluate(() => document.activeElement && document.activeElement.id === "torvane-text"),
        "typing: the page's text input is not focused, so a phone shows no keyboard");
  await page.keyboard.insertText(text);
  await page.waitForTimeout(300);
}

// The rect's centre in the page's CSS pixels (the report's rects are bottom-left, at a ratio of 1).
function centreOf(rect, size) {
  const [x, y, w, h] = rect;
  return [x + w / 2, size.height - (y + h / 2)];
}

// A touch player chooses the server on the settings screen and types a name with the phone's keyboard;
// the page keeps the server in its store across a reload.
async function boardTypedOnPhone(browser) {
  const { context, page, errors } = await phonePage(browser, `${base}/torvane-designer.html`);
  const [settings] = await page.evaluate(() => window.torvane.run("click Settings\nseconds 1\nreport"));
  check(settings.rects.Server, "typing: no LEADERBOARD SERVER row");
  let [x, y] = centreOf(settings.rects.Server, portrait);
  await page.touchscreen.tap(x, y);
  const asked = await until(page, (r) => r.rects.NameEntryTitle, "typing: the server's panel did not open", 5000);
  // A touch on the panel (the browser opens the keyboard only for a focus within a touch) focuses the
  // input again after it lost the focus.
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  [x, y] = centreOf(asked.rects.NameEntryTitle, portrait);
  await page.touchscreen.tap(x, y);
  await phoneTypes(page, board);
  await page.keyboard.press("Enter");
  const named = await until(page, (r) => r.rects.NameEntryTitle && r.rects.NameEntryLater, "typing: no name panel after the server", 10000);
  await phoneTypes(page, "Phonex");
  // The keyboard's erase key: the input loses a character (a phone sends no key for it).
  await page.evaluate(() => {
    const f = document.getElementById("torvane-text");
    f.value = f.value.slice(0, -1);
    f.dispatchEvent(new InputEvent("input", { inputType: "deleteContentBackward", bubbles: true }));
  });
  await page.waitForTimeout(500);
  await shot(page, "web-designer-name");
  await page.keyboard.press("Enter");
  await until(page, (r) => !r.rects.NameEntryTitle && r.leaderboard && r.leaderboard.online && r.leaderboard.name === "Phone",
              "typing: the page did not sign in as Phone");
  check(await page.evaluate(() => document.activeElement === null || document.activeElement.id !== "torvane-text"),
        "typing: the text input keeps the focus (and the keyboard) after the panel closed");
  check(named, "typing: no name panel");
  await page.evaluate(() => window.torvane.run("click SettingsClose\nseconds 1"));
  const after = await playRound(page, "designer typed");
  await onTheBoard(page, "torvane.designer.spins", "Phone", after.myScore, "designer typed");

  // The server chosen on the settings screen serves after a reload, with its token.
  await page.reload();
  await waitReady(page);
  await until(page, (r) => r.leaderboard && r.leaderboard.online && r.leaderboard.name === "Phone",
              "typing: after a reload the page is not on the chosen server");
  check(errors.length === 0, `designer typed: the page raised ${errors.join("; ")}`);
  await context.close();
  console.log(`ok: web designer online: server and name typed with the phone's keyboard, the round (${after.myScore}) on the board, kept across a reload`);
}

// A page of an origin the server does not let in gets no board; the preflights say why.
async function otherOrigin(browser) {
  const other = base.replace("//127.0.0.1:", "//localhost:");
  const { context, page } = await phonePage(browser, `${other}/torvane-pro.html?server=${encodeURIComponent(board)}&player=Stranger`);
  const r = await until(page, (r) => r.MyCommon && r.MyCommon.signedIn && r.leaderboard, "other origin: the page never signed in");
  check(!r.leaderboard.online, "other origin: the page's board is online");
  await context.close();
  const preflight = ["-X", "OPTIONS", "-H", "Access-Control-Request-Method: POST",
                     "-H", "Access-Control-Request-Headers: authorization, content-type"];
  const allowed = serverHeaders([...preflight, "-H", `Origin: ${base}`, `${board}/v1/players`]);
  check(/^http\/1\.1 204/.test(allowed) && allowed.includes(`access-control-allow-origin: ${base}\n`) &&
        /access-control-allow-headers: .*authorization/.test(allowed), `the page's preflight got ${allowed}`);
  const refused = serverHeaders([...preflight, "-H", `Origin: ${other}`, `${board}/v1/players`]);
  check(!refused.includes("access-control-allow-origin"), `another origin's preflight got ${refused}`);
  const names = serverGet("/v1/boards/torvane.pro.spins/top?n=100").top.map((e) => e.name);
  check(!names.includes("Stranger"), "other origin: its player is on the board");
  console.log("ok: web: a page of another origin stays offline; the page's preflight is answered, the other's is not");
}

(async () => {
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-gpu", "--disable-quic",
                "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM, args });
  try {
    for (const edition of ["pro", "designer"]) {
      await playEdition(browser, edition);
      if (native) await sameAsNative(browser, edition);
    }
    await windowSwitchesInThePage(browser);
    if (board) {
      await boardFromAddress(browser);
      await boardTypedOnPhone(browser);
      await otherOrigin(browser);
    }
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error("FAIL: web: " + e.message);
  process.exit(1);
});
