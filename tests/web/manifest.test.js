// The installable app as the browser reads it: chromium's own manifest parser (CDP's
// Page.getAppManifest) finds no error and sees the app's identity, its categories and its
// install-sheet screenshots; each screenshot is served, decodes at the size the manifest gives,
// and meets what Android's install sheet asks (each side 320 to 3840 px, the longer at most 2.3
// times the shorter, one aspect ratio per form factor, PNG or JPEG); iOS is given the app's
// name for its home screen.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

describe('the web app manifest', () => {
  let server;
  let browser;
  let page;
  before(async () => {
    server = await h.serve();
    browser = await h.launch();
    ({ page } = await h.openPhone(browser, server.url, 'short', { waitForFrame: false }));
    await h.firstFrame(page);
  });
  after(async () => {
    await browser.close();
    server.stop();
  });

  it('parses without error, with its id, categories and screenshots', async () => {
    const cdp = await page.context().newCDPSession(page);
    const { url, errors, data } = await cdp.send('Page.getAppManifest', {});
    assert.equal(url, new URL('manifest.webmanifest', server.url).href);
    assert.deepEqual(errors, []);
    const manifest = JSON.parse(data);
    // The identity stays the same wherever the folder is served (resolved against the origin).
    const { appId } = await cdp.send('Page.getAppId');
    assert.equal(manifest.id, '/brisamo');
    assert.equal(appId, new URL('/brisamo', server.url).href);
    assert.deepEqual(manifest.categories, ['education', 'kids', 'music']);
    assert.ok(manifest.screenshots.length >= 1 && manifest.screenshots.length <= 8);

    const ratios = {};
    for (const shot of manifest.screenshots) {
      assert.match(shot.type, /^image\/(png|jpeg)$/, shot.src);
      assert.ok(shot.label, `${shot.src}: a label`);
      assert.ok(['narrow', 'wide'].includes(shot.form_factor), `${shot.src}: a form factor`);
      const [w, h2] = shot.sizes.split('x').map(Number);
      // Served, of the type given, at the size given.
      const got = await h.quietly(page, `fetch(${JSON.stringify(shot.src)}).then(async (r) => {
        const bitmap = await createImageBitmap(await r.blob());
        return { status: r.status, type: r.headers.get('Content-Type'), w: bitmap.width, h: bitmap.height };
      })`);
      assert.deepEqual(got, { status: 200, type: shot.type, w, h: h2 }, shot.src);
      for (const side of [w, h2]) assert.ok(side >= 320 && side <= 3840, `${shot.src}: ${shot.sizes}`);
      assert.ok(Math.max(w, h2) <= 2.3 * Math.min(w, h2), `${shot.src}: ${shot.sizes}`);
      assert.equal(shot.form_factor === 'narrow', h2 > w, `${shot.src}: ${shot.form_factor}`);
      ratios[shot.form_factor] = ratios[shot.form_factor] || w / h2;
      assert.ok(Math.abs(ratios[shot.form_factor] - w / h2) < 1e-9, `${shot.src}: one aspect ratio`);
    }
    await cdp.detach();
  });

  it('gives iOS the app name for its home screen', async () => {
    const title = await h.quietly(page,
      'document.querySelector("meta[name=apple-mobile-web-app-title]").content');
    const manifest = await h.quietly(page, 'fetch("manifest.webmanifest").then((r) => r.json())');
    assert.equal(title, manifest.short_name);
  });
});
