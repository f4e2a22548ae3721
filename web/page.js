// The page around the app (brisamo.js): the loading bar while the media download, the start
// screen where the browser wants a tap before it plays audio, the history entries that the
// browser's back gesture moves between and the app takes as its back key, the safe area, the
// end and fault screens, the page's own frame timer, and the offline copy (sw.js).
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

  var page = window.brisamoPage = {
    started: false,
    backs: 0,
    firstFrameMs: null,  // performance.now() at the app's first frame: ms since navigation
    endedAt: null,
    fault: null,
    offline: null,       // what the offline copy reported last: { copy, version }
    firstFrame: function () {
      page.firstFrameMs = performance.now();
      show('loading', false);
      if (worker()) worker().postMessage({ fill: true });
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
    // The safe-area insets in CSS pixels: left, top, right, bottom (page.css's #safe-area).
    safeArea: function () {
      var style = getComputedStyle($('safe-area'));
      return [style.paddingLeft, style.paddingTop, style.paddingRight, style.paddingBottom]
        .map(function (v) { return parseFloat(v) || 0; });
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

  var Module = window.Module = {
    canvas: $('canvas'),
    // "Downloading data... (loaded/total)" while brisamo.data arrives.
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) $('bar').firstElementChild.style.width = (100 * m[1] / m[2]).toFixed(1) + '%';
    },
    print: function (line) { console.log(line); },
    printErr: function (line) { console.warn(line); },
    onRuntimeInitialized: function () { setTimeout(offerStart, 0); },
    onAbort: function (what) { page.failed(String(what)); },
  };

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
  function offlineCopy() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return Promise.resolve();
    var sw = navigator.serviceWorker;
    sw.addEventListener('message', function (event) {
      if (event.data && event.data.copy) page.offline = event.data;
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
      worker().postMessage({ keep: [location.href].concat(loaded) });
    }
    var script = document.createElement('script');
    script.src = 'brisamo.js';
    script.async = true;
    document.body.appendChild(script);
  });
})();
