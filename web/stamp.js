#!/usr/bin/env node
// Writes the offline copy's version manifest into the built page's service worker:
//   node stamp.js SITE_DIR SW_SOURCE FILE...
// Each FILE (relative to SITE_DIR) is listed with its SHA-256 and size, the page's own files and
// the app first, then the rest by name; the version is a hash of that list, so a change of any
// file makes a new version. SITE_DIR/sw.js becomes the manifest as one line of JavaScript
// followed by SW_SOURCE. Where FILE is media.json, the media packages it lists are files of the
// page too (web/pack.js), and the app's sizes are written into it. Run by the build once every file of the site is in place; a file of
// SITE_DIR that is not named (left from an older build) is not part of the page.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const [site, source, ...names] = process.argv.slice(2);
if (!site || !source || !names.length) {
  console.error('usage: stamp.js SITE_DIR SW_SOURCE FILE...');
  process.exit(2);
}

if (names.includes('media.json')) {
  // The app's sizes go into media.json too, for the page's progress bar before the app runs
  // (their bytes as the page reads them, whatever encoding the host sends).
  const file = path.join(site, 'media.json');
  const media = JSON.parse(fs.readFileSync(file, 'utf8'));
  media.app = {};
  for (const name of ['brisamo.js', 'brisamo.wasm']) media.app[name] = fs.statSync(path.join(site, name)).size;
  const text = JSON.stringify(media) + '\n';
  if (text !== fs.readFileSync(file, 'utf8')) fs.writeFileSync(file, text);
  names.push(...media.packages.map((p) => p.file));
}

// What a first visit loads first, in that order; the rest follow by name.
const first = ['index.html', 'page.js', 'page.css', 'brisamo.js', 'brisamo.wasm', 'media.json',
               'media-first.pack'];
const rank = (name) => (first.includes(name) ? first.indexOf(name) : first.length);

// index.html names its version (its meta element brisamo-version, and ?v= on the page's script
// and style), so that the page asks for that version's files. The version is a hash over every
// file with index.html in its unstamped form (no version written in); the stamped index.html is
// then listed with its own hash. A stamped index.html given again is unstamped first.
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const pageFile = path.join(site, 'index.html');
const versionMeta = /(<meta name="brisamo-version" content=")[0-9a-f]*(">)/;
const versioned = /((?:src|href)="(?:page\.js|page\.css))(?:\?v=[0-9a-f]*)?(")/g;
const unstamped = (html) => html.replace(versionMeta, '$1$2').replace(versioned, '$1$2');
const stamp = (html, v) => unstamped(html).replace(versionMeta, `$1${v}$2`).replace(versioned, `$1?v=${v}$2`);
let html = null;
if (names.includes('index.html')) {
  html = unstamped(fs.readFileSync(pageFile, 'utf8'));
  if (!versionMeta.test(html)) {
    console.error('stamp: index.html has no <meta name="brisamo-version" content=""> to write the version in');
    process.exit(1);
  }
}
const bytesOf = (name) => (name === 'index.html' ? Buffer.from(html) : fs.readFileSync(path.join(site, name)));

const listed = [...new Set(names)].filter((name) => name !== 'sw.js')
  .sort((a, b) => rank(a) - rank(b) || (a < b ? -1 : a > b ? 1 : 0));
const version = sha256(listed.map((name) => `${name} ${sha256(bytesOf(name))}\n`).join('')).slice(0, 16);
if (html !== null) {
  const stamped = stamp(html, version);
  if (!fs.existsSync(pageFile) || fs.readFileSync(pageFile, 'utf8') !== stamped) fs.writeFileSync(pageFile, stamped);
}
const files = listed.map((name) => {
  const bytes = fs.readFileSync(path.join(site, name));
  return [name, sha256(bytes), bytes.length];
});

const manifest = `self.BRISAMO_BUILD = ${JSON.stringify({ version, files })};\n`;
fs.writeFileSync(path.join(site, 'sw.js'), manifest + fs.readFileSync(source, 'utf8'));
const bytes = files.reduce((sum, f) => sum + f[2], 0);
console.log(`stamp: version ${version}, ${files.length} files, ${(bytes / 1048576).toFixed(2)} MiB`);
