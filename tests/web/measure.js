#!/usr/bin/env node
// The web build's figures (docs/web.md), measured, not asserted:
//   node measure.js              on localhost, both phones:
//     - the download: the app (brisamo.js, brisamo.wasm), the media, and what the first frame
//       needs of them (the bytes the server sent before it, through a counting proxy);
//     - the first frame after navigation, cold cache (a new context per run): the median and
//       the worst of five runs;
//     - on a song page, over five seconds: the animation frames per second by the page's own
//       frame timer, the longest gap between two of them, the app's logic steps per second, and
//       the main thread's script time per animation frame (CDP Performance.getMetrics), and
//       the CPU time of the browser's GPU process (where the software GPU draws) and of its
//       renderers per second, from /proc (Linux);
//     - the same for the song page's first two seconds from the tap that opens it (its art
//       decoded and the page drawn whole, where a renderer that keeps a layer under the player
//       makes it); the five seconds above follow them.
//   node measure.js --song       the song page's figures alone (no download, no first frames),
//                                for runs of two builds taken in turn
//   node measure.js --trace      with a chromium trace of each song page: its longest animation
//                                frame and the time its WebGL read-backs waited, in the first
//                                two seconds and in the five after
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
const songOnly = process.argv.includes('--song');
const traced = process.argv.includes('--trace');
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

// The CPU time (ms) so far of the GPU process and of the renderers of the browser started with
// the switch `marker`, from /proc; null where there is none.
function processCpu(marker) {
  const tick = 1000 / 100;  // ms per clock tick (USER_HZ, 100 on Linux)
  let entries;
  try {
    entries = fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d));
  } catch {
    return null;
  }
  const procs = [];
  for (const pid of entries) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      procs.push({ pid, ppid: fields[1], cpu: (+fields[11] + +fields[12]) * tick, cmdline });
    } catch {
      // ended meanwhile
    }
  }
  const browser = procs.find((p) => p.cmdline.includes(marker) && !p.cmdline.includes('--type='));
  if (!browser) return null;
  const ours = new Set([browser.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of procs) if (!ours.has(p.pid) && ours.has(p.ppid)) ours.add(p.pid), grew = true;
  }
  // (Chromium's children rewrite their command lines: the switches are separated by spaces.)
  const sum = (type) => procs.filter((p) => ours.has(p.pid) &&
                                     new RegExp(`--type=${type}[\\s\\0]`).test(p.cmdline))
    .reduce((total, p) => total + p.cpu, 0);
  return { gpu: sum('gpu-process'), renderer: sum('renderer') };
}

// From a chromium trace, over the window [from, to] of the page's performance.now() (the
// trace's first "measure" mark was made at `mark`): the longest animation frame on the page's
// main thread and the WebGL read-backs (glReadPixels, which waits for the GPU process) inside
// it.
function traceFigures(trace, mark, from, to) {
  const events = trace.traceEvents || trace;
  const names = new Map();
  for (const e of events) {
    if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name);
  }
  const thread = (e) => names.get(`${e.pid}:${e.tid}`);
  const marks = events.filter((e) => e.name === 'measure').map((e) => e.ts);
  const origin = Math.min(...marks) - mark * 1000;  // performance.now() 0 on the trace's clock
  const inside = (e) => e.ph === 'X' && e.ts >= origin + from * 1000 &&
                        e.ts + (e.dur || 0) <= origin + to * 1000;
  const main = events.filter((e) => inside(e) && thread(e) === 'CrRendererMain');
  let longest = null;
  for (const e of main) {
    if (e.name === 'FireAnimationFrame' && (!longest || e.dur > longest.dur)) longest = e;
  }
  const readBack = main.filter((e) => longest && e.name === 'GLES2::ReadPixels' &&
                               e.ts >= longest.ts && e.ts <= longest.ts + longest.dur)
    .reduce((sum, e) => sum + e.dur, 0);
  return { longestMs: longest ? longest.dur / 1000 : 0, readBackMs: readBack / 1000 };
}

(async () => {
  const server = await h.serve();
  const net = await h.proxy(server.url);
  // A switch of no meaning to chromium that finds this browser's processes in /proc.
  const marker = `--brisamo-measure=${process.pid}`;
  const browser = await h.launch([marker]);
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
      for (let i = 0; i < (songOnly ? 0 : runs); i++) {
        const run = await firstFrame(browser, net, name, null);
        times.push(run.ms);
        bytes = run.bytes;
      }
      times.sort((a, b) => a - b);
      if (!songOnly) {
        figure(`${name}: downloaded before the first frame`, mib(bytes), 'MiB', bytes <= 4 * 1048576);
        figure(`${name}: first frame, median of ${runs}`, times[runs >> 1].toFixed(0), 'ms',
               times[runs >> 1] < 1500);
        figure(`${name}: first frame, worst of ${runs}`, times[runs - 1].toFixed(0), 'ms',
               times[runs - 1] < 1500);
      }

      const { context, page } = await h.openPhone(browser, server.url, name);
      await h.tap(page, 'osolawat');
      await h.until(page, (s) => h.has(s, 'j7sol'), 'the song list');
      await page.waitForTimeout(500);
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Performance.enable');
      const scriptTime = async () => (await cdp.send('Performance.getMetrics')).metrics
        .find((m) => m.name === 'ScriptDuration').value;
      // One window's figures: the frames by the page's own timer since `from` (a mark in the
      // page's timeline, which a trace holds too), the logic steps, the frames drawn and the
      // script time. A window's first seconds are measured, not held to the budget.
      const mark = 'performance.mark("measure").startTime';
      const begin = async () => ({ state: await h.state(page), script: await scriptTime(),
                                   cpu: processCpu(marker), t: await h.quietly(page, mark) });
      const report = async (what, from, budget) => {
        const t1 = await h.quietly(page, 'performance.now()');
        const stats = await h.quietly(page, `window.brisamo.frameStats(${t1 - from.t})`);
        const script1 = await scriptTime();
        const after = await h.state(page);
        const seconds = (t1 - from.t) / 1000;
        const steps = (after.steps - from.state.steps) / seconds;
        const drawn = (after.drawn - from.state.drawn) / seconds;
        figure(`${name}: ${what}, animation frames`, stats.fps.toFixed(1), 'per s',
               !budget || stats.fps >= 58);
        figure(`${name}: ${what}, longest frame gap`, stats.worstGapMs.toFixed(1), 'ms',
               !budget || stats.worstGapMs < 50);
        figure(`${name}: ${what}, logic steps`, steps.toFixed(1), 'per s',
               !budget || Math.abs(steps - 60) < 2);
        figure(`${name}: ${what}, frames drawn`, drawn.toFixed(1), 'per s', true);
        // The app's own cost of a frame: the main thread's script time (the app's step is
        // WebAssembly called from script) per animation frame.
        figure(`${name}: ${what}, script time per frame`,
               (1000 * (script1 - from.script) / stats.frames).toFixed(2), 'ms', true);
        const cpu = processCpu(marker);
        if (cpu && from.cpu) {
          figure(`${name}: ${what}, GPU process CPU`,
                 ((cpu.gpu - from.cpu.gpu) / seconds).toFixed(0), 'ms per s', true);
          figure(`${name}: ${what}, renderers' CPU`,
                 ((cpu.renderer - from.cpu.renderer) / seconds).toFixed(0), 'ms per s', true);
        }
        return t1;
      };
      if (traced) {
        await browser.startTracing(page, { categories: ['devtools.timeline',
          'disabled-by-default-devtools.timeline', 'gpu', 'blink.user_timing'] });
      }
      // The song's first two seconds: the tap, the page's art decoded and drawn.
      const opened = await begin();
      await h.tap(page, 'j7sol');
      await h.until(page, (s) => s.voices.some((v) => v.sound === 'lagu7'), 'song 7', 30000);
      const since = await h.quietly(page, 'performance.now()') - opened.t;
      await page.waitForTimeout(Math.max(0, 2000 - since));
      const settled = await report('song page, first 2 s', opened, false);
      const playing = await begin();
      await page.waitForTimeout(5000);
      const ended = await report('song page', playing, true);
      if (traced) {
        const trace = JSON.parse(await browser.stopTracing());
        const windows = [['first 2 s', opened.t, settled], ['playing', playing.t, ended]];
        for (const [what, from, to] of windows) {
          const t = traceFigures(trace, opened.t, from, to);
          figure(`${name}: song page, ${what}, longest animation frame`, t.longestMs.toFixed(1),
                 `ms (WebGL read-backs in it ${t.readBackMs.toFixed(1)} ms)`, true);
        }
      }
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
