#!/usr/bin/env node
// A small static server for the built page, on the loopback address only:
//   node serve.js [DIR] [PORT]     DIR defaults to this file's folder, PORT to 8080 (0: any)
// It prints "serving http://127.0.0.1:PORT/" once it listens, so a script can wait for it.
// What it sends is what docs/web.md asks of any host: each file with its proper type (a .wasm
// file must be application/wasm to compile while it downloads), validators (an ETag and
// Last-Modified) with "no-cache", so that the browser may keep a file but asks before using
// it and a file that did not change costs a 304 and no body, the build's Brotli or gzip copy of
// a file where the browser accepts it (Content-Encoding, Vary: Accept-Encoding), and the page's
// Content-Security-Policy (read from DIR/index.html's meta element) as a header, with
// frame-ancestors.
'use strict';

const http = require('http');
const fs = require('fs');
const path = require('path');

const root = path.resolve(process.argv[2] || __dirname);
const port = Number(process.argv[3] || 8080);
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// The page's own policy, so that a header and the meta element never disagree.
function pagePolicy() {
  try {
    const html = fs.readFileSync(path.join(root, 'index.html'), 'utf8');
    const m = /http-equiv="Content-Security-Policy" content="([^"]*)"/.exec(html);
    return m ? `${m[1]}; frame-ancestors 'none'` : null;
  } catch (e) {
    return null;
  }
}
const policy = pagePolicy();

// The file a request asks for, or the status that refuses it. Any address a client may send
// ends here as a status: a malformed escape, a NUL (which the file system calls refuse with an
// exception), a path out of the folder, one longer than any file of the page.
const longest = 1024;
function fileOf(req) {
  if (req.method !== 'GET' && req.method !== 'HEAD') return { status: 405 };
  if (req.url.length > longest) return { status: 414 };
  let file;
  try {
    file = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
  } catch (e) {
    return { status: 400 };
  }
  if (file.includes('\0')) return { status: 400 };
  if (file.endsWith('/')) file += 'index.html';
  const full = path.join(root, path.normalize(file));
  if (!full.startsWith(root + path.sep)) return { status: 403 };
  return { full };
}

const reasons = { 400: 'bad address', 403: 'refused', 404: 'not found', 405: 'GET or HEAD only',
                  414: 'address too long', 500: 'server fault' };
function refuse(res, status) {
  const headers = { 'Content-Type': 'text/plain; charset=utf-8' };
  if (status === 405) headers.Allow = 'GET, HEAD';
  res.writeHead(status, headers).end(`${reasons[status]}\n`);
}

// The build's precompressed copies (web/compress.js: NAME.br, NAME.gz), best first.
const encodings = [['br', '.br'], ['gzip', '.gz']];
const compressible = new Set(['.js', '.wasm', '.html', '.css', '.json', '.webmanifest', '.svg']);

// The encodings a request accepts (Accept-Encoding, with q=0 as a refusal).
function accepted(req) {
  const out = new Set();
  for (const part of String(req.headers['accept-encoding'] || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => /^\s*q=([\d.]+)\s*$/.exec(p)).find(Boolean);
    if (name && !(q && Number(q[1]) === 0)) out.add(name);
  }
  return out;
}

// What to send for `full`: the best precompressed copy the request accepts and that is at least
// as new as the file (a copy older than its file is of other bytes), else the file.
function variant(req, full, stat) {
  if (!compressible.has(path.extname(full))) return { file: full, stat, vary: false };
  const accepts = accepted(req);
  for (const [name, suffix] of encodings) {
    if (!accepts.has(name)) continue;
    try {
      const copy = fs.statSync(full + suffix);
      if (copy.isFile() && copy.mtimeMs >= stat.mtimeMs) {
        return { file: full + suffix, stat: copy, encoding: name, vary: true };
      }
    } catch (e) {
      // no such copy
    }
  }
  return { file: full, stat, vary: true };
}

function answer(req, res) {
  const { status, full } = fileOf(req);
  if (status) return refuse(res, status);
  fs.stat(full, (err, original) => {
    if (err || !original.isFile()) return refuse(res, 404);
    const { file, stat, encoding, vary } = variant(req, full, original);
    // Each encoding is its own representation, with its own validator.
    const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}` +
                 `${encoding ? '-' + encoding : ''}"`;
    const headers = {
      'Content-Type': types[path.extname(full)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'ETag': etag,
      'Last-Modified': original.mtime.toUTCString(),
      'X-Content-Type-Options': 'nosniff',
    };
    if (vary) headers.Vary = 'Accept-Encoding';
    if (encoding) headers['Content-Encoding'] = encoding;
    if (policy && full.endsWith('.html')) headers['Content-Security-Policy'] = policy;
    const since = Date.parse(req.headers['if-modified-since'] || '');
    const unchanged = req.headers['if-none-match'] !== undefined
      ? req.headers['if-none-match'].split(/\s*,\s*/).includes(etag)
      : since >= Math.floor(original.mtimeMs / 1000) * 1000;
    if (unchanged) {
      res.writeHead(304, headers).end();
      return;
    }
    headers['Content-Length'] = stat.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') return res.end();
    // A file that went away between the stat and the read cuts this answer short, nothing else.
    fs.createReadStream(file).on('error', () => res.destroy()).pipe(res);
  });
}

const server = http.createServer((req, res) => {
  try {
    answer(req, res);
  } catch (e) {
    // A request this server did not foresee costs that request, never the server.
    console.error(`serve: ${req.method} ${JSON.stringify(req.url).slice(0, 200)}: ${e.message}`);
    if (!res.headersSent) refuse(res, 500);
    else res.destroy();
  }
});
// What never reaches the handler above gets its status here and the connection closed: a
// request that is not HTTP (400, or 431 for headers past the parser's limit), a tunnel
// (CONNECT, 405) and a protocol switch (Upgrade, 400).
function close(socket, line) {
  if (socket.writable && !socket.writableEnded) socket.end(`HTTP/1.1 ${line}\r\nConnection: close\r\n\r\n`);
  else socket.destroy();
}
server.on('clientError', (err, socket) => {
  close(socket, err.code === 'HPE_HEADER_OVERFLOW' ? '431 Request Header Fields Too Large' : '400 Bad Request');
});
server.on('connect', (req, socket) => close(socket, '405 Method Not Allowed\r\nAllow: GET, HEAD'));
server.on('upgrade', (req, socket) => close(socket, '400 Bad Request'));

server.listen(port, '127.0.0.1', () => {
  console.log(`serving http://127.0.0.1:${server.address().port}/ from ${root}`);
});
