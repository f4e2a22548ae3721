// What the page adds around the app: the start screen where the browser wants a tap before
// audio, silence while the page is hidden, a browser without audio, the safe area, the
// Content-Security-Policy and the audio session. (Offline: offline.test.js; the back gesture:
// back.test.js.)
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');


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
      await h.until(page, (s) => h.voice(s, 'soundd1') && h.voice(s, 'soundd1').position > 0.2,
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
      const hiddenAt = h.voice(await h.state(page), 'soundd1').position;
      await page.waitForTimeout(800);
      const stillAt = h.voice(await h.state(page), 'soundd1').position;
      assert.equal(stillAt, hiddenAt, 'the narration stands still while hidden');
      await visibility(false);
      await page.waitForTimeout(800);
      const after = h.voice(await h.state(page), 'soundd1').position;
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
      s = await h.until(page, (st) => h.voice(st, 'soundd8'), 'narration 8');
      const early = h.voice(s, 'soundd8').position;
      await page.waitForTimeout(1000);
      const later = h.voice(await h.state(page), 'soundd8');
      // Unheard, the narration moves on with the app's frames as it would if it were heard,
      // and so ends as it would.
      assert.ok(later && later.position - early > 0.6 && later.position - early < 1.6,
                `the silent narration advanced ${later && later.position - early} s in 1 s`);
    } finally {
      await browser.close();
    }
  });

  it('keeps the room and the banner inside the safe area, the margins run on under it',
     async () => {
    const browser = await h.launch();
    try {
      // An iPhone's notch and home indicator, in CSS pixels (harness.js: the page reads these in
      // place of the browser's env(safe-area-inset-*), which a desktop browser has none of).
      const insets = { top: 47, bottom: 34 };
      const { page, phone, log } = await h.openPhone(browser, server.url, 'tall', { insets });
      const { width, height } = phone.viewport;
      const ratio = phone.deviceScaleFactor;
      const s = await h.until(page, (st) => h.has(st, 'odoa') && st.banner, 'the home screen');
      // The app is told the safe area in device pixels (each inset rounded up to a pixel).
      const canvas = { w: Math.floor(width * ratio), h: Math.floor(height * ratio) };
      const display = canvas.h - Math.ceil(insets.top * ratio) - Math.ceil(insets.bottom * ratio);
      assert.equal(s.display.width_px, canvas.w);
      assert.equal(s.display.height_px, display);
      assert.ok(Math.abs(s.safe[1] - insets.top) < 0.5 && Math.abs(s.safe[3] - (height - insets.bottom)) < 0.5,
                `the safe area on the page: ${s.safe}`);
      // The room fills the width and is centred in the safe area.
      const top = s.fit.oy, bottom = s.fit.oy + 640 * s.fit.scale;
      assert.ok(Math.abs(s.fit.scale * 540 - width) < 1);
      assert.ok(top >= s.safe[1] && bottom <= s.safe[3], `the room spans ${top} to ${bottom}`);
      assert.ok(Math.abs((top - s.safe[1]) - (s.safe[3] - bottom)) < 1, 'centred in the safe area');
      // The banner's bottom edge is the safe area's, and its log line says so in display pixels.
      assert.ok(Math.abs(s.banner[3] - s.safe[3]) < 0.5, `the banner ends at ${s.banner[3]}`);
      const moved = log.find((line) => line.startsWith('--Moved banner to: '));
      const [x, y] = moved.slice('--Moved banner to: '.length).split(',').map(Number);
      const bannerHeight = (s.banner[3] - s.banner[1]) * ratio;
      assert.ok(Math.abs(y + bannerHeight - display) < 1, `${moved}, banner ${bannerHeight} px high`);
      assert.ok(Math.abs(2 * x + (s.banner[2] - s.banner[0]) * ratio - canvas.w) < 1, 'centred');

      // As drawn: the banner's grey down to the safe area's edge, the cover's continuation
      // (not the page's black) under the notch and the home indicator.
      const file = await h.shot(page, 'tall-safe-area');
      const [notch, bannerEnd, indicator] = await h.pixels(browser, file, [
        [width / 2, insets.top / 2], [s.banner[2] - 20, s.banner[3] - 2],
        [width / 2, height - insets.bottom / 2]], width);
      assert.deepEqual(bannerEnd, [236, 236, 236], 'the banner placeholder');
      for (const [what, colour] of [['the notch', notch], ['the home indicator', indicator]]) {
        assert.ok(colour.some((c) => c > 40), `${what}: ${colour}, the page's black`);
        assert.notDeepEqual(colour, [236, 236, 236], `${what}: the banner`);
      }
    } finally {
      await browser.close();
    }
  });

  it('runs under its Content-Security-Policy with no violation, sets the audio session',
     async () => {
    const browser = await h.launch();
    try {
      const device = { ...h.phones.tall };
      delete device.os;
      const context = await browser.newContext(device);
      // A browser with an audio session (Safari on iOS 17 and later).
      await context.addInitScript(() => {
        navigator.audioSession = { type: 'auto' };
      });
      const page = await context.newPage();
      const log = [];
      page.on('console', (m) => log.push(m.text()));
      await context.addInitScript(() => {
        document.addEventListener('securitypolicyviolation', (e) => {
          console.log(`csp violation: ${e.effectiveDirective} ${e.blockedURI}`);
        });
      });
      const response = await page.goto(server.url);
      assert.match(response.headers()['content-security-policy'], /frame-ancestors 'none'/);
      await h.begin(page, h.phones.tall);
      await h.tap(page, 'osolawat');
      await h.until(page, (s) => s.voices.length > 0 || h.has(s, 'j7sol'), 'the song list');
      assert.equal(await h.quietly(page, 'navigator.audioSession.type'), 'playback');
      assert.deepEqual(h.violations(log), [], 'nothing the page needs is refused');

      // The policy is in force: an inline script, a script from elsewhere and an inline
      // handler are refused, and each is reported.
      const ran = await h.quietly(page, `(() => {
        const inline = document.createElement('script');
        inline.textContent = 'window.inlineRan = true';
        document.body.appendChild(inline);
        const foreign = document.createElement('script');
        foreign.src = 'https://scripts.example/x.js';
        document.body.appendChild(foreign);
        const button = document.createElement('button');
        button.setAttribute('onclick', 'window.handlerRan = true');
        document.body.appendChild(button);
        button.click();
        return { inline: !!window.inlineRan, handler: !!window.handlerRan };
      })()`);
      assert.deepEqual(ran, { inline: false, handler: false });
      for (let i = 0; i < 20 && h.violations(log).length < 3; i++) await page.waitForTimeout(50);
      // (Each once per policy: the header's and the meta element's.)
      assert.deepEqual([...new Set(h.violations(log))].sort(), ['csp violation: script-src-attr inline',
        'csp violation: script-src-elem https://scripts.example/x.js',
        'csp violation: script-src-elem inline']);
    } finally {
      await browser.close();
    }
  });
});
