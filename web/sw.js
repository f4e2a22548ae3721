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
//   version is open any more, and then deletes the old copy: a page never mixes two versions.
'use strict';

var BUILD = self.BRISAMO_BUILD;
var PREFIX = 'brisamo-';
var CACHE = PREFIX + BUILD.version;
var HASH = 'x-brisamo-sha256';  // on every response in a copy: its file's hash
var SCOPE = new URL(self.registration.scope);
var FILES = {};
BUILD.files.forEach(function (f) { FILES[f[0]] = f[1]; });

function urlOf(name) { return new URL(name, SCOPE).href; }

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

// Puts a response into `cache` as file `name` if its bytes are this version's; resolves to
// whether they were.
function keep(cache, name, response) {
  if (!response || !response.ok) return Promise.resolve(false);
  var type = response.headers.get('Content-Type');
  return response.arrayBuffer().then(function (bytes) {
    return crypto.subtle.digest('SHA-256', bytes).then(function (digest) {
      if (hex(digest) !== FILES[name]) return false;
      var headers = { 'Content-Length': String(bytes.byteLength) };
      headers[HASH] = FILES[name];
      if (type) headers['Content-Type'] = type;
      return cache.put(urlOf(name), new Response(bytes, { headers: headers })).then(function () {
        return true;
      });
    });
  });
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
          return fetch(urlOf(name), { cache: 'no-cache' }).then(function (r) {
            return keep(cache, name, r);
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

self.addEventListener('fetch', function (event) {
  var name = nameOf(event.request);
  if (!name) return;  // not a file of the page: the browser's own way
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(urlOf(name)).then(function (hit) {
      if (hit) return hit;
      return fetch(event.request).then(function (response) {
        // Kept on its way to the page, once it is all there and checked.
        if (response.ok) event.waitUntil(keep(cache, name, response.clone()));
        return response;
      });
    });
  }));
});

self.addEventListener('message', function (event) {
  var data = event.data || {};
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
            return keep(cache, name, r);
          }).catch(function () { return false; });
        });
      }));
    }));
  }
  if (data.fill) {
    event.waitUntil(fill().then(function () {
      return tellPages({ copy: 'complete', version: BUILD.version });
    }, function (err) {
      return tellPages({ copy: 'incomplete', version: BUILD.version, error: err.message });
    }));
  }
});
