// What the browser tests share: the built page served on a free loopback port (with a proxy in
// front that counts requests and can play a lost or a hanging network), Debian's chromium
// driven by playwright-core, the two emulated phones (with safe-area insets where a test asks),
// taps on the app's elements where a finger would land (the app's read-only state hook tells
// where they are on the page), the browser's own back navigation, and the page's
// Content-Security-Policy violations.
//
// Nothing leaves the machine: the browser resolves no host but the loopback address, and every
// request to another address (a store page opened by the app) is answered here by a stub page.
//
// The page's state is read without a user activation: Playwright's page.evaluate counts as a
// user gesture, which would hide every rule a browser keeps for pages the user has not touched
// (the back button skipping history entries, pop-ups, audio).
'use strict';

const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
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

// Starts web/serve.js on a free port for `dir` (the built page by default); resolves to
// { url, stop }.
function serve(dir = site) {
  if (!fs.existsSync(path.join(dir, 'brisamo.wasm'))) {
    throw new Error(`${dir} holds no built page: run scripts/web --build-only`);
  }
  const server = spawn(process.execPath, [path.join(root, 'web/serve.js'), dir, '0'],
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

// A request's path without its query (the page asks for each file with its version, ?v=).
const pathOf = (url) => url.split('?')[0];

// A proxy on a free port in front of a server, as a phone's network: it counts every request it
// passes ("GET /brisamo.wasm", without the query; `addresses` has them whole) and the bytes of
// the answers, and `network` sets what it does:
// 'up' passes requests on, 'down' refuses connections (no network), 'hang' takes requests and
// never answers (a network that says it is there but carries nothing). `hold(test)` keeps every
// request whose path passes `test` waiting until a later hold lets it go (hold(() => false)
// lets everything go). `to(url)` points it at another server.
function proxy(target) {
  const requests = [];
  const sockets = new Set();
  let network = 'up';
  let held = () => false;
  let waiting = [];
  let bytes = 0;
  const addresses = [];  // every request's address with its query
  const pass = (req, res) => {
    requests.push(`${req.method} ${pathOf(req.url)}`);
    addresses.push(req.url);
    const upstream = http.request(new URL(req.url, target),
      { method: req.method, headers: req.headers }, (answer) => {
        res.writeHead(answer.statusCode, answer.headers);
        answer.on('data', (chunk) => { bytes += chunk.length; });
        answer.pipe(res);
      });
    upstream.on('error', () => res.destroy());
    upstream.end();
  };
  const server = http.createServer((req, res) => {
    if (network === 'hang') return;  // taken, never answered
    if (held(pathOf(req.url))) waiting.push([req, res]);
    else pass(req, res);
  });
  server.on('connection', (socket) => {
    if (network === 'down') return socket.destroy();
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    addresses,
    // How often each path was asked for since `from` (an index into requests).
    counts(from = 0) {
      const out = {};
      for (const r of requests.slice(from)) out[r.split(' ')[1]] = (out[r.split(' ')[1]] || 0) + 1;
      return out;
    },
    // A lost network also breaks the connections the browser keeps open.
    set network(mode) {
      network = mode;
      if (mode === 'down') for (const socket of sockets) socket.destroy();
    },
    to(url) { target = url; },
    hold(test) {
      held = test;
      const now = waiting;
      waiting = [];
      for (const [req, res] of now) (held(pathOf(req.url)) ? waiting.push([req, res]) : pass(req, res));
    },
    get bytes() { return bytes; },  // of every answer passed on so far
    stop() {
      for (const socket of sockets) socket.destroy();
      server.close();
    },
  })));
}

// A proxy as a phone's slow link (for the first-visit figures, tests/web/firstvisit.js): the
// answers' bytes leave at `kbps` kilobits a second in all, the link shared evenly by the
// answers under way (4 KiB each in turn, as TCP flows share a link); each request waits one
// round trip `rttMs` before it goes on, and the first on a new connection one more (its
// handshake). { url, bytes, stop }.
function throttle(target, { kbps, rttMs }) {
  const sockets = new Set();
  const flows = [];  // answers under way: { res, parts, ended, resume }
  let turn = 0;
  let sending = false;
  let bytes = 0;
  const piece = 4096;
  const next = () => {
    // An answer the browser gave up (its page closed) leaves the link.
    for (const gone of flows.filter((f) => f.res.destroyed)) flows.splice(flows.indexOf(gone), 1);
    const ready = flows.filter((f) => f.parts.length);
    if (!ready.length) {
      sending = false;
      return;
    }
    sending = true;
    const flow = ready[turn++ % ready.length];
    const part = flow.parts.shift();
    flow.sending = true;
    setTimeout(() => {
      flow.sending = false;
      if (!flow.res.destroyed) flow.res.write(part);
      bytes += part.length;
      if (!flow.parts.length) {
        flow.resume();
        if (flow.ended) {
          flow.res.end();
          flows.splice(flows.indexOf(flow), 1);
        }
      }
      next();
    }, (part.length * 8) / kbps);  // kbit/s: bits per ms
  };
  const server = http.createServer((req, res) => {
    const fresh = !req.socket.brisamoUsed;
    req.socket.brisamoUsed = true;
    setTimeout(() => {
      const upstream = http.request(new URL(req.url, target),
        { method: req.method, headers: req.headers }, (answer) => {
          res.writeHead(answer.statusCode, answer.headers);
          const flow = { res, parts: [], ended: false, resume: () => answer.resume() };
          flows.push(flow);
          answer.on('data', (chunk) => {
            for (let at = 0; at < chunk.length; at += piece) flow.parts.push(chunk.subarray(at, at + piece));
            answer.pause();
            if (!sending) next();
          });
          answer.on('end', () => {
            flow.ended = true;
            if (!flow.parts.length && !flow.sending) {
              res.end();
              flows.splice(flows.indexOf(flow), 1);
            }
          });
        });
      upstream.on('error', () => res.destroy());
      upstream.end();
    }, rttMs * (fresh ? 2 : 1));
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    get bytes() { return bytes; },
    stop() {
      for (const socket of sockets) socket.destroy();
      server.close();
    },
  })));
}

// The built page served, a proxy in front of it and a browser: { server, net, browser, stop }.
async function network() {
  const server = await serve();
  const net = await proxy(server.url);
  const browser = await launch();
  const stop = async () => {
    await browser.close();
    net.stop();
    server.stop();
  };
  return { server, net, browser, stop };
}

// Headless chromium draws WebGL with its software GPU (SwiftShader) but composites the page in
// software by default, reading every changed canvas back: on the tall phone's 2.8 million
// pixels that readback alone drops frames. A phone composites on its GPU, and so does this
// browser with the compositor on SwiftShader too. BRISAMO_CHROMIUM_ARGS adds flags (docs/web.md).
const chromiumArgs = (extraArgs) => [
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  '--disable-background-networking', '--disable-component-update',
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--enable-gpu-compositing',
  ...extraArgs,
  ...(process.env.BRISAMO_CHROMIUM_ARGS || '').split(' ').filter(Boolean)];

async function launch(extraArgs = []) {
  const executablePath = chromiumPath();
  if (!executablePath) throw new Error('no chromium on PATH');
  return chromium.launch({ executablePath, args: chromiumArgs(extraArgs) });
}

// What every phone's context is given: the device, the clipboard, and stub store pages.
function contextOptions(phone, options) {
  return {
    viewport: phone.viewport, deviceScaleFactor: phone.deviceScaleFactor,
    isMobile: phone.isMobile, hasTouch: phone.hasTouch, userAgent: phone.userAgent,
    permissions: ['clipboard-read', 'clipboard-write'],
    serviceWorkers: options.serviceWorkers || 'block',
  };
}

// Prepares a context for the page at `url`: stub store pages (unless options.stores is false:
// Playwright turns the browser's HTTP cache off while it routes requests), and in every page a
// note on the console of each Content-Security-Policy violation and the safe-area insets
// options.insets (CSS pixels: { top, right, bottom, left }) in place of the browser's.
async function prepare(context, url, options) {
  if (options.stores !== false) {
    await context.route((u) => !u.href.startsWith(url), (route) =>
      route.fulfill({ contentType: 'text/html', body: '<title>store</title>stub' }));
  }
  await context.addInitScript((given) => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.log(`csp violation: ${e.effectiveDirective} ${e.blockedURI}`);
    });
    if (!given) return;
    // (An init script runs before the page's root element exists.)
    const apply = () => {
      for (const side of Object.keys(given)) {
        document.documentElement.style.setProperty(`--brisamo-inset-${side}`, `${given[side]}px`);
      }
    };
    if (document.documentElement) return apply();
    new MutationObserver((changes, observer) => {
      if (!document.documentElement) return;
      observer.disconnect();
      apply();
    }).observe(document, { childList: true });
  }, options.insets || null);
}

// Follows a page: its console lines (and uncaught errors) into `log`.
function follow(page) {
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('pageerror: ' + e.message));
  return log;
}

// A new phone: its own context (a cold cache), the page loaded, the app's first frame shown and
// the app started: where the browser wants a tap before audio (headless chromium does, as
// phones do), a finger taps the start screen.
// options: serviceWorkers ('allow'), insets, stores, waitForFrame (false: return at once),
// beforeLoad (an async function given the page before it loads).
async function openPhone(browser, url, name, options = {}) {
  const phone = phones[name];
  const context = await browser.newContext(contextOptions(phone, options));
  await prepare(context, url, options);
  const page = await context.newPage();
  const log = follow(page);
  if (options.beforeLoad) await options.beforeLoad(page);
  await page.goto(url);
  if (options.waitForFrame !== false) await begin(page, phone);
  return { context, page, log, phone, name };
}

// Waits for the app's first frame and starts it, tapping the start screen where it shows.
async function begin(page, phone) {
  await firstFrame(page);
  const end = Date.now() + 5000;
  for (;;) {
    const s = await quietly(page,
      '({ started: brisamoPage.started, offered: !document.getElementById("start").hidden })');
    if (s.started) return;
    if (s.offered) await fingerTap(page, phone.viewport.width / 2, phone.viewport.height / 2);
    if (Date.now() > end) throw new Error('the app did not start');
    await page.waitForTimeout(50);
  }
}

// A phone whose browser goes back as its back button or gesture does: `back()` asks the
// browser itself (a test extension calling chrome.tabs.goBack, the browser's own back, which
// skips the history entries a page added without a user activation, where page.goBack() and
// history.back() skip nothing). One browser of its own, a persistent profile in a temporary
// folder; `close()` ends both.
async function openPhoneWithBack(url, name, options = {}) {
  const executablePath = chromiumPath();
  if (!executablePath) throw new Error('no chromium on PATH');
  const extension = path.join(__dirname, 'back-extension');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brisamo-profile-'));
  const phone = phones[name];
  const context = await chromium.launchPersistentContext(profile, {
    executablePath, headless: true, ...contextOptions(phone, options),
    args: chromiumArgs([`--disable-extensions-except=${extension}`, `--load-extension=${extension}`]),
  });
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  try {
    await prepare(context, url, options);
    const worker = context.serviceWorkers().find((w) => w.url().startsWith('chrome-extension:')) ||
      await context.waitForEvent('serviceworker', (w) => w.url().startsWith('chrome-extension:'));
    const page = context.pages()[0] || await context.newPage();
    const log = follow(page);
    await page.goto(url);
    if (options.waitForFrame !== false) await begin(page, phone);
    const back = () => worker.evaluate(async () => {
      const [tab] = await chrome.tabs.query({ active: true });
      await chrome.tabs.goBack(tab.id);
    });
    return { context, page, log, phone, name, back, close };
  } catch (err) {
    await close();
    throw err;
  }
}

// Runs `expression` in the page without a user activation; resolves to its value (JSON-able).
const sessions = new WeakMap();
async function quietly(page, expression) {
  let session = sessions.get(page);
  if (!session) {
    session = await page.context().newCDPSession(page);
    sessions.set(page, session);
  }
  const { result, exceptionDetails } = await session.send('Runtime.evaluate',
    { expression, userGesture: false, returnByValue: true, awaitPromise: true });
  if (exceptionDetails) {
    throw new Error(`${expression}: ${exceptionDetails.exception ? exceptionDetails.exception.description
                                                                  : exceptionDetails.text}`);
  }
  return result.value;
}

async function firstFrame(page, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await quietly(page, 'window.brisamoPage && window.brisamoPage.firstFrameMs !== null')) return;
    if (Date.now() > end) throw new Error(`no first frame within ${timeout} ms`);
    await page.waitForTimeout(50);
  }
}

const state = (page) => quietly(page, 'window.brisamo && window.brisamo.state()');

// The Content-Security-Policy violations a page reported on its console.
const violations = (log) => log.filter((line) => line.startsWith('csp violation'));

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

// The parental gate's keys stand here (room units, outreach/gate.hpp: gate_key_spots, each key
// 80 x 64; 0 ... 9, then Hapus, then OK): a grown-up reads the sum (the gate's fields `a` and
// `b`), taps its answer's two digits, holds OK for its two seconds of the app's frames
// (gate_hold_frames, its field `held_frames`), as a grown-up watches its bar fill, and lifts
// the finger: on a slow machine two seconds of the app's frames take longer.
const gateKeys = [[414, 418], [46, 342], [138, 342], [230, 342], [322, 342], [414, 342],
                  [46, 418], [138, 418], [230, 418], [322, 418], [46, 494], [414, 494]];
async function passGate(page) {
  const s = await until(page, (st) => has(st, 'ujian'), 'the parental gate');
  const fields = element(s, 'ujian').fields;
  const answer = String(+fields.a + +fields.b);
  const keyAt = (key) => toPage(s, gateKeys[key][0] + 40, gateKeys[key][1] + 32);
  for (const digit of answer) {
    const p = keyAt(+digit);
    await fingerTap(page, p.x, p.y);
    await page.waitForTimeout(100);
  }
  await until(page, (st) => element(st, 'ujian').fields.typed === answer, 'the answer typed');
  const p = keyAt(11);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart',
    touchPoints: [{ x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1, id: 1 }] });
  await page.waitForTimeout(2000);
  await until(page, (st) => !has(st, 'ujian') || +element(st, 'ujian').fields.held_frames >= 120,
              'OK held for two seconds', 10000);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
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

// The colours ([r, g, b]) of a screenshot `file` at `points` ([x, y] in CSS pixels of a page
// `cssWidth` wide), read by the browser itself in a blank page of its own.
async function pixels(browser, file, points, cssWidth) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    return await page.evaluate(async ({ png, points, cssWidth }) => {
      const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(image.width, image.height);
      const g = canvas.getContext('2d');
      g.drawImage(image, 0, 0);
      const scale = image.width / cssWidth;
      return points.map(([x, y]) =>
        Array.from(g.getImageData(Math.floor(x * scale), Math.floor(y * scale), 1, 1).data.slice(0, 3)));
    }, { png: fs.readFileSync(file).toString('base64'), points, cssWidth });
  } finally {
    await context.close();
  }
}

async function shot(page, name) {
  fs.mkdirSync(screenshots, { recursive: true });
  const file = path.join(screenshots, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

// The voice playing `sound` in a state report, or undefined.
const voice = (s, sound) => s.voices.find((v) => v.sound === sound);

// The version manifest the build wrote into a site's sw.js (its first line).
function siteBuild(dir) {
  const first = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8').split('\n')[0];
  return JSON.parse(/^self\.BRISAMO_BUILD = (.*);$/.exec(first)[1]);
}

// A copy of the built page as a new version, in a folder of its own: page.js marked `mark`
// (window.brisamoMark), index.html too unless `html` is false, then `change(dir)` (a test's own
// changes to the files), then the version manifest written again as the build writes it.
function newVersion(mark, { html = true, change = () => {} } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brisamo-site-'));
  for (const name of fs.readdirSync(site)) fs.copyFileSync(path.join(site, name), path.join(dir, name));
  fs.appendFileSync(path.join(dir, 'page.js'), `window.brisamoMark = '${mark}';\n`);
  if (html) {
    const page = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
    fs.writeFileSync(path.join(dir, 'index.html'),
                     page.replace('<title>', `<meta name="brisamo-mark" content="${mark}">\n<title>`));
  }
  change(dir);
  execFileSync(process.execPath, [path.join(root, 'web/stamp.js'), dir, path.join(root, 'web/sw.js'),
                                  ...siteBuild(site).files.map((f) => f[0])]);
  return dir;
}

// Waits (up to 60 s) for the page's offline copy to be complete; resolves to its report.
async function copyComplete(page) {
  for (let i = 0; i < 600; i++) {
    const report = await quietly(page, 'window.brisamoPage && brisamoPage.offline').catch(() => null);
    if (report && report.copy === 'complete') return report;
    await page.waitForTimeout(100);
  }
  throw new Error('the copy was not completed in 60 s');
}

// Asks the browser to look for a new version now (it does on every launch too) and resolves to
// what became of the new worker: 'installed' (waiting to take over), 'redundant' (its install
// failed), or 'none' (no new version).
const checkForUpdate = (page) => quietly(page, `navigator.serviceWorker.getRegistration()
  .then((r) => r.update().then(() => {
    const w = r.installing;
    if (!w) return r.waiting ? 'installed' : 'none';
    return new Promise((resolve) => w.addEventListener('statechange', () => {
      if (w.state === 'installed' || w.state === 'redundant') resolve(w.state);
    }));
  }))`);

module.exports = {
  phones, chromiumPath, serve, proxy, throttle, network, launch, openPhone, openPhoneWithBack, quietly, firstFrame, begin,
  state, violations, until, has, element, toPage, tapRoom, tap, fingerTap, passGate,
  closeInterstitial, shot, pixels, site, root, voice, siteBuild, newVersion, copyComplete,
  checkForUpdate,
};
