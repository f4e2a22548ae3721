#!/usr/bin/env node
// A small static server for the built page, on the loopback address only:
//   node serve.js [DIR] [PORT]     DIR defaults to this file's folder, PORT to 8080 (0: any)
// It prints "serving http://127.0.0.1:PORT/" once it listens, so a script can wait for it.
// What it sends is what docs/web.md asks of any host: each file with its proper type (a .wasm
// file must be application/wasm to compile while it downloads), validators (an ETag and
// Last-Modified) with "no-cache", so that the browser may keep a file but asks before using
// it and a file that did not change costs a 304 and no body, and the page's Content-Security-
// Policy (read from DIR/index.html's meta element) as a header, with frame-ancestors.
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

const server = http.createServer((req, res) => {
  let file;
  try {
    file = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
  } catch (e) {
    res.writeHead(400).end('bad address\n');
    return;
  }
  if (file.endsWith('/')) file += 'index.html';
  const full = path.join(root, path.normalize(file));
  if (!full.startsWith(root + path.sep) || req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(403).end('refused\n');
    return;
  }
  fs.stat(full, (err, stat) => {
    if (err || !stat.isFile()) {
      res.writeHead(404).end('not found\n');
      return;
    }
    const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
    const headers = {
      'Content-Type': types[path.extname(full)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'ETag': etag,
      'Last-Modified': stat.mtime.toUTCString(),
      'X-Content-Type-Options': 'nosniff',
    };
    if (policy && full.endsWith('.html')) headers['Content-Security-Policy'] = policy;
    const since = Date.parse(req.headers['if-modified-since'] || '');
    const unchanged = req.headers['if-none-match'] !== undefined
      ? req.headers['if-none-match'].split(/\s*,\s*/).includes(etag)
      : since >= Math.floor(stat.mtimeMs / 1000) * 1000;
    if (unchanged) {
      res.writeHead(304, headers).end();
      return;
    }
    headers['Content-Length'] = stat.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') return res.end();
    fs.createReadStream(full).pipe(res);
  });
});

server.listen(port, '127.0.0.1', () => {
  console.log(`serving http://127.0.0.1:${server.address().port}/ from ${root}`);
});
