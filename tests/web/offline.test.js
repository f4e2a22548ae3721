// The offline copy (web/sw.js) as a phone's network sees it, through a proxy that counts every
// request: a first visit fetches each file once; a later launch online fetches only the
// version manifest (sw.js); a launch without a network, or on one that takes requests and never
// answers, starts from the copy; a new version replaces the old one only whole, and a launch
// never mixes the files of two versions.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

// Loads the page in a new tab of `context` and waits for the app's first frame.
async function launch(context, url) {
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  const started = Date.now();
  await page.goto(url);
  await h.firstFrame(page);
  return { page, log, ms: Date.now() - started };
}

const copyReport = (page) => h.quietly(page, 'window.brisamoPage.offline');
async function copyComplete(page) {
  for (let i = 0; i < 300; i++) {
    const report = await copyReport(page);
    if (report && report.copy === 'complete') return report;
    assert.ok(!report || report.copy !== 'incomplete', `the copy failed: ${report && report.error}`);
    await page.waitForTimeout(100);
  }
  throw new Error('the offline copy was not completed in 30 s');
}
// What the page runs: the marks of its page.js and index.html, and the copies it has.
const running = (page) => h.quietly(page, `caches.keys().then((keys) => ({
  script: window.brisamoMark || null,
  html: (document.querySelector('meta[name=brisamo-mark]') || { content: null }).content,
  caches: keys }))`);

describe('the offline copy', () => {
  let server, net, browser, stop;
  const dirs = [];
  before(async () => ({ server, net, browser, stop } = await h.network()));
  after(async () => {
    if (stop) await stop();
    for (const dir of dirs) fs.rmSync(dir, { recursive: true, force: true });
  });

  it('fetches each file once, then only the version manifest, and starts without a network',
     async () => {
    const { files, version } = h.siteBuild(h.site);
    const { context, page } = await h.openPhone(browser, net.url, 'short',
                                                { serviceWorkers: 'allow', stores: false });
    try {
      assert.equal((await copyComplete(page)).version, version);
      // Every file of the manifest once (the page itself as "/"), and the worker once.
      const expected = { '/': 1, '/sw.js': 1 };
      for (const [name] of files) if (name !== 'index.html') expected['/' + name] = 1;
      assert.deepEqual(net.counts(), expected);
      const copy = await h.quietly(page, `caches.keys().then(async (keys) =>
        ({ keys, files: (await (await caches.open(keys[0])).keys()).length }))`);
      assert.deepEqual(copy, { keys: [`brisamo-${version}`], files: files.length });
      await page.close();

      // A later launch online: the browser asks for sw.js (the version manifest), nothing else.
      let from = net.requests.length;
      let again = await launch(context, net.url);
      await again.page.waitForTimeout(1000);  // the browser's update check, in the background
      const later = net.counts(from);
      assert.ok(Object.keys(later).every((p) => p === '/sw.js') && (later['/sw.js'] || 0) <= 1,
                `a second launch fetched ${JSON.stringify(later)}`);
      await again.page.close();

      // No network at all, then one that takes requests and never answers: the copy starts.
      for (const network of ['down', 'hang']) {
        net.network = network;
        from = net.requests.length;
        again = await launch(context, net.url);
        const s = await h.until(again.page, (st) => h.has(st, 'odoa'), `the home screen, network ${network}`);
        assert.equal(s.room, 'rm_awal');
        assert.ok(again.ms < 5000, `network ${network}: the first frame took ${again.ms} ms`);
        await again.page.close();
      }
    } finally {
      net.network = 'up';
      await context.close();
    }
  });

  it('takes a new version only whole, and never mixes two versions', async () => {
    const v2 = h.newVersion('v2');
    dirs.push(v2);
    // A server half-way through an update: the new manifest, but the old page.js beside it.
    const torn = h.newVersion('v2');
    dirs.push(torn);
    fs.copyFileSync(path.join(h.site, 'page.js'), path.join(torn, 'page.js'));
    const tornServer = await h.serve(torn);
    const v2Server = await h.serve(v2);
    const own = await h.proxy(server.url);
    const { context, page } = await h.openPhone(browser, own.url, 'short',
                                                { serviceWorkers: 'allow', stores: false });
    try {
      await copyComplete(page);
      const v1 = h.siteBuild(h.site).version;
      assert.deepEqual(await running(page), { script: null, html: null, caches: [`brisamo-${v1}`] });
      await page.close();

      // The torn update fails its check and changes nothing: the next launch is all version 1.
      own.to(tornServer.url);
      let next = await launch(context, own.url);
      assert.equal(await h.checkForUpdate(next.page), 'redundant');
      assert.equal((await running(next.page)).script, null);
      await next.page.close();
      next = await launch(context, own.url);
      let seen = await running(next.page);
      assert.equal(seen.script, null);
      assert.equal(seen.html, null);

      // The whole new version installs in the background while version 1 runs on...
      own.to(v2Server.url);
      assert.equal(await h.checkForUpdate(next.page), 'installed');
      seen = await running(next.page);
      assert.equal(seen.script, null, 'the open page keeps version 1');
      await next.page.close();

      // ...and the next launch, once no page of version 1 is open, is all version 2, with the
      // old copy gone.
      next = await launch(context, own.url);
      seen = await running(next.page);
      assert.deepEqual(seen, { script: 'v2', html: 'v2', caches: [`brisamo-${h.siteBuild(v2).version}`] });
      await h.until(next.page, (s) => h.has(s, 'odoa'), 'the home screen of version 2');
    } finally {
      await context.close();
      own.stop();
      tornServer.stop();
      v2Server.stop();
    }
  });
});
