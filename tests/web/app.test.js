// The app in a real mobile browser, walked as a child (or a parent) would on both phones:
// the home screen, a prayer and its narration, the songs and the player, the interstitial,
// the exit room with a store link and sharing (through the parental gate on iOS), and the back
// key; no Content-Security-Policy violation on the way. Screenshots of every screen go to
// build-web/screenshots/<phone>-<screen>.png.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const settings = require('node:fs').readFileSync(require('node:path').join(__dirname,
  '../../app/settings.txt'), 'utf8');
const setting = (name) => new RegExp(`^${name}\\s*=\\s*(\\S+)`, 'm').exec(settings)[1];

const labelAt = (s, x) => {
  const t = s.texts.find((text) => Math.abs(text.x - x) < 0.5);
  return t && t.text;
};

let server, browser;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

for (const name of Object.keys(h.phones)) {
  describe(`${name} phone`, () => {
    it('shows the home screen at the device density, knows the OS and keeps awake', async () => {
      const { context, page, phone } = await h.openPhone(browser, server.url, name);
      try {
        const s = await h.until(page, (st) => h.has(st, 'odoa'), 'the home screen');
        assert.equal(s.room, 'rm_awal');
        assert.equal(s.os, phone.os);
        // Display pixels from the canvas's CSS size times the ratio, 160 dpi per unit of ratio.
        assert.equal(s.display.width_px, Math.floor(phone.viewport.width * phone.deviceScaleFactor));
        assert.equal(s.display.height_px, Math.floor(phone.viewport.height * phone.deviceScaleFactor));
        assert.equal(s.display.vdpi, 160 * phone.deviceScaleFactor);
        // The room fills the width and is centred vertically.
        assert.ok(Math.abs(s.fit.scale * 540 - phone.viewport.width) < 1);
        assert.ok(Math.abs(2 * s.fit.oy + 640 * s.fit.scale - phone.viewport.height) < 1);
        const canvas = await page.evaluate(() => {
          const c = document.getElementById('canvas');
          return { w: c.width, h: c.height, scrollY: window.scrollY,
                   scrollH: document.documentElement.scrollHeight };
        });
        assert.equal(canvas.w, s.display.width_px);
        assert.equal(canvas.scrollH, phone.viewport.height, 'the page does not scroll');
        await h.until(page, (st) => st.awake, 'keep-awake, asked on phones');
        await h.shot(page, `${name}-home`);
      } finally {
        await context.close();
      }
    });

    it('walks prayers, a narration, songs, the player and the interstitial', async () => {
      const { context, page, log } = await h.openPhone(browser, server.url, name);
      try {
        await h.until(page, (s) => h.has(s, 'odoa'), 'the home screen');
        await h.tap(page, 'odoa');
        let s = await h.until(page, (st) => h.has(st, 'ojd12') && h.has(st, 'exitawal'),
                              'the prayer list');
        await h.shot(page, `${name}-prayers`);

        await h.tap(page, 'ojd3');
        s = await h.until(page, (st) => h.has(st, 'od3') && h.voice(st, 'soundd3'), 'narration 3');
        const early = h.voice(s, 'soundd3').position;
        await page.waitForTimeout(1000);
        s = await h.state(page);
        const later = h.voice(s, 'soundd3');
        assert.ok(later && !later.paused, 'the narration plays on');
        // The audio clock runs in real time: about one second more, give or take a buffer.
        assert.ok(later.position - early > 0.6 && later.position - early < 1.6,
                  `narration advanced ${later.position - early} s in 1 s`);
        await h.shot(page, `${name}-prayer-page`);

        await h.tap(page, 'object394');
        s = await h.until(page, (st) => h.has(st, 'ojd1') && !h.has(st, 'od3'), 'back to the list');
        assert.equal(h.voice(s, 'soundd3'), undefined, 'the list stops the narration');
        await h.tap(page, 'exitawal');
        await h.until(page, (st) => h.has(st, 'osolawat'), 'home again');

        await h.tap(page, 'osolawat');
        await h.until(page, (st) => st.room === 'rm_main' && h.has(st, 'j19sol'), 'the song list');
        await h.shot(page, `${name}-songs`);

        await h.tap(page, 'j7sol');
        // Its package may still be on its way: longer than a frame's wait.
        s = await h.until(page, (st) => h.has(st, 'oPlayer_Minimalist7sol') && h.voice(st, 'lagu7'),
                          'song 7 playing', 30000);
        const player = h.element(s, 'oPlayer_Minimalist7sol').fields;
        const bar = { x: +player.x_bar, y: +player.y_bar, w: +player.size_bar_x };
        const elapsedX = bar.x - 50;
        const first = labelAt(s, elapsedX);
        assert.match(first, /^\d\d:\d\d$/);
        await page.waitForTimeout(2200);
        s = await h.state(page);
        assert.notEqual(labelAt(s, elapsedX), first, 'the elapsed label moves on');
        assert.ok(h.voice(s, 'lagu7').looped, 'a song page loops its song');
        await h.shot(page, `${name}-song-page`);

        // A tap three quarters along the bar jumps there.
        const length = +h.element(s, 'oPlayer_Minimalist7sol').fields.length;
        await h.tapRoom(page, bar.x + 0.75 * bar.w, bar.y);
        s = await h.until(page, (st) => h.voice(st, 'lagu7') &&
                          Math.abs(h.voice(st, 'lagu7').position - 0.75 * length) < 0.05 * length,
                          'the seek to three quarters');
        await h.shot(page, `${name}-song-seek`);

        // The list button, then the home-room button: the song stops, and leaving the songs
        // room shows the interstitial it asked for when it started. (The back gesture:
        // back.test.js.)
        await h.tap(page, 'object7sol');
        s = await h.until(page, (st) => h.has(st, 'object34sol') && h.has(st, 'j1sol'), 'the list');
        assert.equal(s.voices.length, 0, 'the list stops the song');
        await h.tap(page, 'object34sol');
        s = await h.until(page, (st) => h.has(st, 'osolawat'), 'home from the songs room');
        if (s.interstitial) await h.shot(page, `${name}-interstitial`);
        await h.closeInterstitial(page);
        s = await h.until(page, (st) => h.has(st, 'osolawat') && !st.interstitial, 'home again');
        assert.equal(s.room, 'rm_awal');
        assert.deepEqual(h.violations(log), []);
      } finally {
        await context.close();
      }
    });

    // On iOS the parental gate stands in front of every way out (on by default there only),
    // and the addresses are the App Store's.
    it('opens a store page, shares through the clipboard and ends on the back key', async () => {
      const { context, page, phone, log } = await h.openPhone(browser, server.url, name);
      const ios = phone.os === 'ios';
      const own = (setting_name) => setting(ios ? `${setting_name}_ios` : setting_name);
      try {
        await h.until(page, (s) => h.has(s, 'exitpromo'), 'the home screen');
        await h.tap(page, 'exitpromo');
        await h.until(page, (s) => s.room === 'rm_awal1' && h.has(s, 'oedukasi'), 'the exit room');
        await h.shot(page, `${name}-exit-room`);

        const opened = context.waitForEvent('page');
        await h.tap(page, 'oedukasi');
        if (ios) {
          await h.until(page, (st) => h.has(st, 'ujian'), 'the parental gate');
          await page.waitForTimeout(500);
          assert.equal((await h.state(page)).opened.length, 0, 'nothing opens behind the gate');
          await h.shot(page, `${name}-gate`);
          await h.passGate(page);
        }
        const store = await opened;
        await store.waitForLoadState();
        assert.equal(store.url(), own('education_app_url'));
        assert.equal(await store.evaluate(() => window.opener), null, 'no way back to the app');
        await store.close();

        await h.tap(page, 'o_share');
        if (ios) await h.passGate(page);
        const s = await h.until(page, (st) => st.notice, 'the clipboard notice');
        assert.deepEqual(s.shared, [`Brisamo at ${own('share_url')}`]);
        const clip = await page.evaluate(() => navigator.share ? null
                                                               : navigator.clipboard.readText());
        if (clip !== null) assert.equal(clip, s.shared[0]);
        await h.shot(page, `${name}-shared`);

        await page.keyboard.press('Backspace');
        await h.until(page, (st) => st.ended, 'the app ended by the back key');
        assert.ok(!log.some((line) => line.includes('blocked the new tab')), 'no tab reported as blocked');
        assert.deepEqual(h.violations(log), []);
      } finally {
        await context.close();
      }
    });
  });
}

it('reports a store page that the browser does not open', async () => {
  const { context, page, log } = await h.openPhone(browser, server.url, 'short');
  try {
    // What a pop-up blocker does: window.open hands back no tab.
    await page.evaluate(() => { window.open = () => null; });
    await h.tap(page, 'exitpromo');
    await h.until(page, (s) => h.has(s, 'oedukasi'), 'the exit room');
    await h.tap(page, 'oedukasi');
    await h.until(page, (s) => s.opened.length === 1, 'the store address asked for');
    const url = setting('education_app_url');
    for (let i = 0; i < 20 && !log.some((line) => line.includes('blocked the new tab')); i++) {
      await page.waitForTimeout(50);
    }
    assert.ok(log.includes(`open_url: ${url}: the browser blocked the new tab`), log.join('\n'));
  } finally {
    await context.close();
  }
});
