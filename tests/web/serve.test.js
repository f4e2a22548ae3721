// The development server (web/serve.js) against hostile requests: a few thousand request lines
// that a browser never sends (malformed escapes, NUL, paths out of the folder, very long
// paths, methods other than GET and HEAD, lines that are not HTTP) go to it over raw sockets,
// so that no client library tidies them first. Every one gets a status line, none gets a byte
// of a file outside the served folder, and the server answers the page's own files as before
// between them and after them. And the build's precompressed copies (web/compress.js) are sent
// as the request's Accept-Encoding allows. No browser needed.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('./harness');

// A small folder to serve, with a secret beside it (outside it) that no answer may carry.
const top = fs.mkdtempSync(path.join(os.tmpdir(), 'brisamo-serve-'));
const dir = path.join(top, 'site');
const secret = `secret-${process.pid}-${Date.now()}`;
fs.mkdirSync(path.join(dir, 'sub'), { recursive: true });
fs.writeFileSync(path.join(top, 'secret.txt'), secret);
fs.writeFileSync(path.join(top, 'site-secret.txt'), secret);  // shares the folder's name's start
fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>page</title>');
fs.writeFileSync(path.join(dir, 'brisamo.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
fs.writeFileSync(path.join(dir, 'sub', 'a.js'), 'ok();');
// A compressible file with the build's own precompressed copies, and one whose copies are older
// than it (left from an earlier build).
const script = Buffer.from(Array.from({ length: 400 }, (_, i) => `call(${i % 7}, "brisamo");\n`).join(''));
fs.writeFileSync(path.join(dir, 'app.js'), script);
fs.writeFileSync(path.join(dir, 'stale.js'), 'old();'.repeat(200));
fs.writeFileSync(path.join(dir, 'icon.png'), Buffer.alloc(3000));  // compresses, but PNG never is
execFileSync(process.execPath, [path.join(h.root, 'web/compress.js'), dir]);
fs.writeFileSync(path.join(dir, 'stale.js'), 'new();'.repeat(200));
const later = new Date(Date.now() + 5000);
fs.utimesSync(path.join(dir, 'stale.js'), later, later);

// Sends `raw` (a whole request, or bytes that are not one) on a connection of its own and
// resolves to what came back until the server closed it (or 3 s passed).
function exchange(port, raw) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    const timer = setTimeout(() => socket.destroy(), 3000);
    socket.on('data', (c) => chunks.push(c));
    socket.on('error', () => {});
    socket.on('close', () => {
      clearTimeout(timer);
      resolve(Buffer.concat(chunks).toString('latin1'));
    });
    socket.write(raw);
  });
}
const request = (method, target) =>
  Buffer.from(`${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`, 'latin1');
const statusOf = (answer) => {
  const m = /^HTTP\/1\.1 (\d{3}) /.exec(answer);
  return m ? +m[1] : null;
};

// A fixed pseudo-random sequence, so that a failing path can be found again.
function random(seed) {
  let x = seed >>> 0;
  return () => {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    return x / 4294967296;
  };
}

// The hostile request targets: named families, then random mixtures of their pieces.
function hostileTargets() {
  const traversal = ['/../secret.txt', '/%2e%2e/secret.txt', '/..%2fsecret.txt', '/%2e%2e%2fsecret.txt',
    '/sub/../../secret.txt', '/sub/%2e%2e/%2e%2e/secret.txt', '/..%5csecret.txt', '/..\\secret.txt',
    '//../secret.txt', '/./../secret.txt', '/%252e%252e/secret.txt', '/..%c0%afsecret.txt',
    '/../site-secret.txt', '/%2e%2e/site-secret.txt', '/sub/..%2f..%2fsecret.txt',
    'http://127.0.0.1/../secret.txt', 'http://evil.example/%2e%2e/secret.txt', '../secret.txt',
    '/' + '../'.repeat(40) + 'secret.txt', '/%2E%2E/%2E%2E/secret.txt'];
  const malformed = ['/%', '/%%', '/%zz', '/%e0%a4%a', '/%ff', '/%c3', '/a%', '/%u002e', '/%%32%65',
    '/%ed%a0%80', '/%f4%90%80%80', '*', '', '?', '#', '/?%', '/#%zz'];
  const nul = ['/%00', '/%00/', '/index.html%00', '/index.html%00.png', '/sub%00/a.js', '/%2500',
    '/%00../secret.txt', '/..%00/secret.txt'];
  const long = [1000, 1025, 4096, 8000, 15000, 20000, 70000].map((n) => '/' + 'a'.repeat(n));
  const out = [...traversal, ...malformed, ...nul, ...long];
  const pieces = ['..', '.', '/', '%2e', '%2f', '%5c', '%00', '%', '%zz', '%c0%ae', 'secret.txt',
    'sub', 'index.html', '\\', '%25', '%ff', 'a', '~', ';', '?', '#', '%0d%0a', '%20', '\u00e9'];
  const next = random(31);
  while (out.length < 3000) {
    let t = '/';
    for (let n = 1 + Math.floor(next() * 12); n > 0; n--) t += pieces[Math.floor(next() * pieces.length)];
    out.push(t);
  }
  return out;
}

// Methods other than GET and HEAD, with their status: 405, or 400 where HTTP's parser knows no
// such method.
const methods = { POST: 405, PUT: 405, DELETE: 405, PATCH: 405, OPTIONS: 405, TRACE: 405,
                  CONNECT: 405, PROPFIND: 405, FOO: 400, get: 400, 'G\u00c9T': 400 };
// Bytes that are not an HTTP request.
const notHttp = ['GET\r\n\r\n', 'GET / HTTP/9.9\r\n\r\n', 'GET /\u0000 HTTP/1.1\r\n\r\n',
  'GET / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n',
  'GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n',
  `GET / HTTP/1.1\r\nHost: x\r\nX: ${'b'.repeat(20000)}\r\n\r\n`,
  'GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n',
  '\u0016\u0003\u0001\u0000\u00a5\u0001\u0000\u0000'];  // the start of a TLS handshake

describe('the development server', () => {
  let server;
  let port;
  before(async () => {
    server = await h.serve(dir);
    port = +new URL(server.url).port;
  });
  after(() => {
    server.stop();
    fs.rmSync(top, { recursive: true, force: true });
  });

  // The page's files, checked before, between and after the hostile requests.
  async function servesThePage() {
    const page = await exchange(port, request('GET', '/'));
    assert.equal(statusOf(page), 200, page.slice(0, 200));
    assert.match(page, /<title>page<\/title>/);
    assert.equal(statusOf(await exchange(port, request('HEAD', '/sub/a.js'))), 200);
    assert.equal(statusOf(await exchange(port, request('GET', '/missing.js'))), 404);
  }

  it('answers its own files', servesThePage);

  // A GET with these request headers: { status, headers, body } with the body as sent.
  const get = (target, headers) => new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: target, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
  const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, undefined: (b) => b };

  it('sends the precompressed copy the browser accepts, and the file where none fits', async () => {
    const stale = fs.readFileSync(path.join(dir, 'stale.js'));
    const cases = [  // [file, Accept-Encoding, the encoding sent, varies]
      ['/app.js', 'gzip, deflate, br', 'br', true],
      ['/app.js', 'gzip, deflate', 'gzip', true],
      ['/app.js', 'br;q=0, gzip;q=0.5', 'gzip', true],
      ['/app.js', 'BR', 'br', true],
      ['/app.js', 'identity', undefined, true],
      ['/app.js', undefined, undefined, true],
      ['/app.js', 'br;q=0,gzip;q=0', undefined, true],
      ['/stale.js', 'br, gzip', undefined, true],  // its copies are of older bytes
      ['/icon.png', 'br, gzip', undefined, false],
    ];
    for (const [file, accept, encoding, varies] of cases) {
      const what = `${file} with ${accept}`;
      const r = await get(file, accept === undefined ? {} : { 'Accept-Encoding': accept });
      assert.equal(r.status, 200, what);
      assert.equal(r.headers['content-encoding'], encoding, what);
      assert.equal(r.headers.vary, varies ? 'Accept-Encoding' : undefined, what);
      assert.equal(+r.headers['content-length'], r.body.length, what);
      const original = file === '/stale.js' ? stale : fs.readFileSync(path.join(dir, file));
      assert.ok(decode[encoding](r.body).equals(original), `${what}: the file's bytes`);
      if (encoding) assert.ok(r.body.length < original.length / 2, `${what}: compressed`);
    }
    // Each encoding has its own validator: a browser's cached Brotli answer is still current,
    // and is not taken for the gzip one.
    const br = await get('/app.js', { 'Accept-Encoding': 'br' });
    const gz = await get('/app.js', { 'Accept-Encoding': 'gzip' });
    assert.notEqual(br.headers.etag, gz.headers.etag);
    assert.equal((await get('/app.js', { 'Accept-Encoding': 'br', 'If-None-Match': br.headers.etag })).status, 304);
    assert.equal((await get('/app.js', { 'Accept-Encoding': 'gzip', 'If-None-Match': br.headers.etag })).status, 200);
  });

  it('answers every hostile request with a status and stays up', async () => {
    const cases = [
      ...hostileTargets().map((t) => ({ raw: request('GET', t), what: `GET ${t}` })),
      ...hostileTargets().slice(0, 400).map((t) => ({ raw: request('HEAD', t), what: `HEAD ${t}` })),
      ...Object.keys(methods).flatMap((m) => ['/', '/index.html', '/../secret.txt', '/%00'].map((t) =>
        ({ raw: request(m, t), what: `${m} ${t}`, status: methods[m] }))),
      ...notHttp.map((raw) => ({ raw: Buffer.from(raw, 'latin1'), what: JSON.stringify(raw).slice(0, 80) })),
    ];
    const counts = {};
    for (let i = 0; i < cases.length; i += 64) {
      const batch = cases.slice(i, i + 64);
      const answers = await Promise.all(batch.map((c) => exchange(port, c.raw)));
      answers.forEach((answer, k) => {
        const { what, status: expected } = batch[k];
        const status = statusOf(answer);
        assert.ok(status !== null, `${what}: no status line (${JSON.stringify(answer.slice(0, 80))})`);
        assert.ok(!answer.includes(secret), `${what}: answered with a file outside the folder`);
        assert.ok(status !== 500, `${what}: a server fault`);
        if (expected) assert.equal(status, expected, what);
        counts[status] = (counts[status] || 0) + 1;
      });
      if (i % 640 === 0) await servesThePage();
    }
    // Each kind of refusal was met (so the families above reach what they mean to).
    for (const status of [400, 404, 405, 414]) assert.ok(counts[status] > 0, `no ${status} in ${JSON.stringify(counts)}`);
    await servesThePage();
  });
});
