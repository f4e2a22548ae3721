// One version per page, whatever is cached and whatever the network serves. A first visit cut
// off part-way through the offline copy (10, 50 and 90 % of its bytes), a new version deployed,
// then a launch online and one offline; and a new version deployed during a first visit
// (before its worker, and while its copy fills). Each ends in a working app of one version
// (the old one completed, or the new one whole): its page, script and files of that version,
// the copy complete, song 7 playing (its package is the one a mixed copy once got wrong), and
// the fault screen never shown.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

// A copy of the built page as a new version: page.js and index.html marked, and every media
// package changed by a byte (as a new build of its art would), the manifests written again as
// the build writes them. The packages' last byte is the end of an Ogg page or a PNG's IEND
// checksum: a package whose size and hash differ, as a rebuilt one's do, yet holding the same
// files (the last file ends before it).
const newVersion = (mark) => h.newVersion(mark, {
  change(dir) {
    const media = JSON.parse(fs.readFileSync(path.join(dir, 'media.json'), 'utf8'));
    for (const p of media.packages.slice(1)) {
      fs.appendFileSync(path.join(dir, p.file), Buffer.from([0]));
      p.size += 1;
    }
    fs.writeFileSync(path.join(dir, 'media.json'), JSON.stringify(media) + '\n');
  },
});

// What a page runs, read across the page's own reloads (a move to one version loads it again).
async function look(page) {
  try {
    return await h.quietly(page, `(async () => window.brisamoPage && ({
      version: brisamoPage.version, fault: brisamoPage.fault, frame: brisamoPage.firstFrameMs,
      started: brisamoPage.started, offered: !document.getElementById('start').hidden,
      faultShown: !document.getElementById('fault').hidden,
      copy: brisamoPage.offline, script: window.brisamoMark || null,
      html: (document.querySelector('meta[name=brisamo-mark]') || { content: null }).content,
      worker: navigator.serviceWorker.controller &&
        (await caches.keys()).filter((k) => k.startsWith('brisamo-')),
    }))()`);
  } catch (err) {
    return null;  // between two documents
  }
}

// Waits until the page runs one version's app with its copy complete; fails at once on the
// fault screen. Resolves to what it runs.
async function settles(page, what, timeout = 90000) {
  const end = Date.now() + timeout;
  let seen;
  for (;;) {
    seen = await look(page);
    if (seen) {
      assert.ok(!seen.fault && !seen.faultShown, `${what}: the fault screen: ${seen.fault}`);
      if (seen.frame !== null && seen.copy && seen.copy.copy === 'complete' &&
          seen.copy.version === seen.version) return seen;
    }
    if (Date.now() > end) throw new Error(`${what}: not settled in ${timeout} ms: ${JSON.stringify(seen)}`);
    await page.waitForTimeout(200);
  }
}

// The app works: started, song 7 from the list, playing.
async function works(page, what) {
  for (let i = 0; ; i++) {
    const seen = await look(page);
    if (seen.started) break;
    if (seen.offered) await h.fingerTap(page, 180, 320);
    assert.ok(i < 100, `${what}: the app did not start`);
    await page.waitForTimeout(100);
  }
  await h.until(page, (s) => h.has(s, 'osolawat'), `${what}: the home screen`);
  await h.tap(page, 'osolawat');
  await h.until(page, (s) => h.has(s, 'j7sol'), `${what}: the song list`, 15000);
  await h.tap(page, 'j7sol');
  await h.until(page, (s) => s.voices.some((v) => v.sound === 'lagu7' && v.position > 0) &&
                             s.waiting.length === 0, `${what}: song 7 playing`, 30000);
  const seen = await look(page);
  assert.ok(!seen.fault && !seen.faultShown, `${what}: ${seen.fault}`);
}

// One version in everything the page runs: its index.html, page.js and the version it asks for
// are one, and the only copy is that version's.
function oneVersion(seen, versions, what) {
  const mark = seen.version === versions.v1 ? null : 'v2';
  assert.ok(seen.version === versions.v1 || seen.version === versions.v2, `${what}: ${seen.version}`);
  assert.equal(seen.html, mark, `${what}: index.html of version ${seen.version}`);
  assert.equal(seen.script, mark, `${what}: page.js of version ${seen.version}`);
  assert.deepEqual(seen.worker, [`brisamo-${seen.version}`], `${what}: the copies`);
}

const launch = async (context, url) => {
  const page = await context.newPage();
  await page.goto(url);
  return page;
};

describe('one version per page', () => {
  let server, v2Server, browser, v2;
  const versions = {};
  before(async () => {
    v2 = newVersion('v2');
    versions.v1 = h.siteBuild(h.site).version;
    versions.v2 = h.siteBuild(v2).version;
    server = await h.serve();
    v2Server = await h.serve(v2);
    browser = await h.launch();
  });
  after(async () => {
    if (browser) await browser.close();
    if (server) server.stop();
    if (v2Server) v2Server.stop();
    fs.rmSync(v2, { recursive: true, force: true });
  });
  // The copy's bytes as the network carries them: a file's Brotli copy where the build wrote
  // one (the browser accepts it), else the file.
  const copyBytes = () => h.siteBuild(h.site).files.reduce((sum, [name, , size]) => {
    const br = path.join(h.site, `${name}.br`);
    return sum + (fs.existsSync(br) ? fs.statSync(br).size : size);
  }, 0);

  for (const cut of [0.1, 0.5, 0.9]) {
    it(`a first visit cut at ${cut * 100} % of the copy, a new version, online, then offline`, async () => {
      const net = await h.proxy(server.url);
      const { context, page } = await h.openPhone(browser, net.url, 'short',
        { serviceWorkers: 'allow', stores: false, waitForFrame: false });
      try {
        // Cut once the network has carried that much of the copy (its bytes as sent: the
        // app compressed, the media not).
        for (let i = 0; net.bytes < cut * copyBytes(); i++) {
          assert.ok(i < 3000, `the first visit carried ${net.bytes} bytes in 60 s`);
          await page.waitForTimeout(20);
        }
        net.network = 'down';
        const cutOff = await look(page);
        assert.ok(!cutOff || !cutOff.copy || cutOff.copy.copy !== 'complete', 'the copy was complete before the cut');
        const reached = net.bytes;
        await page.close();
        assert.ok(reached < copyBytes(), `cut after ${reached} bytes`);

        // The site moves to version 2; the next launch is online.
        net.to(v2Server.url);
        net.network = 'up';
        let next = await launch(context, net.url);
        let seen = await settles(next, `online after a cut at ${reached} bytes`);
        oneVersion(seen, versions, 'online');
        await works(next, 'online');
        const settled = seen.version;
        await next.close();

        // And offline: the copy completed runs.
        net.network = 'down';
        next = await launch(context, net.url);
        seen = await settles(next, 'offline', 30000);
        oneVersion(seen, versions, 'offline');
        assert.equal(seen.version, settled);
        await works(next, 'offline');
      } finally {
        await context.close();
        net.stop();
      }
    });
  }

  // A deploy during a first visit: with the page loaded and its worker not yet fetched (the
  // page is version 1, the worker version 2), and with the worker of version 1 filling the copy.
  const deploys = [
    ['before its worker', (p) => p === '/sw.js' || /^\/(brisamo|media)/.test(p),
     (net) => net.requests.includes('GET /page.js')],
    ['while its copy fills', (p) => /^\/media-(prayer|song)/.test(p),
     (net) => net.requests.includes('GET /media-rest.pack')],
  ];
  for (const [when, held, ready] of deploys) {
    it(`a new version deployed during a first visit, ${when}`, async () => {
      const net = await h.proxy(server.url);
      net.hold(held);
      const { context, page } = await h.openPhone(browser, net.url, 'short',
        { serviceWorkers: 'allow', stores: false, waitForFrame: false });
      try {
        for (let i = 0; !ready(net); i++) {
          assert.ok(i < 300, `not ready in 30 s: ${net.requests.join(' ')}`);
          await page.waitForTimeout(100);
        }
        await page.waitForTimeout(500);
        net.to(v2Server.url);
        net.hold(() => false);
        const seen = await settles(page, `deployed ${when}`);
        oneVersion(seen, versions, `deployed ${when}`);
        assert.equal(seen.version, versions.v2, 'the old version cannot be completed any more');
        await works(page, `deployed ${when}`);
      } finally {
        net.hold(() => false);
        await context.close();
        net.stop();
      }
    });
  }
});
