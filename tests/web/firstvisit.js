#!/usr/bin/env node
// A real first visit on a phone's slow network, measured, not asserted (docs/web.md):
//   node firstvisit.js [--runs N] [--no-copy] [--network I]   (I: 0 or 1, one network below)
// The page through a throttling proxy of the tests' own (harness.js `throttle`: the link's rate
// shared by every connection, a round trip before each request and one more for each new
// connection; DevTools throttling would leave the service worker's own fetches unthrottled),
// the service worker allowed, a cold profile each run (a new browser context), the short phone.
// For each network below, N runs (5 by default): the bytes the network carried before the
// first frame, the time to the start picture shown (decoded and painted), to the app's first
// frame, and until the offline copy is complete (--no-copy: not waited for), each as the
// median and the spread (lowest to highest). Times are from the navigation's start.
// BRISAMO_WEB_SITE measures another build of the page (an older one, for a before and after).
'use strict';

const h = require('./harness');

const args = process.argv.slice(2);
const runs = args.includes('--runs') ? Number(args[args.indexOf('--runs') + 1]) : 5;
const copy = !args.includes('--no-copy');
const networks = [
  { name: '1.6 Mbit/s, 150 ms', kbps: 1600, rttMs: 150 },
  { name: '400 kbit/s, 400 ms', kbps: 400, rttMs: 400 },
].filter((n, i) => !args.includes('--network') || Number(args[args.indexOf('--network') + 1]) === i);

const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
const spread = (v, f) => `${f(Math.min(...v))}-${f(Math.max(...v))}`;
const s1 = (ms) => (ms / 1000).toFixed(1);
const mib = (b) => (b / 1048576).toFixed(2);

// When the start picture was first painted: its load, decoded, and the next frame.
function watchPicture() {
  window.brisamoPictureMs = null;
  new MutationObserver((changes, observer) => {
    // (An older page showed the icon on its cover instead: the same figure for it.)
    const img = document.querySelector('#start-picture, #loading img');
    if (!img) return;
    observer.disconnect();
    const painted = () => img.decode().then(() => requestAnimationFrame(() => {
      if (window.brisamoPictureMs === null) window.brisamoPictureMs = performance.now();
    }), () => {});
    if (img.complete && img.naturalWidth) painted();
    else img.addEventListener('load', painted);
  }).observe(document, { childList: true, subtree: true });
}

async function run(browser, net) {
  const { viewport, deviceScaleFactor, isMobile, hasTouch, userAgent } = h.phones.short;
  const context = await browser.newContext({ viewport, deviceScaleFactor, isMobile, hasTouch, userAgent,
                                            serviceWorkers: 'allow' });
  try {
    await context.addInitScript(watchPicture);
    const page = await context.newPage();
    if (process.env.DEBUG) {
      page.on('crash', () => console.log('crash'));
      page.on('close', () => console.log('close'));
      page.on('console', (m) => console.log('console', m.text()));
    }
    const from = net.bytes;
    const started = Date.now();
    await page.goto(net.url, { waitUntil: 'commit' });
    const out = {};
    for (;;) {
      const s = await h.quietly(page, `({ picture: window.brisamoPictureMs,
        frame: window.brisamoPage ? brisamoPage.firstFrameMs : null,
        fault: window.brisamoPage ? brisamoPage.fault : null,
        copy: window.brisamoPage && brisamoPage.offline && brisamoPage.offline.copy,
        now: performance.now() })`).catch(() => null);
      if (s && s.fault) throw new Error(`the fault screen: ${s.fault}`);
      if (s && s.picture !== null && out.picture === undefined) out.picture = s.picture;
      if (s && s.frame !== null && out.frame === undefined) {
        out.frame = s.frame;
        out.bytes = net.bytes - from;
        if (!copy) break;
      }
      if (s && s.copy === 'complete') {
        out.copy = s.now;
        break;
      }
      if (Date.now() - started > 900000) throw new Error('no complete copy in 15 minutes');
      await page.waitForTimeout(50);
    }
    return out;
  } finally {
    await context.close();
  }
}

(async () => {
  const server = await h.serve();
  const browser = await h.launch();
  try {
    console.log(`first visit of ${h.site}, short phone, ${runs} runs each, cold profile, worker allowed`);
    for (const network of networks) {
      const net = await h.throttle(server.url, network);
      const results = [];
      for (let i = 0; i < runs; i++) {
        const r = await run(browser, net);
        results.push(r);
        console.log(`  ${network.name} run ${i + 1}: picture ${s1(r.picture)} s, first frame ${s1(r.frame)} s ` +
                    `after ${mib(r.bytes)} MiB${r.copy ? `, copy complete ${s1(r.copy)} s` : ''}`);
      }
      net.stop();
      const col = (key, f) => `${f(median(results.map((r) => r[key])))} (${spread(results.map((r) => r[key]), f)})`;
      console.log(`${network.name}: bytes before the first frame ${col('bytes', mib)} MiB; start picture ` +
                  `${col('picture', s1)} s; first frame ${col('frame', s1)} s` +
                  (copy ? `; copy complete ${col('copy', s1)} s` : ''));
    }
  } finally {
    await browser.close();
    server.stop();
  }
})().catch((err) => {
  console.error(`firstvisit: ${err.message}`);
  process.exit(2);
});
