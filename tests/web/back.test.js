// The browser's own back (its back button, a phone's back gesture) as the app's back key, the
// way a child presses it: several times in a row, without a tap in between. Each back reaches
// the app; the page stays wherever the app itself does not end (a song page, the home screen)
// and the app ends only where its back key ends it (the songs room); only a back after that
// leaves the page. The browser skips, going back, the history entries a page added without a
// user activation, so the backs go through the browser itself (harness.js), not page.goBack().
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');


describe('the back gesture', () => {
  let server;
  before(async () => { server = await h.serve(); });
  after(() => server && server.stop());

  for (const name of Object.keys(h.phones)) {
    it(`${name} phone: five backs in a row stay in the app, the songs room ends on one`, async () => {
      const phone = await h.openPhoneWithBack(server.url, name);
      const { page, back } = phone;
      try {
        const url = page.url();
        // `count` backs, no tap between them; each must reach the app as one back key.
        const backs = async (count, where) => {
          for (let i = 0; i < count; i++) {
            const before = (await h.state(page)).back_keys;
            await back();
            await h.until(page, (s) => s.back_keys === before + 1, `back ${i + 1} ${where}`);
            assert.equal(page.url(), url, `back ${i + 1} ${where}: the page stays`);
          }
          // Frames go on after the last one: the app has not ended.
          const steps = (await h.state(page)).steps;
          return h.until(page, (s) => s.steps > steps + 10 && !s.ended, `frames ${where}`);
        };

        await h.tap(page, 'osolawat');
        await h.until(page, (s) => h.has(s, 'j7sol'), 'the song list');
        await h.tap(page, 'j7sol');
        // The song's package may still be on its way (the app starts here, and a package is
        // fetched when a screen first needs it): longer than a frame's wait.
        await h.until(page, (s) => h.voice(s, 'lagu7'), 'song 7 playing', 30000);
        let s = await backs(5, 'on a song page');
        assert.ok(h.has(s, 'oPlayer_Minimalist7sol') && h.voice(s, 'lagu7'), 'the song plays on');

        await h.tap(page, 'object7sol');
        await h.until(page, (st) => h.has(st, 'object34sol'), 'the song list');
        await h.tap(page, 'object34sol');
        await h.until(page, (st) => h.has(st, 'osolawat'), 'the home screen');
        await h.closeInterstitial(page);
        s = await backs(5, 'on the home screen');
        assert.equal(s.room, 'rm_awal');
        assert.ok(h.has(s, 'odoa'), 'the home screen stays');

        // The songs room as it starts: its back key ends the app, and the page shows its end
        // screen in silence; the next back leaves the page.
        await h.tap(page, 'osolawat');
        await h.until(page, (st) => h.has(st, 'o_mainsol'), 'the songs room');
        await back();
        s = await h.until(page, (st) => st.ended, 'the app ended by the back gesture');
        assert.equal(page.url(), url);
        assert.equal(s.voices.length, 0, 'silence at the end');
        assert.ok(await page.isVisible('#end'), 'the end screen shows');
        await h.shot(page, `${name}-ended`);
        // The page steps down to its own entry when the app ends; the next back leaves it.
        for (let i = 0; (await h.quietly(page, 'history.state.brisamo')) !== 'page'; i++) {
          assert.ok(i < 40, 'the page stays on the app\'s entry after the end');
          await page.waitForTimeout(50);
        }
        await back();
        await page.waitForURL((u) => u.href !== url);
        assert.deepEqual(h.violations(phone.log), []);
      } finally {
        await phone.close();
      }
    });
  }
});
