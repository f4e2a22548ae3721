// What the page adds around the app: the start screen where the browser wants a tap before
// audio, silence while the page is hidden, a browser without audio, and working offline once
// loaded.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const voice = (s, sound) => s.voices.find((v) => v.sound === sound);

describe('the page', () => {
  let server;
  before(async () => { server = await h.serve(); });
  after(() => server && server.stop());

  it('holds the app under a start screen until the first tap where audio needs one', async () => {
    const browser = await h.launch(['--autoplay-policy=document-user-activation-required']);
    try {
      const { os, ...device } = h.phones.short;  // eslint-disable-line no-unused-vars
      const context = await browser.newContext(device);
      const page = await context.newPage();
      // Nothing may evaluate in the page before it decides (see harness.js): its console says.
      const waiting = page.waitForEvent('console', {
        predicate: (m) => m.text() === 'brisamo: waiting for a tap before audio', timeout: 15000 });
      await page.goto(server.url);
      await waiting;
      assert.ok(await page.isVisible('#start'));
      let s = await h.state(page);
      assert.ok(h.has(s, 'odoa'), 'the home screen is drawn beneath');
      await page.waitForTimeout(300);
      const still = await h.state(page);
      assert.equal(still.steps, s.steps, 'no step runs before the tap');
      assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'suspended');

      // The tap lands where the prayers button is, and starts the app without pressing it.
      const odoa = h.element(s, 'odoa');
      const p = h.toPage(s, (odoa.box[0] + odoa.box[2]) / 2, (odoa.box[1] + odoa.box[3]) / 2);
      await h.fingerTap(page, p.x, p.y);
      s = await h.until(page, (st) => st.steps > still.steps + 10, 'steps after the tap');
      assert.ok(await page.isHidden('#start'));
      assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'running');
      assert.ok(h.has(s, 'odoa') && !h.has(s, 'ojd1'), 'the start tap pressed nothing');
    } finally {
      await browser.close();
    }
  });

  it('pauses the audio while the page is hidden and resumes it when shown', async () => {
    const browser = await h.launch();
    try {
      const { page } = await h.openPhone(browser, server.url, 'tall');
      await h.tap(page, 'odoa');
      await h.until(page, (s) => h.has(s, 'ojd1'), 'the prayer list');
      await h.tap(page, 'ojd1');
      await h.until(page, (s) => voice(s, 'soundd1') && voice(s, 'soundd1').position > 0.2,
                    'narration 1 under way');
      // What a phone's browser does when the app goes to the background.
      const visibility = (hidden) => page.evaluate((hide) => {
        Object.defineProperty(document, 'visibilityState',
                              { configurable: true, get: () => (hide ? 'hidden' : 'visible') });
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => hide });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
      await visibility(true);
      await page.waitForTimeout(200);  // the audio buffers queued before the pause
      const hiddenAt = voice(await h.state(page), 'soundd1').position;
      await page.waitForTimeout(800);
      const stillAt = voice(await h.state(page), 'soundd1').position;
      assert.equal(stillAt, hiddenAt, 'the narration stands still while hidden');
      await visibility(false);
      await page.waitForTimeout(800);
      const after = voice(await h.state(page), 'soundd1').position;
      assert.ok(after - stillAt > 0.4, `the narration goes on when shown (${after - stillAt} s)`);
    } finally {
      await browser.close();
    }
  });

  it('runs the audio clock where the browser has no audio at all', async () => {
    const browser = await h.launch();
    try {
      const { os, ...device } = h.phones.short;  // eslint-disable-line no-unused-vars
      const context = await browser.newContext(device);
      // A browser without Web Audio: SDL opens no audio device, and the app runs silently.
      await context.addInitScript(() => {
        delete window.AudioContext;
        delete window.webkitAudioContext;
      });
      const page = await context.newPage();
      await page.goto(server.url);
      await h.firstFrame(page);
      let s = await h.until(page, (st) => h.has(st, 'odoa'), 'the home screen');
      assert.equal(s.audio, false, 'no audio device');
      await h.tap(page, 'odoa');
      await h.until(page, (st) => h.has(st, 'ojd8'), 'the prayer list');
      await h.tap(page, 'ojd8');
      s = await h.until(page, (st) => voice(st, 'soundd8'), 'narration 8');
      const early = voice(s, 'soundd8').position;
      await page.waitForTimeout(1000);
      const later = voice(await h.state(page), 'soundd8');
      // Unheard, the narration moves on with the app's frames as it would if it were heard,
      // and so ends as it would.
      assert.ok(later && later.position - early > 0.6 && later.position - early < 1.6,
                `the silent narration advanced ${later && later.position - early} s in 1 s`);
    } finally {
      await browser.close();
    }
  });

  it('starts again offline once it has been loaded', async () => {
    const own = await h.serve();  // stopped below, as a phone loses its network
    const browser = await h.launch();
    try {
      const { page } = await h.openPhone(browser, own.url, 'short', { serviceWorkers: 'allow' });
      await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        // The install step has stored every file of the page.
        for (;;) {
          const cache = await caches.open('brisamo-v1');
          if ((await cache.keys()).length >= 9) return;
          await new Promise((r) => setTimeout(r, 100));
        }
      });
      own.stop();
      await page.waitForTimeout(200);
      await page.reload();
      await h.firstFrame(page);
      const s = await h.until(page, (st) => h.has(st, 'odoa'), 'the home screen offline');
      assert.equal(s.room, 'rm_awal');
    } finally {
      await browser.close();
      own.stop();
    }
  });
});
