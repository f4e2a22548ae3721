// An update that arrives, though a phone keeps the app's page alive for days: with a new
// version complete (its worker installed and waiting beside a page of the old one), the page
// moves to it by itself when shown again after an hour or more hidden, but only on its start
// or home screen with nothing sounding; and a cold start runs it. The page's clock (Date.now)
// and its visibility are the test's: an hour passes in an instant.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const h = require('./harness');

// A copy of the built page as a new version: page.js marked, the manifest written again.
const newVersion = () => h.newVersion('v2', { html: false });

const version = (page) => h.quietly(page, 'window.brisamoPage && window.brisamoPage.firstFrameMs !== null ' +
  '? { version: brisamoPage.version, mark: window.brisamoMark || null } : null').catch(() => null);

// The page hidden for `ms` by its own clock, then shown again.
async function hideFor(page, ms) {
  await h.quietly(page, `(() => {
    const real = Date.now.bind(Date);
    const hide = (hidden) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      document.dispatchEvent(new Event('visibilitychange'));
    };
    hide(true);
    Date.now = () => real() + ${ms};
    hide(false);
  })()`);
}

// The version a page runs `ms` from now (across its own reload, when it moves).
async function after_(page, ms) {
  const end = Date.now() + ms;
  let seen = null;
  while (Date.now() < end) {
    seen = (await version(page)) || seen;
    await page.waitForTimeout(200);
  }
  return (await version(page)) || seen;
}

describe('a new version that arrives', () => {
  let server, v2Server, browser, v2, versions;
  before(async () => {
    v2 = newVersion();
    versions = { v1: h.siteBuild(h.site).version, v2: h.siteBuild(v2).version };
    server = await h.serve();
    v2Server = await h.serve(v2);
    browser = await h.launch();
  });
  after(async () => {
    await browser.close();
    server.stop();
    v2Server.stop();
    fs.rmSync(v2, { recursive: true, force: true });
  });

  // A context with version 1's copy complete and its page open on the start screen, then
  // version 2 on the server and complete beside it, waiting.
  async function withNewVersionWaiting() {
    const net = await h.proxy(server.url);
    const { context, page } = await h.openPhone(browser, net.url, 'short',
      { serviceWorkers: 'allow', stores: false, waitForFrame: false });
    await h.firstFrame(page);
    await h.copyComplete(page);
    assert.deepEqual(await version(page), { version: versions.v1, mark: null });
    net.to(v2Server.url);
    assert.equal(await h.checkForUpdate(page), 'installed');
    return { net, context, page };
  }

  // [hidden for, on the screen, moves]
  const cases = [
    ['59 minutes', 59 * 60000, false],
    ['an hour', 3600000, true],
  ];
  for (const [what, ms, moves] of cases) {
    it(`on the start screen, hidden for ${what}: ${moves ? 'moves' : 'stays'}`, async () => {
      const { net, context, page } = await withNewVersionWaiting();
      try {
        assert.deepEqual(await after_(page, 2500), { version: versions.v1, mark: null }, 'not while shown');
        await hideFor(page, ms);
        const seen = await after_(page, 4000);
        assert.deepEqual(seen, moves ? { version: versions.v2, mark: 'v2' } : { version: versions.v1, mark: null });
        if (moves) await h.until(page, (s) => h.has(s, 'osolawat'), 'the home screen of version 2');
      } finally {
        await context.close();
        net.stop();
      }
    });
  }

  // A cold start: the app's page closed (or dropped from memory by the phone) and the app
  // launched again, with no other page of version 1 open: the launch runs version 2, and
  // version 1's copy is gone. With another page of version 1 open, the launch is not a cold
  // start and keeps version 1 (taking over would refuse that page's next file, perhaps in the
  // middle of a song), its copy and version 2's both kept.
  // [another page of version 1 open, the version the launch runs]
  const launches = [
    [false, 'v2'],
    [true, 'v1'],
  ];
  for (const [other, runs] of launches) {
    it(`at a launch, its page closed before${other ? ', another page of version 1 open' : ''}: runs ${runs}`, async () => {
      const { net, context, page } = await withNewVersionWaiting();
      try {
        if (other) {
          const open = await context.newPage();
          await open.goto(net.url);
          await h.firstFrame(open);
        }
        await page.close();
        const launched = await context.newPage();
        await launched.goto(net.url);
        const seen = await after_(launched, 6000);
        assert.deepEqual(seen, runs === 'v2' ? { version: versions.v2, mark: 'v2' } : { version: versions.v1, mark: null });
        await h.until(launched, (s) => h.has(s, 'osolawat'), 'the home screen');
        const copies = (await h.quietly(launched, 'caches.keys()')).sort();
        assert.deepEqual(copies, runs === 'v2' ? [`brisamo-${versions.v2}`] : [`brisamo-${versions.v1}`, `brisamo-${versions.v2}`].sort());
      } finally {
        await context.close();
        net.stop();
      }
    });
  }

  it('waits while a song sounds, and moves once the app is home and silent', async () => {
    const { net, context, page } = await withNewVersionWaiting();
    try {
      await h.begin(page, h.phones.short);
      await h.tap(page, 'osolawat');
      await h.until(page, (s) => h.has(s, 'j7sol'), 'the song list', 15000);
      await h.tap(page, 'j7sol');
      await h.until(page, (s) => s.voices.some((v) => v.sound === 'lagu7' && !v.paused), 'song 7', 30000);
      await hideFor(page, 2 * 3600000);
      assert.deepEqual(await after_(page, 3000), { version: versions.v1, mark: null }, 'not while it sounds');
      // Back home through the list and the home-room button (the interstitial closed).
      await h.tap(page, 'object7sol');
      await h.until(page, (s) => h.has(s, 'object34sol'), 'the list');
      await h.tap(page, 'object34sol');
      await h.until(page, (s) => h.has(s, 'osolawat'), 'home');
      await h.closeInterstitial(page);
      assert.deepEqual(await after_(page, 5000), { version: versions.v2, mark: 'v2' });
    } finally {
      await context.close();
      net.stop();
    }
  });
});
