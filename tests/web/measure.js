#!/usr/bin/env node
// The web build's figures (docs/web.md), measured, not asserted:
//   node measure.js              on localhost, both phones:
//     - the download: the app (brisamo.js, brisamo.wasm), the media, and what the first frame
//       needs of them (the bytes the server sent before it, through a counting proxy);
//     - the first frame after navigation, cold cache (a new context per run): the median and
//       the worst of five runs;
//     - on a song page, over five seconds: the animation frames per second by the page's own
//       frame timer, the longest gap between two of them, the app's logic steps per second, and
//       the main thread's script time per animation frame (CDP Performance.getMetrics).
//   node measure.js --throttled  the first frame on the short phone under chromium's network
//                                throttling, each profile below, median of five runs
// BRISAMO_WEB_SITE measures another build of the page (an older one, for a before and after).
// Prints one line per figure and "budget: ..." against the targets (1.5 s, 20 MiB, 60 fps);
// with --check it exits 1 when a figure misses its target.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const check = process.argv.includes('--check');
const throttled = process.argv.includes('--throttled');
const runs = 5;

// Chromium's throttling (CDP Network.emulateNetworkConditions): bytes per second, milliseconds
// added to every request. These are the presets DevTools and Puppeteer call "Slow 3G" and
// "Fast 4G".
const profiles = {
  'slow 3G': { latency: 2000, downloadThroughput: 50000, uploadThroughput: 50000 },
  'fast 4G': { latency: 165, downloadThroughput: 1012500, uploadThroughput: 168750 },
};

const mib = (bytes) => (bytes / 1048576).toFixed(2);
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

// One cold start: a new context, throttled where asked, the page loaded; the first frame's time
// (ms after navigation) and the bytes the server sent until then. Packages the page fetches
// after its first frame are held at the proxy until it is counted.
async function firstFrame(browser, net, name, conditions) {
  const later = (p) => p.startsWith('/media-') && !/^\/media-(first|home-\dx)\.pack$/.test(p);
  net.hold(later);
  const from = net.bytes;
  const throttle = async (page) => {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, ...conditions });
  };
  const { context, page } = await h.openPhone(browser, net.url, name, {
    waitForFrame: false, stores: false, beforeLoad: conditions ? throttle : null });
  try {
    await h.firstFrame(page, 900000);
    const bytes = net.bytes - from;
    return { ms: await h.quietly(page, 'window.brisamoPage.firstFrameMs'), bytes };
  } finally {
    net.hold(() => false);
    await context.close();
  }
}

(async () => {
  const server = await h.serve();
  const net = await h.proxy(server.url);
  const browser = await h.launch();
  const misses = [];
  const figure = (name, value, unit, ok) => {
    console.log(`${name}: ${value} ${unit}${ok ? '' : '  (over budget)'}`);
    if (!ok) misses.push(name);
  };
  try {
    const size = (f) => (fs.existsSync(path.join(h.site, f)) ? fs.statSync(path.join(h.site, f)).size : 0);
    const media = fs.readdirSync(h.site).filter((f) => /^media-.*\.pack$|^brisamo\.data$/.test(f));
    const app = size('brisamo.js') + size('brisamo.wasm');
    const all = app + media.reduce((sum, f) => sum + size(f), 0);
    figure('app (brisamo.js + brisamo.wasm)', mib(app), 'MiB', true);
    figure('app and media', mib(all), 'MiB', all < 20 * 1048576);

    if (throttled) {
      for (const [profile, conditions] of Object.entries(profiles)) {
        const times = [];
        let bytes = 0;
        for (let i = 0; i < runs; i++) {
          const run = await firstFrame(browser, net, 'short', conditions);
          times.push(run.ms);
          bytes = run.bytes;
          console.log(`  ${profile} run ${i + 1}: ${(run.ms / 1000).toFixed(1)} s, ${mib(run.bytes)} MiB`);
        }
        figure(`short, ${profile}: first frame, median of ${runs}`, (median(times) / 1000).toFixed(1),
               `s (${mib(bytes)} MiB before it)`, true);
      }
      return;
    }

    for (const name of Object.keys(h.phones)) {
      const times = [];
      let bytes = 0;
      for (let i = 0; i < runs; i++) {
        const run = await firstFrame(browser, net, name, null);
        times.push(run.ms);
        bytes = run.bytes;
      }
      times.sort((a, b) => a - b);
      figure(`${name}: downloaded before the first frame`, mib(bytes), 'MiB', bytes <= 4 * 1048576);
      figure(`${name}: first frame, median of ${runs}`, times[runs >> 1].toFixed(0), 'ms',
             times[runs >> 1] < 1500);
      figure(`${name}: first frame, worst of ${runs}`, times[runs - 1].toFixed(0), 'ms',
             times[runs - 1] < 1500);

      const { context, page } = await h.openPhone(browser, server.url, name);
      await h.tap(page, 'osolawat');
      await h.until(page, (s) => h.has(s, 'j7sol'), 'the song list');
      await h.tap(page, 'j7sol');
      await h.until(page, (s) => s.voices.some((v) => v.sound === 'lagu7'), 'song 7', 30000);
      await page.waitForTimeout(500);
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Performance.enable');
      const scriptTime = async () => (await cdp.send('Performance.getMetrics')).metrics
        .find((m) => m.name === 'ScriptDuration').value;
      const before = await h.state(page);
      const script0 = await scriptTime();
      const t0 = await h.quietly(page, 'performance.now()');
      await page.waitForTimeout(5000);
      const stats = await h.quietly(page, 'window.brisamo.frameStats(5000)');
      const script1 = await scriptTime();
      const after = await h.state(page);
      const t1 = await h.quietly(page, 'performance.now()');
      const steps = (after.steps - before.steps) / ((t1 - t0) / 1000);
      const drawn = (after.drawn - before.drawn) / ((t1 - t0) / 1000);
      figure(`${name}: song page, animation frames`, stats.fps.toFixed(1), 'per s', stats.fps >= 58);
      figure(`${name}: song page, longest frame gap`, stats.worstGapMs.toFixed(1), 'ms',
             stats.worstGapMs < 50);
      figure(`${name}: song page, logic steps`, steps.toFixed(1), 'per s', Math.abs(steps - 60) < 2);
      figure(`${name}: song page, frames drawn`, drawn.toFixed(1), 'per s', true);
      // The app's own cost of a frame: the main thread's script time (the app's step is
      // WebAssembly called from script) per animation frame.
      figure(`${name}: song page, script time per frame`,
             (1000 * (script1 - script0) / stats.frames).toFixed(2), 'ms', true);
      await context.close();
    }
  } finally {
    await browser.close();
    net.stop();
    server.stop();
  }
  console.log(misses.length ? `budget: missed by ${misses.join('; ')}` : 'budget: all figures within');
  process.exit(check && misses.length ? 1 : 0);
})().catch((err) => {
  console.error(`measure: ${err.message}`);
  process.exit(2);
});
