// The page around the app (brisamo.js): the media, downloaded in packages (the first before the
// app starts, the rest in the background) with the loading bar, the start screen where the
// browser wants a tap before it plays audio, the history entries that the browser's back
// gesture moves between and the app takes as its back key, the safe area, the end and fault
// screens, the page's own frame timer, and the offline copy (sw.js).
// window.brisamo is a read-only view for tests and for a curious parent's console.
'use strict';

(function () {
  var $ = function (id) { return document.getElementById(id); };
  var show = function (id, on) { $(id).hidden = !on; };

  // The page's frame timer: every animation frame's time, the last ten seconds of them.
  var frames = [];
  function tick(t) {
    frames.push(t);
    while (frames.length && frames[0] < t - 10000) frames.shift();
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);

  // iOS: the app's sound is playback (songs and narrations), heard with the ringer switch on
  // silent, as a music app is. Browsers without an audio session leave it to their default.
  if (navigator.audioSession) {
    try {
      navigator.audioSession.type = 'playback';
    } catch (err) {
      console.log('audio session: ' + err.message);
    }
  }

  // The page's version (web/stamp.js writes it into index.html): every file is asked for as
  // that version's, and the offline copy's worker refuses what is not.
  var meta = document.querySelector('meta[name=brisamo-version]');
  var VERSION = meta && meta.content ? meta.content : null;
  var versioned = function (file) { return VERSION ? file + '?v=' + VERSION : file; };

  var page = window.brisamoPage = {
    version: VERSION,
    moving: null,        // why the page is moving to one version (a refusal, a stale page)
    started: false,
    backs: 0,
    firstFrameMs: null,  // performance.now() at the app's first frame: ms since navigation
    endedAt: null,
    fault: null,
    offline: null,       // what the offline copy reported last: { copy, version }
    storage: null,       // { persisted, asked }: whether the browser keeps the copy for good
    arrivals: [],        // media files in /media that the app has not been told of yet
    awaited: [],         // the media files the app's frame waits for
    mediaDone: false,    // every package is in
    firstFrame: function () {
      page.firstFrameMs = performance.now();
      show('loading', false);
      $('loading').classList.add('over');
      nextPackage();
    },
    // The app's frame waits for these files (none: it waits no more): the bar over the app,
    // and their packages downloaded first.
    waiting: function (files) {
      page.awaited = files;
      if (page.firstFrameMs !== null) show('loading', files.length > 0);
      var wanted = media.queue.filter(function (p) { return holds(p, files); });
      media.queue = wanted.concat(media.queue.filter(function (p) { return !holds(p, files); }));
      progress();
      if (files.length) nextPackage();  // even before a first frame that waits
    },
    ended: function () {
      page.endedAt = performance.now();
      show('start', false);
      show('end', true);
      stepDown();
    },
    failed: function (line) {
      page.fault = line;
      $('fault-line').textContent = line;
      show('loading', false);
      show('fault', true);
    },
    // What a screen reader offers now: [{ label, box: [left, top, right, bottom], button }],
    // told by the app whenever it changes.
    pressables: function (list) { access.update(list); },
    // The safe-area insets in CSS pixels: left, top, right, bottom (page.css's #safe-area).
    safeArea: function () {
      var style = getComputedStyle($('safe-area'));
      return [style.paddingLeft, style.paddingTop, style.paddingRight, style.paddingBottom]
        .map(function (v) { return parseFloat(v) || 0; });
    },
  };

  // The accessible layer over the canvas (#access): one element for each thing the app's screen
  // offers, at its place and size, named by the app's own label. A screen reader or a keyboard
  // activates a button; that presses its centre through the app's own touch input. Touches go
  // past the layer to the canvas (page.css), so a child's finger reaches the app as before.
  // Elements are reused in order, so the one a screen reader is on keeps its focus when only a
  // label changes (the play button turning into pause).
  var access = {
    update: function (list) {
      var layer = $('access');
      while (layer.children.length > list.length) layer.lastChild.remove();
      list.forEach(function (p, i) {
        var node = layer.children[i];
        var tag = p.button ? 'BUTTON' : 'DIV';
        if (!node || node.tagName !== tag) {
          var made = document.createElement(tag);
          if (p.button) {
            made.type = 'button';
            made.addEventListener('click', access.press);
            made.addEventListener('keydown', access.key);
          } else {
            made.setAttribute('role', 'note');
          }
          if (node) layer.replaceChild(made, node); else layer.appendChild(made);
          node = made;
        }
        if (node.getAttribute('aria-label') !== p.label) node.setAttribute('aria-label', p.label);
        node.brisamoHold = p.hold;  // frames a press of it is held (the gate's OK key)
        var b = p.box;
        node.style.left = b[0] + 'px';
        node.style.top = b[1] + 'px';
        node.style.width = Math.max(0, b[2] - b[0]) + 'px';
        node.style.height = Math.max(0, b[3] - b[1]) + 'px';
      });
    },
    press: function (event) {
      var node = event.currentTarget;
      var r = node.getBoundingClientRect();
      if (Module._brisamo_press) {
        Module._brisamo_press(r.left + r.width / 2, r.top + r.height / 2, node.brisamoHold || 0);
      }
    },
    // Enter and Space press the button here, before the app's own key handling sees them.
    key: function (event) {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      event.stopPropagation();
      if (!event.repeat) access.press(event);
    },
  };

  // Starts the app: at once where the browser lets audio play, else on the first tap.
  function audioContext() {
    return Module.SDL2 && Module.SDL2.audioContext;
  }
  function begin() {
    if (page.started) return;
    page.started = true;
    show('start', false);
    var context = audioContext();
    if (context && context.state !== 'running') context.resume();
    $('canvas').focus();
  }
  function offerStart() {
    var context = audioContext();
    if (!context || context.state === 'running') return begin();
    // A context may take a moment to run even where no gesture is needed.
    context.addEventListener('statechange', function () {
      if (context.state === 'running') begin();
    });
    setTimeout(function () {
      if (page.started) return;
      show('start', true);
      console.log('brisamo: waiting for a tap before audio');
    }, 150);
  }
  // The start screen takes the tap itself, so it presses nothing in the app beneath.
  ['pointerup', 'touchend', 'click'].forEach(function (type) {
    $('start').addEventListener(type, function (event) {
      event.preventDefault();
      event.stopPropagation();
      begin();
    });
  });
  $('again').addEventListener('click', function () { location.reload(); });
  $('canvas').addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // The back gesture. The page keeps two history entries, its own ('page') and the app's above
  // it ('app'). When the browser goes back to 'page', the app gets its back key and the page
  // goes forward to 'app' again, until the app has ended; then it steps down to 'page', so that
  // the next back leaves the page. No entry is added after the first: a browser skips, when the
  // user goes back, entries that a page added without a tap, so putting a new one back each
  // time would let the second back in a row leave the page.
  var forward = false;  // going forward to 'app' now
  function stepDown() {
    if (!forward && history.state && history.state.brisamo === 'app') history.back();
  }
  if (!history.state || history.state.brisamo !== 'app') {
    history.replaceState({ brisamo: 'page' }, '');
    history.pushState({ brisamo: 'app' }, '');
  }
  window.addEventListener('popstate', function () {
    var over = page.endedAt !== null || page.fault !== null;
    if (history.state && history.state.brisamo === 'app') {
      forward = false;
      if (over) stepDown();  // the app ended on the back that brought us here
      return;
    }
    if (over) return;
    page.backs += 1;
    forward = true;
    history.go(1);
  });

  // The media, in the packages media.json lists (the build packs them as
  // backends/sdl/web/media_packages.txt says): the first (the manifests, the font) before the
  // app starts, then whatever its first frame waits for (the home screen's art at the scale the
  // app draws at: the app, not the page, knows it), the rest one after the other from its first
  // frame on, a package the app waits for first. Each file goes into the app's file system under /media
  // and onto page.arrivals, from where the app takes it, checks it and lets a frame that waited
  // for it go on. A package the network fails to bring is asked for again, later and later.
  // A fetch that counts as failed (a TypeError, as a lost network's) when no answer, or no
  // further byte of one, comes for 15 s: a fetch has no time limit of its own, and a network
  // that takes requests and never answers would leave the page under its bar for ever.
  var STALL_MS = 15000;
  function watchedFetch(url) {
    var abort = window.AbortController ? new AbortController() : null;
    var timer = null;
    var w = {
      touch: function () {
        clearTimeout(timer);
        timer = setTimeout(function () {
          w.aborted = true;
          if (abort) abort.abort();
        }, STALL_MS);
      },
      done: function () { clearTimeout(timer); },
    };
    w.touch();
    return fetch(url, abort ? { signal: abort.signal } : {}).then(function (response) {
      w.touch();
      w.response = response;
      return w;
    }, function (err) {
      w.done();
      throw lost(err);
    });
  }
  // The whole body of a watched fetch's answer, each chunk keeping it alive; `chunk(part)` is
  // told of each. Resolves to its chunks.
  function readWatched(w, chunk) {
    var chunks = [];
    var reader = w.response.body.getReader();
    var read = function () {
      return reader.read().then(function (part) {
        if (part.done) {
          w.done();
          return chunks;
        }
        w.touch();
        chunks.push(part.value);
        if (chunk) chunk(part.value);
        return read();
      }, function (err) {
        w.done();
        throw lost(err);
      });
    };
    return read();
  }
  function lost(err) {
    return err && err.name === 'AbortError' ? new TypeError('no answer for 15 s') : err;
  }

  // The network's state as the page sees it: the app's own message over the bar while a file
  // it needs does not come, gone once one does; a retry waiting runs at once when the browser
  // says the network is back.
  var retrying = null;
  function networkLost() { show('network', true); }
  function networkBack() { show('network', false); }
  window.addEventListener('online', function () {
    var again = retrying;
    if (!again) return;
    retrying = null;
    clearTimeout(again.timer);
    again.then();
  });

  var media = { packages: null, app: null, queue: [], loading: null, retry: 1000 };
  var wasm = { got: 0, seen: 0 };  // bytes of brisamo.wasm read so far (seen: by the worker)
  function holds(p, files) {
    return p.files.some(function (f) { return files.indexOf(f[0]) >= 0; });
  }
  function progress() {
    var packages = media.packages ? media.packages.filter(function (p) {
      // (Before the first frame: the first package, and the home screen's art at the app's
      // scale once the app has said which it waits for.)
      return (page.firstFrameMs === null && p === media.packages[0]) || holds(p, page.awaited);
    }) : [];
    var size = 0, got = 0;
    // (What the page has read, or what the worker has, where it checks a file before it hands
    // it over.)
    packages.forEach(function (p) {
      size += p.size;
      got += p.done ? p.size : Math.max(p.got || 0, p.seen || 0);
    });
    if (page.firstFrameMs === null && media.app) {  // the app too, before it runs
      size += media.app['brisamo.wasm'];
      got += Math.min(Math.max(wasm.got, wasm.seen), media.app['brisamo.wasm']);
    }
    $('bar').firstElementChild.style.width = (size ? 100 * got / size : 0).toFixed(1) + '%';
  }
  // Fetches a package, moving the bar as it comes; resolves to its bytes.
  function download(p) {
    p.got = 0;
    return watchedFetch(versioned(p.file)).then(function (w) {
      var response = w.response;
      refused(response);
      if (!response.ok) throw new Error(p.file + ': ' + response.status + ' ' + response.statusText);
      return readWatched(w, function (part) {
        p.got += part.length;
        progress();
      });
    }).then(function (chunks) {
      networkBack();
      if (p.got !== p.size) throw new Error(p.file + ': ' + p.got + ' bytes, not ' + p.size);
      var bytes = new Uint8Array(p.size);
      var at = 0;
      chunks.forEach(function (c) { bytes.set(c, at); at += c.length; });
      return bytes;
    });
  }
  function install(p, bytes) {
    p.files.forEach(function (f) {
      var slash = f[0].lastIndexOf('/');
      var dir = slash < 0 ? 'media' : 'media/' + f[0].slice(0, slash);
      Module.FS_createPath('/', dir, true, true);
      Module.FS_createDataFile('/' + dir, f[0].slice(slash + 1), bytes.subarray(f[1], f[2]),
                               true, true, true);
      page.arrivals.push(f[0]);
    });
    p.done = true;
    progress();
  }
  // A package that did not come: a broken site stops the app; a network that failed is asked
  // again after a while.
  function missed(p, err, then) {
    if (err instanceof Refused) return move(err.message);
    if (!(err instanceof TypeError)) return page.failed(err.message);
    console.log('media: ' + p.file + ' did not come (' + err.message + '), again in ' +
                media.retry / 1000 + ' s');
    networkLost();
    var again = { then: then };
    again.timer = setTimeout(function () {
      if (retrying === again) retrying = null;
      again.then();
    }, media.retry);
    if (retrying) {  // one waiting already: both go on when the network is back
      var other = retrying;
      again.then = function () { other.then(); then(); };
      clearTimeout(other.timer);
    }
    retrying = again;
    media.retry = Math.min(2 * media.retry, 30000);
  }
  function nextPackage() {
    if (media.loading) return;
    var p = media.queue.shift();
    if (!p) {
      page.mediaDone = true;
      if (worker()) worker().postMessage({ fill: true });  // what the page never asked for
      return;
    }
    media.loading = p;
    download(p).then(function (bytes) {
      media.loading = null;
      media.retry = 1000;
      install(p, bytes);
      nextPackage();
    }, function (err) {
      media.loading = null;
      media.queue.unshift(p);
      missed(p, err, nextPackage);
    });
  }
  // The list and the first package, asked for as soon as the page may (beside brisamo.js).
  function firstPackage() {
    return watchedFetch(versioned('media.json')).then(function (w) {
      var response = w.response;
      refused(response);
      if (!response.ok) throw new Error('media.json: ' + response.status + ' ' + response.statusText);
      return response.json().finally(w.done);
    }).then(function (list) {
      media.packages = list.packages;
      media.app = list.app || null;
      media.queue = list.packages.slice(1);
      return download(list.packages[0]);
    }).catch(function (err) {
      return new Promise(function (resolve) {
        missed({ file: 'media.json' }, err, function () { resolve(firstPackage()); });
      });
    });
  }
  var first = null;

  var Module = window.Module = {
    canvas: $('canvas'),
    // The app starts once the first package is in its file system.
    preRun: [function () {
      Module.addRunDependency('brisamo-media');
      first.then(function (bytes) {
        install(media.packages[0], bytes);
        Module.removeRunDependency('brisamo-media');
      });
    }],
    print: function (line) { console.log(line); },
    printErr: function (line) { console.warn(line); },
    onRuntimeInitialized: function () { setTimeout(offerStart, 0); },
    // The app's code, compiled as it downloads, its bytes counted on the way for the bar.
    instantiateWasm: function (imports, done) {
      var attempt = function () { instantiate(imports, done, attempt); };
      attempt();
      return {};
    },
    onAbort: function (what) { page.failed(String(what)); },
  };
  // One try at the app's code; a network that fails it tries again (`missed`).
  var early = null;  // the first fetch of the code, started beside the loader's (below)
  function instantiate(imports, done, attempt) {
    var w = null;
    var asked = early || watchedFetch(versioned('brisamo.wasm'));
    early = null;
    asked.then(function (watched) {
      w = watched;
      var response = w.response;
      refused(response);
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      wasm.got = 0;
      if (!window.TransformStream || !WebAssembly.instantiateStreaming) {
        return response.arrayBuffer().then(function (bytes) {
          wasm.got = bytes.byteLength;
          progress();
          return WebAssembly.instantiate(bytes, imports);
        });
      }
      var counted = response.body.pipeThrough(new TransformStream({
        transform: function (chunk, out) {
          w.touch();
          wasm.got += chunk.length;
          progress();
          out.enqueue(chunk);
        },
      }));
      return WebAssembly.instantiateStreaming(
        new Response(counted, { headers: { 'Content-Type': 'application/wasm' } }), imports);
    }).then(function (result) {
      w.done();
      networkBack();
      done(result.instance, result.module);
    }, function (err) {
      if (w) w.done();
      err = lost(err);
      if (err instanceof Refused) return move(err.message);
      // A download cut short (or never answered) is a network's fault; compiling fails then
      // on the bytes that came, and fails as a CompileError only for a whole, broken file.
      if (err instanceof TypeError || (w && w.aborted)) return missed({ file: 'brisamo.wasm' }, new TypeError(err.message), attempt);
      page.failed('brisamo.wasm: ' + err.message);
    });
  }

  window.brisamo = {
    // The app's room, elements (kind, position, press box, fields), voices, drawn texts and
    // what its services did; null before the app runs.
    state: function () {
      return Module._brisamo_state ? JSON.parse(Module.UTF8ToString(Module._brisamo_state()))
                                   : null;
    },
    // The animation frames of the last `ms` milliseconds: their rate and longest gap.
    frameStats: function (ms) {
      var now = performance.now();
      var recent = frames.filter(function (t) { return t >= now - ms; });
      var worst = 0;
      for (var i = 1; i < recent.length; i++) worst = Math.max(worst, recent[i] - recent[i - 1]);
      return { frames: recent.length, fps: recent.length / (ms / 1000), worstGapMs: worst };
    },
  };

  // The offline copy (sw.js). On the first visit the app's files pass through the service
  // worker, which keeps each as it arrives, so nothing is downloaded twice: the page waits for
  // it to take over (a moment; past three seconds it loads without it). Later visits start
  // from the copy at once.
  function worker() {
    return 'serviceWorker' in navigator ? navigator.serviceWorker.controller : null;
  }
  // The copy complete, the page asks the browser to keep it for good (a browser may delete a
  // site's storage when space runs low, unless it is persistent), and reports the answer.
  function keepForGood() {
    var storage = navigator.storage;
    if (!storage || !storage.persist) {
      page.storage = { persisted: false, asked: false };
      return;
    }
    storage.persisted().then(function (already) {
      return already || storage.persist();
    }).then(function (answer) {
      page.storage = { persisted: !!answer, asked: true };
      console.log('storage: ' + (answer ? 'persistent' : 'the browser may delete the copy'));
    }, function (err) {
      page.storage = { persisted: false, asked: true, error: err.message };
    });
  }
  if (navigator.storage && navigator.storage.persisted) {
    navigator.storage.persisted().then(function (p) {
      if (!page.storage) page.storage = { persisted: p, asked: false };
    }, function () {});
  }
  function offlineCopy() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return Promise.resolve();
    var sw = navigator.serviceWorker;
    sw.addEventListener('message', function (event) {
      var data = event.data || {};
      if (data.copy) page.offline = data;
      if (data.copy === 'complete') keepForGood();
      if (data.stale) move('the page is not of version ' + data.version);
      if (data.loading) fromWorker(data.loading, data.got);
    });
    var registered = sw.register('sw.js').catch(function (err) {
      console.log('offline use unavailable: ' + err.message);
    });
    if (sw.controller) return Promise.resolve();
    return new Promise(function (resolve) {
      var timer = setTimeout(resolve, 3000);
      var done = function () { clearTimeout(timer); resolve(); };
      sw.addEventListener('controllerchange', done);
      registered.then(function (registration) { if (!registration) done(); });
    });
  }
  offlineCopy().then(function () {
    // What the page loaded before the worker took over is in the browser's own cache: the
    // worker copies it from there instead of downloading it again.
    if (worker()) {
      var loaded = performance.getEntriesByType('resource').map(function (e) { return e.name; });
      worker().postMessage({ keep: [location.href].concat(loaded), version: VERSION });
    }
    first = firstPackage();
    // The code asked for now, not once the loader has come and run: on a slow network that
    // wait is round trips with the link idle.
    // Its time limit waits for the compiler to read it (each chunk read re-arms it).
    early = watchedFetch(versioned('brisamo.wasm')).then(function (w) {
      w.done();
      return w;
    });
    early.catch(function () {});  // its failure is the first attempt's
    loadApp();
  });

  // The app's loader. A script element has no time limit and says nothing of why it failed, so
  // the page fetches the file itself first (watched; a refusal moves the page, a network that
  // fails is tried again later), and the element then takes it from the offline copy or the
  // browser's cache.
  function loadApp() {
    var file = versioned('brisamo.js');
    watchedFetch(file).then(function (w) {
      refused(w.response);
      if (!w.response.ok) {
        w.done();
        throw new Error('brisamo.js: ' + w.response.status + ' ' + w.response.statusText);
      }
      return readWatched(w);
    }).then(function () {
      var script = document.createElement('script');
      script.src = file;
      script.async = true;
      script.onerror = function () {
        script.remove();
        missed({ file: 'brisamo.js' }, new TypeError('not loaded'), loadApp);
      };
      document.body.appendChild(script);
    }, function (err) {
      missed({ file: 'brisamo.js' }, err, loadApp);
    });
  }

  // How far a file the worker checks before it hands it over has come, for the bar.
  function fromWorker(name, got) {
    if (name === 'brisamo.wasm') wasm.seen = got;
    (media.packages || []).forEach(function (p) { if (p.file === name) p.seen = got; });
    progress();
  }

  // A refusal of the offline copy's worker (sw.js): the file asked for is of another version
  // than the worker's. Thrown by `refused`; it never reaches the app.
  function Refused(message) { this.message = message; }
  function refused(response) {
    var why = response.status === 409 && response.headers.get('x-brisamo-refused');
    if (why) throw new Refused(why);
  }

  // A new version that arrives. The browser installs a new version's worker in the background
  // (sw.js: it installs only complete), and it takes over only when no page of the old one is
  // open. That is what a cold start is: the app's page gone (closed, or dropped from memory by
  // the phone) and the app launched again; the browser then makes the new version the active
  // one before the launch loads, so the launch is of it, and the page has nothing to do. A
  // launch while another page of the old version is open is not a cold start and keeps the old
  // version: taking over would refuse that page's next file, perhaps in the middle of a song.
  // But a phone keeps an installed app's page alive in its task switcher, so a cold start may
  // not come for days: the page moves to a complete new version (its worker installed and
  // waiting) by itself, with no prompt (a child holds the phone), once it is shown again after
  // an hour or more hidden, waiting as long as it takes for the app's start or home screen and
  // silence.
  var HIDDEN_LONG_MS = 3600 * 1000;
  var update = { armed: false, hiddenAt: null };
  page.update = update;
  function idle() {
    if (!page.started) return page.firstFrameMs !== null;  // the start screen
    var s = window.brisamo.state();
    if (!s || s.room !== 'rm_awal' || s.interstitial) return false;
    var home = s.elements.some(function (e) { return e.kind === 'osolawat'; });
    return home && s.voices.every(function (v) { return v.paused; });
  }
  function waiting() {
    return navigator.serviceWorker.getRegistration().then(function (r) { return r && r.waiting; });
  }
  function watchForUpdate() {
    setInterval(function () {
      if (page.moving || page.firstFrameMs === null || !navigator.serviceWorker.controller) return;
      if (update.armed && idle()) {
        waiting().then(function (next) {
          if (next && update.armed && !page.moving && idle()) move('a new version is complete');
        });
      }
    }, 1000);
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') {
      update.hiddenAt = Date.now();
      return;
    }
    if (update.hiddenAt !== null && Date.now() - update.hiddenAt >= HIDDEN_LONG_MS) {
      update.armed = true;
      // The browser looks for a new version at a launch, not when a page is shown again.
      navigator.serviceWorker.getRegistration().then(function (r) {
        if (r) return r.update();
      }).catch(function () {});
    }
    update.hiddenAt = null;
  });
  if ('serviceWorker' in navigator) watchForUpdate();
  // Moves the page to one version as a whole: a new version the worker has found takes over
  // (it installs only complete) and the page loads again, all of it; with none, the page loads
  // again as the worker's version. Once: the page is gone after it. A page that moved less than
  // ten seconds ago waits five before it loads again, so a site that keeps changing costs no
  // loop of loads.
  function move(why) {
    if (page.moving) return;
    page.moving = why;
    console.log('brisamo: moving to one version (' + why + ')');
    var sw = navigator.serviceWorker;
    var last = Number(sessionStorage.getItem('brisamo-moved') || 0);
    var reloading = false;
    var reload = function () {
      if (reloading) return;
      reloading = true;
      sessionStorage.setItem('brisamo-moved', String(Date.now()));
      setTimeout(function () { location.reload(); }, Date.now() - last < 10000 ? 5000 : 0);
    };
    if (!sw) return reload();
    sw.addEventListener('controllerchange', reload);
    sw.getRegistration().then(function (registration) {
      if (!registration) return reload();
      return registration.update().catch(function () {}).then(function () {
        var next = registration.installing || registration.waiting;
        if (!next) return reload();
        var follow = function () {
          if (next.state === 'installed') next.postMessage({ takeOver: true });
          if (next.state === 'redundant') reload();  // not whole yet: the next load tries again
        };
        next.addEventListener('statechange', follow);
        follow();
      });
    }).catch(reload);
  }
})();
