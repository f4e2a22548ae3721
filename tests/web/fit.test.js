// The room never under the banner, in the web build on displays whose margin below the room is
// lower than the banner: a tall phone in landscape (915 x 412), a 4:3 tablet in landscape
// (2048 x 1536 at 320 dpi) and in portrait (1536 x 2048). On song 7's page the room's place (the
// app's own fit) ends above the banner, the page's buttons stand clear of it, the room is as
// large as the display less the banner allows, and the list button, in the row the banner
// covered, answers a tap where it is drawn.
// Screenshots of each go to build-web/screenshots/song-page-<display>.png, one pixel per CSS
// pixel (docs/screens/ holds copies).
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const android = h.phones.short.userAgent;
const displays = [
  ['915x412', { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625 }],
  ['2048x1536', { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2 }],
  ['1536x2048', { viewport: { width: 768, height: 1024 }, deviceScaleFactor: 2 }],
];
const screens = process.env.BRISAMO_WEB_SHOTS || path.join(h.root, 'build-web/screenshots');

describe('the room and the banner', () => {
  let server, browser;
  before(async () => {
    server = await h.serve();
    browser = await h.launch();
  });
  after(async () => {
    await browser.close();
    server.stop();
  });

  for (const [name, display] of displays) {
    it(`keeps song 7's page clear of the banner at ${name}`, async () => {
      h.phones[name] = { ...display, isMobile: true, hasTouch: true, userAgent: android };
      const { context, page } = await h.openPhone(browser, server.url, name);
      try {
        await h.tap(page, 'osolawat');
        await h.until(page, (s) => h.has(s, 'j7sol'), 'the song list', 15000);
        await h.closeInterstitial(page);  // where the home room's showed as it ended
        await h.tap(page, 'j7sol');
        let s = await h.until(page, (st) => st.banner && h.has(st, 'oPlayer_Minimalist7sol') &&
          st.voices.some((v) => v.sound === 'lagu7') && st.waiting.length === 0, 'song 7', 30000);
        const [, bannerTop, , bannerBottom] = s.banner;
        const { width, height } = display.viewport;
        // The room ends above the banner, and fills the display less the banner's height.
        const roomBottom = s.fit.oy + 640 * s.fit.scale;
        assert.ok(roomBottom <= bannerTop + 0.5, `room to ${roomBottom}, banner from ${bannerTop}`);
        const scale = Math.min(width / 540, (height - (bannerBottom - bannerTop)) / 640);
        assert.ok(Math.abs(s.fit.scale - scale) < 0.01, `scale ${s.fit.scale}, not ${scale}`);
        // Every pressable part of the page lies above the banner.
        for (const e of s.elements.filter((el) => el.box)) {
          const bottom = h.toPage(s, 0, e.box[3]).y;
          assert.ok(bottom <= bannerTop + 0.5, `${e.kind} reaches ${bottom}, banner from ${bannerTop}`);
        }
        fs.mkdirSync(screens, { recursive: true });
        await page.screenshot({ path: path.join(screens, `song-page-${name}.png`), scale: 'css' });
        // Its list button, in the row the banner used to cover, answers where it is drawn.
        await h.tap(page, 'object7sol');
        await h.until(page, (st) => h.has(st, 'j1sol'), 'the list from the list button');
      } finally {
        await context.close();
        delete h.phones[name];
      }
    });
  }
});
