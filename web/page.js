// The page around the app (brisamo.js): the loading bar while the media download, the start
// screen where the browser wants a tap before it plays audio, the history entry that the
// browser's back gesture pops and the app takes as its back key, the end and fault screens,
// the page's own frame timer, and the service worker that keeps the app working offline.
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

  var page = window.brisamoPage = {
    started: false,
    backs: 0,
    firstFrameMs: null,  // performance.now() at the app's first frame: ms since navigation
    endedAt: null,
    fault: null,
    firstFrame: function () {
      page.firstFrameMs = performance.now();
      show('loading', false);
    },
    ended: function () {
      page.endedAt = performance.now();
      show('start', false);
      show('end', true);
    },
    failed: function (line) {
      page.fault = line;
      $('fault-line').textContent = line;
      show('loading', false);
      show('fault', true);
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

  // The back gesture: one history entry of the app's own. When the browser pops it, the app
  // gets its back key and the entry is put back, until the app has ended.
  history.replaceState({ brisamo: 'page' }, '');
  history.pushState({ brisamo: 'app' }, '');
  window.addEventListener('popstate', function () {
    if (page.endedAt !== null || page.fault !== null) return;
    page.backs += 1;
    history.pushState({ brisamo: 'app' }, '');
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

  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch(function (err) {
      console.log('offline use unavailable: ' + err.message);
    });
  }
})();
