// What the browser tests share: the built page served on a free loopback port, Debian's
// chromium driven by playwright-core, the two emulated phones, and taps on the app's elements
// where a finger would land (the app's read-only state hook tells where they are on the page).
//
// Nothing leaves the machine: the browser resolves no host but the loopback address, and every
// request to another address (a store page opened by the app) is answered here by a stub page.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '../..');
const site = process.env.BRISAMO_WEB_SITE || path.join(root, 'build-web/site');
const screenshots = process.env.BRISAMO_WEB_SHOTS || path.join(root, 'build-web/screenshots');

// A short and a tall phone, as the app's layout classes tell them apart (dp height 640 and 915).
const phones = {
  short: {
    viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    userAgent: 'Mozilla/5.0 (Linux; Android 13; Pixel 4a) AppleWebKit/537.36 (KHTML, like Gecko) ' +
      'Chrome/120.0.0.0 Mobile Safari/537.36',
    os: 'android',
  },
  tall: {
    viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true,
    userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 ' +
      '(KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1',
    os: 'ios',
  },
};

function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  return null;
}

// Starts web/serve.js on a free port; resolves to { url, stop }.
function serve() {
  if (!fs.existsSync(path.join(site, 'brisamo.wasm'))) {
    throw new Error(`${site} holds no built page: run scripts/web --build-only`);
  }
  const server = spawn(process.execPath, [path.join(root, 'web/serve.js'), site, '0'],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the page server did not start')), 10000);
    server.on('exit', (code) => reject(new Error(`the page server ended (${code})`)));
    server.stdout.on('data', (chunk) => {
      const m = /serving (http:\S+)/.exec(String(chunk));
      if (!m) return;
      clearTimeout(timer);
      resolve({ url: m[1], stop: () => server.kill() });
    });
  });
}

// Headless chromium draws WebGL with its software GPU (SwiftShader) but composites the page in
// software by default, reading every changed canvas back: on the tall phone's 2.8 million
// pixels that readback alone drops frames. A phone composites on its GPU, and so does this
// browser with the compositor on SwiftShader too. BRISAMO_CHROMIUM_ARGS adds flags (docs/web.md).
async function launch(extraArgs = []) {
  const executablePath = chromiumPath();
  if (!executablePath) throw new Error('no chromium on PATH');
  return chromium.launch({
    executablePath,
    args: ['--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
           '--disable-background-networking', '--disable-component-update',
           '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--enable-gpu-compositing',
           ...extraArgs,
           ...(process.env.BRISAMO_CHROMIUM_ARGS || '').split(' ').filter(Boolean)],
  });
}

// A new phone: its own context (a cold cache), the page loaded and the app's first frame shown.
async function openPhone(browser, url, name, options = {}) {
  const phone = phones[name];
  const context = await browser.newContext({
    viewport: phone.viewport, deviceScaleFactor: phone.deviceScaleFactor,
    isMobile: phone.isMobile, hasTouch: phone.hasTouch, userAgent: phone.userAgent,
    permissions: ['clipboard-read', 'clipboard-write'],
    serviceWorkers: options.serviceWorkers || 'block',
  });
  await context.route((u) => !u.href.startsWith(url), (route) =>
    route.fulfill({ contentType: 'text/html', body: '<title>store</title>stub' }));
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('pageerror: ' + e.message));
  await page.goto(url);
  // (Playwright runs page.evaluate as a user gesture, which lets the page play audio: a test
  // of the start screen looks at the page with selectors first.)
  if (options.waitForFrame !== false) await firstFrame(page);
  return { context, page, log, phone, name };
}

const firstFrame = (page) => page.waitForFunction(
  () => window.brisamoPage && window.brisamoPage.firstFrameMs !== null, null, { timeout: 15000 });

const state = (page) => page.evaluate(() => window.brisamo.state());

// Waits until `check(state)` holds; fails with the last state's room and kinds.
async function until(page, check, what, timeout = 5000) {
  const end = Date.now() + timeout;
  let s;
  while (Date.now() < end) {
    s = await state(page);
    if (s && check(s)) return s;
    await page.waitForTimeout(50);
  }
  const kinds = s ? s.elements.map((e) => e.kind).join(' ') : 'no state';
  throw new Error(`waited ${timeout} ms for ${what}; room ${s && s.room}: ${kinds}`);
}

const has = (s, kind) => s.elements.some((e) => e.kind === kind);
const element = (s, kind) => s.elements.find((e) => e.kind === kind);

// Room units to the page's CSS pixels.
function toPage(s, x, y) {
  return { x: s.fit.ox + x * s.fit.scale, y: s.fit.oy + y * s.fit.scale };
}

// A finger's tap at page position (x, y): down, held for a tenth of a second as a child's
// finger is, and up. (Playwright's own tap lifts the finger at once, inside one frame, which
// no finger does: the song player reads a press and its release in one frame as no press.)
async function fingerTap(page, x, y) {
  const cdp = await page.context().newCDPSession(page);
  const point = [{ x, y, radiusX: 4, radiusY: 4, force: 1, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
  await page.waitForTimeout(100);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// A finger held at page position (x, y) for `ms` milliseconds, then lifted.
async function fingerHold(page, x, y, ms) {
  const cdp = await page.context().newCDPSession(page);
  const point = [{ x, y, radiusX: 4, radiusY: 4, force: 1, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
  await page.waitForTimeout(ms);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// The parental gate's numbers stand here (room units, outreach/gate.hpp: gate_choice_spots, each
// card 130 x 90): a grown-up holds the right one, the gate's field `right`, for its two seconds.
const gateChoices = [[55, 272], [205, 272], [355, 272], [55, 382], [205, 382], [355, 382]];
async function passGate(page) {
  const s = await until(page, (st) => has(st, 'ujian'), 'the parental gate');
  const [x, y] = gateChoices[+element(s, 'ujian').fields.right];
  const p = toPage(s, x + 65, y + 45);
  await fingerHold(page, p.x, p.y, 2400);
}

// A tap at room position (x, y).
async function tapRoom(page, x, y) {
  const p = toPage(await state(page), x, y);
  await fingerTap(page, p.x, p.y);
}

// A tap on the middle of an element's press box.
async function tap(page, kind) {
  const s = await state(page);
  const e = element(s, kind);
  if (!e || !e.box) throw new Error(`no ${kind} to tap in room ${s.room}`);
  const p = toPage(s, (e.box[0] + e.box[2]) / 2, (e.box[1] + e.box[3]) / 2);
  await fingerTap(page, p.x, p.y);
}

// Closes the ads stand-in's interstitial, as a parent would: waits for its close control
// (a few seconds) and taps it. Does nothing when none shows.
async function closeInterstitial(page) {
  let s = await state(page);
  if (!s.interstitial) return;
  s = await until(page, (st) => !st.interstitial || st.close, 'the close control', 10000);
  if (!s.interstitial) return;
  await fingerTap(page, (s.close[0] + s.close[2]) / 2, (s.close[1] + s.close[3]) / 2);
  await until(page, (st) => !st.interstitial, 'the interstitial closed');
}

async function shot(page, name) {
  fs.mkdirSync(screenshots, { recursive: true });
  const file = path.join(screenshots, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

module.exports = {
  phones, chromiumPath, serve, launch, openPhone, firstFrame, state, until, has, element, toPage, tapRoom,
  tap, fingerTap, fingerHold, passGate, closeInterstitial, shot, site,
};
