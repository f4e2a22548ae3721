// The media as the page downloads them (backends/sdl/web/media_packages.txt): the first frame
// needs only the code, the font and the home screen's art, well under 4 MiB, and shows while
// every other package is held back; a screen whose art or recording has not arrived waits under
// the progress bar, its logic standing still, and the package it waits for comes next; once
// its media are in, the screen and its narration go on as they always do. A file that arrives
// damaged stops the app with one line naming it.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness');

const mib = (bytes) => (bytes / 1048576).toFixed(2);

describe('the media', () => {
  let net, browser, stop;
  before(async () => ({ net, browser, stop } = await h.network()));
  after(async () => stop && stop());

  it('shows the first frame after a small download; a screen waits for its own media',
     async () => {
    const later = (path) => path.startsWith('/media-') && path !== '/media-first.pack' &&
      path !== '/media-home-2x.pack';
    net.hold(later);
    const { context, page } = await h.openPhone(browser, net.url, 'short');
    try {
      // The home screen, every package but the first still held.
      let s = await h.until(page, (st) => h.has(st, 'odoa'), 'the home screen');
      assert.deepEqual(s.waiting, []);
      const before = net.bytes;
      console.log(`downloaded before the first frame: ${mib(before)} MiB`);
      assert.ok(before <= 4 * 1048576, `${mib(before)} MiB before the first frame`);
      assert.ok(net.requests.every((r) => !later(r.split(' ')[1])), net.requests.join(', '));

      // The prayer list's art is in the package after the first: the list waits for it, under
      // the bar, and its frames stand still.
      await h.tap(page, 'odoa');
      s = await h.until(page, (st) => st.waiting.length > 0, 'the list waiting for its art');
      assert.ok(s.waiting.includes('img/2x/obdoa.png'), s.waiting.join(' '));
      assert.ok(await page.isVisible('#loading'), 'the progress bar over the app');
      const steps = s.steps;
      await page.waitForTimeout(300);
      assert.equal((await h.state(page)).steps, steps, 'no frame runs while it waits');
      net.hold((path) => later(path) && path !== '/media-rest.pack');
      s = await h.until(page, (st) => h.has(st, 'ojd3') && st.waiting.length === 0, 'the prayer list');
      assert.ok(await page.isHidden('#loading'));

      // Prayer 3's page and narration are in a package of their own, queued behind others: the
      // page waits with its narration started and standing at 0, and its package comes next.
      await h.tap(page, 'ojd3');
      s = await h.until(page, (st) => st.waiting.includes('snd/soundd3.ogg'), 'prayer 3 waiting');
      assert.ok(s.waiting.includes('img/2x/od3.png'), s.waiting.join(' '));
      assert.equal(h.voice(s, 'soundd3').position, 0);
      const from = net.requests.length;
      net.hold(() => false);
      s = await h.until(page, (st) => st.waiting.length === 0 && h.has(st, 'od3'), 'prayer 3');
      const next = net.requests.slice(from).map((r) => r.split(' ')[1]);
      assert.equal(next.find((p) => p !== '/media-prayer-1.pack'), '/media-prayer-3.pack',
                   `asked for after the wait: ${next.join(' ')}`);
      await page.waitForTimeout(1000);
      s = await h.state(page);
      assert.ok(h.voice(s, 'soundd3').position > 0.5, 'the narration plays once it is here');
      assert.ok(await page.isHidden('#loading'));

      // Everything arrives in the end, each package once.
      for (let i = 0; !(await h.quietly(page, 'brisamoPage.mediaDone')); i++) {
        assert.ok(i < 200, 'every package in within 20 s');
        await page.waitForTimeout(100);
      }
      const packs = net.requests.filter((r) => r.includes('/media-'));
      assert.equal(new Set(packs).size, packs.length, 'no package twice');
    } finally {
      net.hold(() => false);
      await context.close();
    }
  });

  // The home screen's art is in one package per scale: the first frame asks for its own
  // scale's only (the app's scale, read from its state), and the others' come last of all. The
  // two phones draw at 2x and 3x; a small one (480 x 800 pixels) at 1x.
  const small = {
    viewport: { width: 320, height: 533 }, deviceScaleFactor: 1.5, isMobile: true, hasTouch: true,
    userAgent: h.phones.short.userAgent,
  };
  for (const [phone, scale] of [['short', 2], ['tall', 3], ['small', 1]]) {
    it(`asks for the home screen's art at its own scale only before the first frame (${phone})`, async () => {
      const from = net.requests.length;
      net.hold((path) => path.startsWith('/media-') && !/^\/media-(first|home-\dx)\.pack$/.test(path));
      if (phone === 'small') h.phones.small = small;
      const { context, page } = await h.openPhone(browser, net.url, phone);
      try {
        const s = await h.until(page, (st) => h.has(st, 'odoa'), 'the home screen');
        assert.equal(s.art_scale, scale);
        const asked = net.requests.slice(from).map((r) => r.split(' ')[1]).filter((p) => p.startsWith('/media-'));
        assert.deepEqual(asked.sort(), ['/media-first.pack', `/media-home-${s.art_scale}x.pack`]);
        net.hold(() => false);
        for (let i = 0; !(await h.quietly(page, 'brisamoPage.mediaDone')); i++) {
          assert.ok(i < 200, 'every package in within 20 s');
          await page.waitForTimeout(100);
        }
        const all = net.requests.slice(from).filter((r) => r.includes('/media-'))
          .map((r) => r.split(' ')[1]);
        const others = [1, 2, 3].filter((n) => n !== scale).map((n) => `/media-home-${n}x.pack`);
        assert.deepEqual(all.slice(-2).sort(), others, 'the other scales\' art last');
      } finally {
        net.hold(() => false);
        await context.close();
        delete h.phones.small;
      }
    });
  }

  it('shows the start picture and the bar before the app\'s code, which comes compressed', async () => {
    net.hold((p) => p === '/brisamo.wasm');
    const { context, page } = await h.openPhone(browser, net.url, 'short', { waitForFrame: false });
    try {
      // The code held back: the page's own cover and bar, the first package counted on it.
      const cover = `(() => { const img = document.getElementById('start-picture');
        return { shown: !document.getElementById('loading').hidden, width: img.naturalWidth,
                 bar: parseFloat(document.querySelector('#bar div').style.width) || 0 }; })()`;
      let c;
      for (let i = 0; ; i++) {
        c = await h.quietly(page, cover);
        if (c.width > 0 && c.bar > 0) break;
        assert.ok(i < 200, `the start picture and a bar that moved within 10 s: ${JSON.stringify(c)}`);
        await page.waitForTimeout(50);
      }
      assert.ok(c.shown && c.bar < 100, JSON.stringify(c));
      assert.equal(await h.quietly(page, 'window.brisamoPage.firstFrameMs'), null);
      const file = await h.shot(page, 'short-start-picture');
      // The cover's sky at the top, its hill at the bottom (the app's own picture, not a blank).
      const [sky, hill] = await h.pixels(browser, file, [[180, 20], [180, 560]], 360);
      assert.ok(sky[2] > 200 && sky[0] < 220, `sky ${sky}`);
      assert.ok(hill[1] > 150 && hill[0] < 150, `hill ${hill}`);

      // The code comes, Brotli-compressed, and the app starts.
      net.hold(() => false);
      await h.begin(page, h.phones.short);
      const sizes = await h.quietly(page, `performance.getEntriesByType('resource')
        .filter((e) => /brisamo\.(js|wasm)\?/.test(e.name))
        .map((e) => [e.name.split('/').pop().split('?')[0], e.encodedBodySize, e.decodedBodySize])`);
      // (brisamo.js twice: the page fetches it, then its script element takes it from the cache.)
      assert.deepEqual([...new Set(sizes.map((e) => e[0]))].sort(), ['brisamo.js', 'brisamo.wasm'],
                       JSON.stringify(sizes));
      for (const [name, wire, whole] of sizes) assert.ok(wire < 0.4 * whole, `${name}: ${wire} of ${whole} bytes`);
      assert.ok(await page.isHidden('#loading'));
    } finally {
      net.hold(() => false);
      await context.close();
    }
  });

  it('stops with one line naming a file that arrives damaged', async () => {
    // A copy of the page whose second package has one byte of a picture changed.
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brisamo-site-'));
    for (const name of fs.readdirSync(h.site)) fs.copyFileSync(path.join(h.site, name), path.join(dir, name));
    const rest = JSON.parse(fs.readFileSync(path.join(dir, 'media.json'), 'utf8')).packages[1];
    const [file, start, end] = rest.files.find((f) => f[0] === 'img/2x/obdoa.png');
    const pack = fs.readFileSync(path.join(dir, rest.file));
    pack[Math.floor((start + end) / 2)] ^= 0x20;
    fs.writeFileSync(path.join(dir, rest.file), pack);
    const own = await h.serve(dir);
    let context;
    try {
      // The damaged package may arrive before the home screen's own art, so the fault may come
      // before any frame: the page is not waited on for one.
      const opened = await h.openPhone(browser, own.url, 'short', { waitForFrame: false });
      context = opened.context;
      const page = opened.page;
      for (let i = 0; !(await h.quietly(page, 'brisamoPage.fault')); i++) {
        assert.ok(i < 300, 'the fault screen within 15 s');
        await page.waitForTimeout(50);
      }
      const line = await h.quietly(page, 'brisamoPage.fault');
      assert.match(line, new RegExp(`^/media/${file}: damaged`));
      assert.ok(await page.isVisible('#fault'));
      assert.equal(await page.textContent('#fault-line'), line);
    } finally {
      if (context) await context.close();
      own.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});
