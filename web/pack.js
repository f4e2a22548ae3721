#!/usr/bin/env node
// Packs the app's media for the web page, as a plan says (backends/sdl/web/media_packages.txt):
//   node pack.js MEDIA_DIR SITE_DIR PLAN PART...
// Every file of the PARTs (files or folders of MEDIA_DIR) goes into one package; each package
// is one file, SITE_DIR/media-<name>.pack, its files' bytes one after the other, and
// SITE_DIR/media.json lists the packages in the plan's order with where each file lies:
//   { "packages": [ { "name", "file", "size", "files": [[path, start, end], ...] }, ... ] }
// A package file is written only when its bytes change, so an unchanged one keeps its date
// (the server's validators). Exits 1 with one line when the plan is malformed, names a package
// twice or a package would be empty.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const [mediaDir, site, planFile, ...parts] = process.argv.slice(2);
if (!mediaDir || !site || !planFile || !parts.length) {
  console.error('usage: pack.js MEDIA_DIR SITE_DIR PLAN PART...');
  process.exit(2);
}
const fail = (line) => {
  console.error(`pack: ${line}`);
  process.exit(1);
};

// The plan: lines (an indented line goes on with the one before; a line whose first character
// is # is a comment), each a package or a family.
function readPlan(file) {
  const lines = [];
  fs.readFileSync(file, 'utf8').split('\n').forEach((text, i) => {
    if (!text.trim() || /^\s*#/.test(text)) return;
    if (/^\s/.test(text)) {
      if (!lines.length) fail(`${file}:${i + 1}: a continued line with nothing before it`);
      lines[lines.length - 1].words.push(...text.trim().split(/\s+/));
    } else {
      lines.push({ at: `${file}:${i + 1}`, words: text.trim().split(/\s+/) });
    }
  });
  const packages = [];
  for (const { at, words } of lines) {
    const [name, ...rest] = words;
    if (!name.includes('#')) {
      packages.push({ name, patterns: rest, rest: name === 'rest' && rest.length === 0, at });
      continue;
    }
    const range = /^(\d+)\.\.(\d+)$/.exec(rest[0] || '');
    if (!range) fail(`${at}: the family ${name} needs a range (1..12) before its patterns`);
    for (let n = +range[1]; n <= +range[2]; n++) {
      packages.push({ name: name.replace('#', n), patterns: rest.slice(1).map((p) => p.replaceAll('#', n)), at });
    }
  }
  const seen = new Set();
  for (const p of packages) {
    if (seen.has(p.name)) fail(`${p.at}: the package ${p.name} is named twice`);
    seen.add(p.name);
  }
  return packages;
}

const matcher = (pattern) => new RegExp('^' + pattern.split('*').map((s) =>
  s.replace(/[.+?^${}()|[\]\\]/g, '\\$&')).join('[^/]*') + '$');

function walk(relative) {
  const full = path.join(mediaDir, relative);
  if (!fs.statSync(full).isDirectory()) return [relative];
  return fs.readdirSync(full).sort().flatMap((entry) => walk(path.posix.join(relative, entry)));
}

const packages = readPlan(planFile);
for (const p of packages) p.match = p.patterns.map(matcher);
const files = [...new Set(parts.flatMap(walk))].sort();
const members = new Map(packages.map((p) => [p.name, []]));
const rest = packages.find((p) => p.rest);
for (const file of files) {
  const home = packages.find((p) => p.match.some((m) => m.test(file))) || rest;
  if (!home) fail(`${file} belongs to no package of ${planFile} (and it has no rest)`);
  members.get(home.name).push(file);
}

fs.mkdirSync(site, { recursive: true });
const list = packages.map((p) => {
  const names = members.get(p.name);
  if (!names.length) fail(`${p.at}: the package ${p.name} holds no file`);
  let at = 0;
  const entries = names.map((name) => {
    const size = fs.statSync(path.join(mediaDir, name)).size;
    at += size;
    return [name, at - size, at];
  });
  const bytes = Buffer.concat(names.map((name) => fs.readFileSync(path.join(mediaDir, name))));
  const file = `media-${p.name}.pack`;
  const out = path.join(site, file);
  if (!fs.existsSync(out) || !fs.readFileSync(out).equals(bytes)) fs.writeFileSync(out, bytes);
  return { name: p.name, file, size: bytes.length, files: entries };
});
// Packages an older plan made and this one does not.
for (const name of fs.readdirSync(site)) {
  if (/^media-.*\.pack$/.test(name) && !list.some((p) => p.file === name)) fs.rmSync(path.join(site, name));
}
const json = JSON.stringify({ packages: list }) + '\n';
const index = path.join(site, 'media.json');
if (!fs.existsSync(index) || fs.readFileSync(index, 'utf8') !== json) fs.writeFileSync(index, json);
// media.json is touched either way: it is what the build waits for.
fs.utimesSync(index, new Date(), new Date());
const mib = (n) => (n / 1048576).toFixed(2);
console.log(`pack: ${list.length} packages, ${mib(list.reduce((s, p) => s + p.size, 0))} MiB; ` +
            `first ${mib(list[0].size)} MiB`);
