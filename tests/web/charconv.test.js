// The text module's numbers on the web build (engine/text/number.cpp on the C library, since this
// emscripten's C++ library has no floating-point <charconv>) against the system C++ library's:
// charconv_check.cpp built natively and with em++, run, and compared line by line. Every number
// text the app shows or traces, and every number it reads, goes through these functions.
'use strict';

const { it } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '../..');

it('gives the same texts and numbers as the system C++ library', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brisamo-charconv-'));
  try {
    const sources = [path.join(__dirname, 'charconv_check.cpp'),
                     path.join(root, 'engine/text/number.cpp')];
    const env = { ...process.env, NODE_PATH: '/usr/share/nodejs' };
    execFileSync('g++', ['-std=c++20', '-O1', '-I', root, '-o', path.join(dir, 'native'),
                         ...sources]);
    execFileSync('em++', ['-std=c++20', '-O1', '-I', root, '-o', path.join(dir, 'wasm.js'),
                          ...sources], { env });
    const expected = execFileSync(path.join(dir, 'native'), { encoding: 'utf8' }).split('\n');
    const actual = execFileSync(process.execPath, ['--no-experimental-fetch',
                                                   path.join(dir, 'wasm.js')],
                                { encoding: 'utf8' }).split('\n');
    assert.ok(expected.length > 3000, 'the reference printed its table');
    const first = expected.findIndex((line, i) => line !== actual[i]);
    assert.equal(first, -1, first < 0 ? '' :
      `line ${first + 1}: system "${expected[first]}", web "${actual[first]}"`);
    assert.equal(actual.length, expected.length);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
