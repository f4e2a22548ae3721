// The offline copy: one download, then none. The build puts the version manifest above this
// text (web/stamp.js): self.BRISAMO_BUILD = { version, files: [[name, sha256, size], ...] }, every
// file of the page but this one, in the order the page needs them. So this file is the
// version manifest, and the browser's own update check of it on every online launch is the
// only request that launch makes.
//
// - The copy of a version is one cache, "brisamo-<version>", holding exactly the manifest's
//   files, each checked against its SHA-256 before it goes in (a file of another version never
//   does). Every file is answered from it: cache first, so a poor network never stalls a
//   start, and the network only for a file the copy does not hold yet.
// - First visit: the worker takes over at once (page.js waits for it), keeps every file as it
//   passes on its way to the page, copies what the page loaded before it took over from the
//   browser's cache, and fetches what the page never asked for once the app runs ({fill}).
// - A new version: the browser installs its worker in the background, which fills the new
//   version's cache (unchanged files copied from the old one, the rest downloaded) and fails,
//   changing nothing, unless the whole set is in. It takes over when no page of the old
//   version is open any more (or an old page asks it to: {takeOver}), and then deletes the old
//   copy.
// - One version per page: the page asks for every file with its version in the query (?v=);
//   a request for another version than this worker's is refused (409, x-brisamo-refused), and
//   so is a file whose bytes from the network are not this version's (the site has moved on):
//   the page is never handed a refused answer, and moves to one version as a whole (page.js).
'use strict';

var BUILD = self.BRISAMO_BUILD;
var PREFIX = 'brisamo-';
var CACHE = PREFIX + BUILD.version;
var HASH = 'x-brisamo-sha256';  // on every response in a copy: its file's hash
var REFUSED = 'x-brisamo-refused';  // on a refusal (below): why
var SCOPE = new URL(self.registration.scope);
var FILES = {};
BUILD.files.forEach(function (f) { FILES[f[0]] = f[1]; });

function urlOf(name) { return new URL(name, SCOPE).href; }

// A fetch that fails (as a lost network's does) when no answer, or no further byte of it, comes
// for 15 s: a fetch has no time limit of its own. Resolves to { response, touch, done }:
// touch() for each byte that comes, done() once all of it has.
var STALL_MS = 15000;
function watchedFetch(input, init) {
  var abort = new AbortController();
  var timer = null;
  var w = {
    touch: function () {
      clearTimeout(timer);
      timer = setTimeout(function () { abort.abort(); }, STALL_MS);
    },
    done: function () { clearTimeout(timer); },
  };
  w.touch();
  var options = Object.assign({}, init || {}, { signal: abort.signal });
  return fetch(input, options).then(function (response) {
    w.touch();
    w.response = response;
    return w;
  }, function (err) {
    w.done();
    throw err;
  });
}

// What a launch shows where the copy is gone (the browser deleted it) and there is no network:
// the app's own words, not the browser's error page; it loads again every ten seconds, and so
// goes on by itself once the network is back.
function offlinePage() {
  var html = '<!doctype html><html lang="id"><head><meta charset="utf-8">' +
    '<meta name="viewport" content="width=device-width, initial-scale=1">' +
    '<meta http-equiv="refresh" content="10"><title>Brisamo</title></head>' +
    '<body><h1>Brisamo</h1><p id="network">Sambungkan ke internet untuk menyelesaikan unduhan</p>' +
    '</body></html>';
  return new Response(html, { status: 503, statusText: 'Offline', headers: {
    'Content-Type': 'text/html; charset=utf-8',
    'Content-Security-Policy': "default-src 'none'",
  } });
}

// The manifest's name for a request, or null where the request is not for a file of the page.
function nameOf(request) {
  if (request.method !== 'GET') return null;
  if (request.mode === 'navigate') return 'index.html';  // any address in scope, any query
  var url = new URL(request.url);
  if (url.origin !== SCOPE.origin || url.pathname.indexOf(SCOPE.pathname) !== 0) return null;
  var name = url.pathname.slice(SCOPE.pathname.length) || 'index.html';
  return Object.prototype.hasOwnProperty.call(FILES, name) ? name : null;
}

function hex(buffer) {
  return Array.prototype.map.call(new Uint8Array(buffer), function (b) {
    return (b < 16 ? '0' : '') + b.toString(16);
  }).join('');
}

// A response's whole body; `progress(bytes so far)` is told as it comes.
function readAll(response, progress) {
  if (!response.body) return response.arrayBuffer();
  progress = progress || function () {};
  var reader = response.body.getReader();
  var chunks = [];
  var got = 0;
  var read = function () {
    return reader.read().then(function (part) {
      if (part.done) return;
      chunks.push(part.value);
      got += part.value.length;
      progress(got);
      return read();
    });
  };
  return read().then(function () {
    var bytes = new Uint8Array(got);
    var at = 0;
    chunks.forEach(function (c) { bytes.set(c, at); at += c.length; });
    return bytes.buffer;
  });
}

// File `name` of this version from a response: a new response with its bytes, once they are
// all there and their hash is this version's; null where they are another's.
function checked(name, response, progress) {
  var type = response.headers.get('Content-Type');
  return readAll(response, progress).then(function (bytes) {
    return crypto.subtle.digest('SHA-256', bytes).then(function (digest) {
      if (hex(digest) !== FILES[name]) return null;
      var headers = { 'Content-Length': String(bytes.byteLength) };
      headers[HASH] = FILES[name];
      if (type) headers['Content-Type'] = type;
      return new Response(bytes, { headers: headers });
    });
  });
}

// keep() for a watched fetch: each byte that comes keeps it from timing out.
function keepWatched(cache, name, w) {
  var response = w.response;
  if (!response.ok) return Promise.resolve(false).finally(w.done);
  return checked(name, response, w.touch).then(function (file) {
    w.done();
    if (!file) return false;
    return cache.put(urlOf(name), file).then(function () { return true; });
  }, function (err) {
    w.done();
    throw err;
  });
}

// Puts a response into `cache` as file `name` if its bytes are this version's; resolves to
// whether they were.
function keep(cache, name, response) {
  if (!response || !response.ok) return Promise.resolve(false);
  return checked(name, response).then(function (file) {
    if (!file) return false;
    return cache.put(urlOf(name), file).then(function () { return true; });
  });
}

// The answer to a request the page must not be given: of another version than this worker's,
// or whose bytes from the network are another version's. The page moves to one version
// (page.js) on it; it never runs a file of it.
function refusal(why) {
  var headers = { 'Content-Type': 'text/plain; charset=utf-8', 'x-brisamo-version': BUILD.version };
  headers[REFUSED] = why;
  return new Response(why + '\n', { status: 409, statusText: 'Another version', headers: headers });
}

// The same file from an older copy, where one holds it with the same hash.
function fromOlderCopy(name) {
  return caches.keys().then(function (keys) {
    var older = keys.filter(function (k) { return k.indexOf(PREFIX) === 0 && k !== CACHE; });
    return older.reduce(function (found, key) {
      return found.then(function (hit) {
        if (hit) return hit;
        return caches.open(key).then(function (c) { return c.match(urlOf(name)); })
          .then(function (r) { return r && r.headers.get(HASH) === FILES[name] ? r : null; });
      });
    }, Promise.resolve(null));
  });
}

// Fills this version's copy with every file it lacks, one after the other: from an older copy
// where the file is unchanged, else from the network. Rejects, naming the file, when one
// cannot be had as this version has it.
function fill() {
  return caches.open(CACHE).then(function (cache) {
    return BUILD.files.reduce(function (done, f) {
      var name = f[0];
      return done.then(function () { return cache.match(urlOf(name)); }).then(function (hit) {
        if (hit) return true;
        return fromOlderCopy(name).then(function (old) {
          if (old) return cache.put(urlOf(name), old).then(function () { return true; });
          return watchedFetch(urlOf(name), { cache: 'no-cache' }).then(function (w) {
            return keepWatched(cache, name, w);
          });
        }).then(function (kept) {
          if (!kept) throw new Error(name + ': not the file of version ' + BUILD.version);
        });
      });
    }, Promise.resolve());
  });
}

function tellPages(message) {
  return self.clients.matchAll({ type: 'window' }).then(function (pages) {
    pages.forEach(function (p) { p.postMessage(message); });
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    var older = keys.some(function (k) { return k.indexOf(PREFIX) === 0 && k !== CACHE; });
    // The first copy is filled as the page loads; a new version only once it is whole.
    return older ? fill() : self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  // No page of an older version is open any more (or there never was one).
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) {
      return k.indexOf(PREFIX) === 0 && k !== CACHE;
    }).map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

// The version a request asks for (page.js puts it in the query of every file it loads), or
// null (the page itself, its icons).
function versionAsked(request) {
  return new URL(request.url).searchParams.get('v');
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  var name = nameOf(request);
  if (!name) return;  // not a file of the page: the browser's own way
  var asked = request.mode === 'navigate' ? null : versionAsked(request);
  if (asked && asked !== BUILD.version) {
    event.respondWith(refusal('version ' + asked + ' asked of version ' + BUILD.version));
    return;
  }
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(urlOf(name)).then(function (hit) {
      if (hit) return hit;
      if (request.mode === 'navigate') {
        return watchedFetch(request).then(function (w) {
          w.done();
          var response = w.response;
          // The page itself sets the version it asks for: kept if it is this one's, given
          // either way (a page of another version is refused what it asks, and moves).
          if (response.ok) event.waitUntil(keep(cache, name, response.clone()));
          return response;
        }, offlinePage);
      }
      return watchedFetch(request).then(function (w) {
        var response = w.response;
        if (!response.ok) {  // a broken site: the page names it
          w.done();
          return response;
        }
        // Given once all there and checked, so the page never gets another version's bytes;
        // the page hears how far it has come for its bar.
        var told = 0;
        var progress = function (got) {
          w.touch();
          if (got - told < 65536) return;
          told = got;
          self.clients.get(event.clientId).then(function (client) {
            if (client) client.postMessage({ loading: name, got: got });
          });
        };
        return checked(name, response, progress).then(function (file) {
          w.done();
          if (!file) return refusal(name + ': not the file of version ' + BUILD.version);
          return cache.put(urlOf(name), file.clone()).then(function () { return file; });
        });
      });
    });
  }));
});

self.addEventListener('message', function (event) {
  var data = event.data || {};
  if (data.takeOver) self.skipWaiting();  // a page of an older version asks to move to this one
  if (data.keep && data.version && data.version !== BUILD.version) {
    // The page is of another version than this worker: it moves, and nothing of it is kept.
    event.source.postMessage({ stale: true, version: BUILD.version });
    return;
  }
  if (data.keep) {
    // The files the page loaded before this worker took over, from the browser's cache.
    event.waitUntil(caches.open(CACHE).then(function (cache) {
      return Promise.all(data.keep.map(function (address) {
        var name = nameOf(new Request(address, { mode: 'same-origin' }));
        if (address === data.keep[0]) name = 'index.html';  // the page itself
        if (!name) return null;
        return cache.match(urlOf(name)).then(function (hit) {
          if (hit) return null;
          return fetch(address, { cache: 'force-cache' }).then(function (r) {
            return keep(cache, name, r).then(function (kept) {
              // The page runs a file of another version (the site changed while it loaded).
              if (!kept && r.ok) event.source.postMessage({ stale: true, version: BUILD.version });
            });
          }).catch(function () { return false; });
        });
      }));
    }));
  }
  if (data.fill) {
    event.waitUntil(fill().then(function () {
      return tellPages({ copy: 'complete', version: BUILD.version });
    }, function (err) {
      return tellPages({ copy: 'incomplete', version: BUILD.version, error: err.message,
                         stale: /not the file of version/.test(err.message) });
    }));
  }
});
