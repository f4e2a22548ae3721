// The page as a screen reader finds it, on the tall phone (iOS, where the parental gate is on):
// chromium's own accessibility tree names the home screen's buttons, a song page's and the
// gate's (its question read out in words), each at the place of the element it stands for.
// Pressed through that tree alone (a screen reader's activation, and a keyboard's Enter), the
// app goes from home to a song page and back, and a parent passes the gate. A finger's tap
// still lands on the canvas.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

// The buttons and texts of the accessibility tree: [{ name, role, nodeId }].
async function tree(cdp) {
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  return nodes.filter((n) => !n.ignored && n.name && n.name.value &&
                      ['button', 'note'].includes(n.role && n.role.value))
    .map((n) => ({ name: n.name.value, role: n.role.value, nodeId: n.backendDOMNodeId }));
}

// Waits until the tree offers every one of `names`; returns the tree.
async function offered(cdp, names, what, timeout = 15000) {
  const end = Date.now() + timeout;
  let nodes = [];
  while (Date.now() < end) {
    nodes = await tree(cdp);
    if (names.every((name) => nodes.some((n) => n.name === name))) return nodes;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`waited for ${what}: ${names.join(', ')}; the tree has ` +
                  nodes.map((n) => n.name).join(' | '));
}

// Activates the tree's button `name` as a screen reader does: the DOM element's click.
async function activate(cdp, nodes, name) {
  const node = nodes.find((n) => n.name === name && n.role === 'button');
  assert.ok(node, `no button ${name}`);
  const { object } = await cdp.send('DOM.resolveNode', { backendNodeId: node.nodeId });
  await cdp.send('Runtime.callFunctionOn', { objectId: object.objectId,
    functionDeclaration: 'function () { this.click(); }' });
}

// The CSS box of the tree's element `name`.
async function boxOf(cdp, nodes, name) {
  const node = nodes.find((n) => n.name === name);
  const { model } = await cdp.send('DOM.getBoxModel', { backendNodeId: node.nodeId });
  const [x1, y1, , , x2, y2] = model.border;
  return [x1, y1, x2, y2];
}

describe('the page for a screen reader', () => {
  let server, browser;
  before(async () => {
    server = await h.serve();
    browser = await h.launch();
  });
  after(async () => {
    await browser.close();
    server.stop();
  });

  it('names every button, reads the gate, and goes home to a song and back', async () => {
    const { context, page, log } = await h.openPhone(browser, server.url, 'tall');
    try {
      const cdp = await context.newCDPSession(page);
      await cdp.send('Accessibility.enable');
      await cdp.send('DOM.enable');

      // Home: its buttons, each where the app's element is on the page.
      let nodes = await offered(cdp, ['Doa Harian', 'Sholawat & Lagu', 'Keluar', 'Bagikan'],
                                'the home screen');
      let s = await h.state(page);
      const doa = h.element(s, 'odoa');
      const want = [h.toPage(s, doa.box[0], doa.box[1]), h.toPage(s, doa.box[2], doa.box[3])];
      const got = await boxOf(cdp, nodes, 'Doa Harian');
      for (const [i, v] of [want[0].x, want[0].y, want[1].x, want[1].y].entries()) {
        assert.ok(Math.abs(got[i] - v) < 1, `Doa Harian at ${got}, the element at ${want}`);
      }

      // The gate (on, on iOS): only its question, keys and close button; the sum in words.
      await activate(cdp, nodes, 'Bagikan');
      s = await h.until(page, (st) => h.has(st, 'ujian'), 'the gate');
      nodes = await offered(cdp, ['Hapus', 'Tutup', '7'], 'the gate');
      const words = ['nol', 'satu', 'dua', 'tiga', 'empat', 'lima', 'enam', 'tujuh', 'delapan',
                     'sembilan'];
      const f = h.element(s, 'ujian').fields;
      const question = `Untuk orang tua. Berapa ${words[+f.a]} tambah ${words[+f.b]}?`;
      assert.ok(nodes.some((n) => n.name === question),
                `no "${question}" in ${nodes.map((n) => n.name).join(' | ')}`);
      assert.ok(!nodes.some((n) => n.name === 'Doa Harian'), 'the home screen through the gate');
      await activate(cdp, nodes, 'Tutup');
      await h.until(page, (st) => !h.has(st, 'ujian'), 'the gate closed');
      // A parent passes the gate by the tree alone: the answer's digits, then OK, which the
      // layer holds for its two seconds.
      nodes = await offered(cdp, ['Bagikan'], 'home for the gate');
      await activate(cdp, nodes, 'Bagikan');
      s = await h.until(page, (st) => h.has(st, 'ujian'), 'the gate again');
      nodes = await offered(cdp, ['OK, tahan dua detik'], 'the gate again');
      const answer = String(+h.element(s, 'ujian').fields.a + +h.element(s, 'ujian').fields.b);
      for (const digit of answer) await activate(cdp, nodes, digit);
      await h.until(page, (st) => h.element(st, 'ujian').fields.typed === answer, 'the answer');
      await activate(cdp, nodes, 'OK, tahan dua detik');
      await h.until(page, (st) => !h.has(st, 'ujian') && st.shared.length === 1, 'the gate passed',
                    10000);

      // Home to song 7's page and back, by the tree alone.
      nodes = await offered(cdp, ['Sholawat & Lagu'], 'the home screen again');
      await activate(cdp, nodes, 'Sholawat & Lagu');
      await h.until(page, (st) => st.room === 'rm_main', 'the songs room', 15000);
      nodes = await offered(cdp, ['Lagu 7', 'Lagu 19', 'Beranda'], 'the song list');
      await activate(cdp, nodes, 'Lagu 7');
      s = await h.until(page, (st) => h.has(st, 'oPlayer_Minimalist7sol') &&
                        st.waiting.length === 0, 'song 7', 30000);
      nodes = await offered(cdp, ['Jeda', 'Ulang terus: mati', 'Lagu sebelumnya',
                                  'Lagu berikutnya', 'Daftar lagu'], "song 7's page");
      await h.until(page, (st) => st.voices.some((v) => v.sound === 'lagu7' && !v.paused),
                    'song 7 playing', 15000);
      // A keyboard: Enter on the focused play button pauses, and the button says so.
      const jeda = nodes.find((n) => n.name === 'Jeda');
      await cdp.send('DOM.focus', { backendNodeId: jeda.nodeId });
      await page.keyboard.press('Enter');
      await h.until(page, (st) => st.voices.some((v) => v.sound === 'lagu7' && v.paused),
                    'song 7 paused');
      nodes = await offered(cdp, ['Putar'], 'the play button');
      await activate(cdp, nodes, 'Daftar lagu');
      await h.until(page, (st) => h.has(st, 'j1sol') && !h.has(st, 'oPlayer_Minimalist7sol'),
                    'the list');
      nodes = await offered(cdp, ['Beranda'], 'the list');
      await activate(cdp, nodes, 'Beranda');
      await h.until(page, (st) => st.room === 'rm_awal', 'home', 15000).catch(async (e) => {
        const st = await h.state(page);
        throw new Error(`${e.message}; interstitial ${st.interstitial}, waiting ${st.waiting}, ` +
                        `steps ${st.steps}, tree ${(await tree(cdp)).map((n) => n.name)}`);
      });
      nodes = await offered(cdp, ['Doa Harian'], 'home again');

      // A finger still reaches the canvas beneath the layer.
      const hit = await page.evaluate(({ x, y }) => document.elementFromPoint(x, y).id,
                                      h.toPage(await h.state(page), doa.x + 20, doa.y + 20));
      assert.equal(hit, 'canvas');
      await h.tap(page, 'odoa');
      await h.until(page, (st) => h.has(st, 'ojd1'), 'the prayer list from a finger');

      assert.deepEqual(h.violations(log), []);
    } finally {
      await context.close();
    }
  });
});
