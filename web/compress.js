#!/usr/bin/env node
// Writes precompressed copies of the built page's compressible files, for a host to send to
// browsers that accept them (docs/web.md, "Hosting"):
//   node compress.js SITE_DIR
// Each file of SITE_DIR whose type compresses (the app, the page, the manifests) gets NAME.br
// (Brotli, the best quality) and NAME.gz (gzip, level 9) beside it, where the copy is smaller
// by a tenth at least; PNG and the media packages (PNG and Ogg, compressed already) get none.
// A copy newer than its file is kept; one whose file is gone or no longer shrinks is deleted.
// Run by the build after the version manifest is written into sw.js (the copies are of the
// final bytes). Node's own zlib does both; no other tool is needed.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const site = process.argv[2];
if (!site) {
  console.error('usage: compress.js SITE_DIR');
  process.exit(2);
}

const compressible = new Set(['.js', '.wasm', '.html', '.css', '.json', '.webmanifest', '.svg']);
const encoders = {
  '.br': (bytes) => zlib.brotliCompressSync(bytes, { params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
    [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
  } }),
  '.gz': (bytes) => zlib.gzipSync(bytes, { level: 9 }),
};

const names = fs.readdirSync(site);
let before = 0;
const after = { '.br': 0, '.gz': 0 };
for (const name of names) {
  const ext = path.extname(name);
  const full = path.join(site, name);
  if (encoders[ext]) {
    // A copy left from a file that went away.
    if (!names.includes(name.slice(0, -ext.length))) fs.rmSync(full);
    continue;
  }
  if (!compressible.has(ext) || !fs.statSync(full).isFile()) continue;
  const stat = fs.statSync(full);
  const bytes = fs.readFileSync(full);
  before += bytes.length;
  for (const [suffix, encode] of Object.entries(encoders)) {
    const copy = full + suffix;
    if (fs.existsSync(copy) && fs.statSync(copy).mtimeMs >= stat.mtimeMs) {
      after[suffix] += fs.statSync(copy).size;
      continue;
    }
    const packed = encode(bytes);
    if (packed.length <= 0.9 * bytes.length) {
      fs.writeFileSync(copy, packed);
      after[suffix] += packed.length;
    } else {
      fs.rmSync(copy, { force: true });
      after[suffix] += bytes.length;
    }
  }
}
const kib = (n) => (n / 1024).toFixed(0);
console.log(`compress: ${kib(before)} KiB of compressible files, ${kib(after['.br'])} KiB as Brotli, ` +
            `${kib(after['.gz'])} KiB as gzip`);
