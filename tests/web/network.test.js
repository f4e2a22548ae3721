// A copy that lasts, and says when it cannot be had. With the service worker, from a cold
// profile each: a first visit whose network goes away under the bar, and one whose network
// takes requests and never answers, show the app's own message and go on by themselves once
// the network is back; the complete copy asks to be kept for good and the page reports the
// answer; a copy the browser deleted is rebuilt online without a fault, and offline the app's
// own message shows in place of the browser's error page, until the network returns.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const message = 'Sambungkan ke internet untuk menyelesaikan unduhan';
const noted = (page) => h.quietly(page, `(() => {
  const note = document.getElementById('network');
  return { shown: !!note && !note.hidden && getComputedStyle(note).display !== 'none' &&
                  !document.getElementById('loading').hidden,
           text: note ? note.textContent : null,
           frame: window.brisamoPage ? brisamoPage.firstFrameMs : null,
           fault: window.brisamoPage ? brisamoPage.fault : null };
})()`).catch(() => null);

async function until(page, check, what, timeout) {
  const end = Date.now() + timeout;
  let seen;
  while (Date.now() < end) {
    seen = await noted(page);
    if (seen) assert.ok(!seen.fault, `${what}: the fault screen: ${seen.fault}`);
    if (seen && check(seen)) return seen;
    await page.waitForTimeout(100);
  }
  throw new Error(`${what}: not within ${timeout} ms: ${JSON.stringify(seen)}`);
}

describe('a first visit on a network that fails', () => {
  let net, browser, stop;
  before(async () => ({ net, browser, stop } = await h.network()));
  after(async () => stop && stop());

  // [how the network fails, how long the page may take to say so]
  const failures = [['down', 5000], ['hang', 25000]];
  for (const [mode, within] of failures) {
    it(`says so and goes on when the network returns (network ${mode})`, async () => {
      net.network = 'up';
      const code = (p) => p === '/brisamo.wasm' || p === '/media-first.pack';
      net.hold(code);
      const from = net.requests.length;
      const { context, page, log } = await h.openPhone(browser, net.url, 'short',
        { serviceWorkers: 'allow', stores: false, waitForFrame: false });
      try {
        for (let i = 0; !net.requests.slice(from).includes('GET /brisamo.js'); i++) {
          assert.ok(i < 100, `no request for the app's loader: ${net.requests.join(' ')}`);
          await page.waitForTimeout(100);
        }
        await page.waitForTimeout(500);
        // The network goes away with the app's code and first package on their way.
        net.network = mode;  // what was held stays so: cut off, or never answered
        const started = Date.now();
        const seen = await until(page, (s) => s.shown, 'the message', within);
        assert.equal(seen.text, message);
        assert.equal(seen.frame, null);
        await h.shot(page, `short-network-${mode}`);
        if (mode === 'hang') assert.ok(Date.now() - started >= 14000, 'not before 15 s without an answer');

        // It comes back: the page goes on by itself, and the message goes.
        net.network = 'up';
        net.hold(() => false);
        await until(page, (s) => s.frame !== null && !s.shown, 'the first frame once the network is back', 45000)
          .catch((err) => { throw new Error(`${err.message}\n${log.join('\n')}`); });
        await h.copyComplete(page);
      } finally {
        net.hold(() => false);
        net.network = 'up';
        await context.close();
      }
    });
  }

  it('asks to keep the copy for good, and rebuilds a deleted one', async () => {
    const { context, page } = await h.openPhone(browser, net.url, 'short',
      { serviceWorkers: 'allow', stores: false });
    try {
      await h.copyComplete(page);
      let storage;
      for (let i = 0; !(storage = await h.quietly(page, 'brisamoPage.storage')) || !storage.asked; i++) {
        assert.ok(i < 50, `no answer on the page: ${JSON.stringify(storage)}`);
        await page.waitForTimeout(100);
      }
      assert.equal(typeof storage.persisted, 'boolean');
      console.log(`persistent storage asked: ${storage.persisted}`);
      assert.equal(storage.persisted, await h.quietly(page, 'navigator.storage.persisted()'));

      // The browser deletes the copy (as it may under storage pressure, when not persistent).
      const evict = (p) => h.quietly(p, `caches.keys().then((keys) =>
        Promise.all(keys.map((k) => caches.delete(k)))).then(() => caches.keys())`);
      assert.deepEqual(await evict(page), []);
      await page.close();

      // Online: rebuilt, no fault.
      let next = await context.newPage();
      await next.goto(net.url);
      await h.begin(next, h.phones.short);
      const report = await h.copyComplete(next);
      assert.equal(await h.quietly(next, 'brisamoPage.fault'), null);
      assert.deepEqual(await h.quietly(next, 'caches.keys()'), [`brisamo-${report.version}`]);

      // Deleted again and offline: the app's own message, not the browser's error page...
      assert.deepEqual(await evict(next), []);
      await next.close();
      net.network = 'down';
      next = await context.newPage();
      const answer = await next.goto(net.url);
      assert.equal(answer.status(), 503);
      assert.equal((await next.textContent('#network')).trim(), message);
      // ...until the network is back: the page loads again by itself and the app starts.
      net.network = 'up';
      await h.firstFrame(next, 30000);
    } finally {
      net.network = 'up';
      await context.close();
    }
  });
});
