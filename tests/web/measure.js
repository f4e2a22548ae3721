#!/usr/bin/env node
// The web build's figures (docs/web.md), measured, not asserted:
//   - the first frame after navigation on localhost, cold cache (a new context per run), on
//     both phones: the median and the worst of five runs;
//   - the download: brisamo.wasm + brisamo.data (+ brisamo.js);
//   - on a song page, over five seconds: the animation frames per second by the page's own
//     frame timer, the longest gap between two of them, and the app's logic steps per second.
// Prints one line per figure and "budget: ..." against the targets (1.5 s, 20 MiB, 60 fps);
// with --check it exits 1 when a figure misses its target.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const check = process.argv.includes('--check');
const runs = 5;

(async () => {
  const server = await h.serve();
  const browser = await h.launch();
  const misses = [];
  const figure = (name, value, unit, ok) => {
    console.log(`${name}: ${value} ${unit}${ok ? '' : '  (over budget)'}`);
    if (!ok) misses.push(name);
  };
  try {
    const size = (f) => fs.statSync(path.join(h.site, f)).size;
    const mib = (size('brisamo.wasm') + size('brisamo.data')) / 1048576;
    figure('wasm + data', mib.toFixed(2), 'MiB', mib < 20);
    figure('brisamo.js', (size('brisamo.js') / 1024).toFixed(0), 'KiB', true);

    for (const name of Object.keys(h.phones)) {
      const times = [];
      for (let i = 0; i < runs; i++) {
        const { context, page } = await h.openPhone(browser, server.url, name);
        times.push(await page.evaluate(() => window.brisamoPage.firstFrameMs));
        await context.close();
      }
      times.sort((a, b) => a - b);
      figure(`${name}: first frame, median of ${runs}`, times[runs >> 1].toFixed(0), 'ms',
             times[runs >> 1] < 1500);
      figure(`${name}: first frame, worst of ${runs}`, times[runs - 1].toFixed(0), 'ms',
             times[runs - 1] < 1500);

      const { context, page } = await h.openPhone(browser, server.url, name);
      await h.tap(page, 'osolawat');
      await h.until(page, (s) => h.has(s, 'j7sol'), 'the song list');
      await h.tap(page, 'j7sol');
      await h.until(page, (s) => s.voices.some((v) => v.sound === 'lagu7'), 'song 7');
      await page.waitForTimeout(500);
      const before = await h.state(page);
      const t0 = await page.evaluate(() => performance.now());
      await page.waitForTimeout(5000);
      const stats = await page.evaluate(() => window.brisamo.frameStats(5000));
      const after = await h.state(page);
      const t1 = await page.evaluate(() => performance.now());
      const steps = (after.steps - before.steps) / ((t1 - t0) / 1000);
      const drawn = (after.drawn - before.drawn) / ((t1 - t0) / 1000);
      figure(`${name}: song page, animation frames`, stats.fps.toFixed(1), 'per s', stats.fps >= 58);
      figure(`${name}: song page, longest frame gap`, stats.worstGapMs.toFixed(1), 'ms',
             stats.worstGapMs < 50);
      figure(`${name}: song page, logic steps`, steps.toFixed(1), 'per s', Math.abs(steps - 60) < 2);
      figure(`${name}: song page, frames drawn`, drawn.toFixed(1), 'per s', true);
      await context.close();
    }
  } finally {
    await browser.close();
    server.stop();
  }
  console.log(misses.length ? `budget: missed by ${misses.join('; ')}` : 'budget: all figures within');
  process.exit(check && misses.length ? 1 : 0);
})().catch((err) => {
  console.error(`measure: ${err.message}`);
  process.exit(2);
});
