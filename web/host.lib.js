// The browser's side of backends/sdl/web/host.hpp, linked into brisamo.js with --js-library.
// The page's own state (start screen, history entries, safe area, notices) lives in page.js,
// reached here through window.brisamoPage; every function works without it too (the app then
// starts at once, has no back gesture and uses the whole canvas).

mergeInto(LibraryManager.library, {
  brisamo_host_os_kind: function () {
    var ua = navigator.userAgent || '';
    if (/Android/i.test(ua)) return 0;
    // iPadOS presents itself as a Mac; only the touch points tell it apart.
    if (/iPhone|iPad|iPod/.test(ua) || (/Macintosh/.test(ua) && navigator.maxTouchPoints > 1)) {
      return 1;
    }
    return 2;
  },

  brisamo_host_keep_awake: function () {
    if (!('wakeLock' in navigator)) return 0;
    // The browser drops the lock whenever the page is hidden; it is taken again when shown.
    var take = function () {
      navigator.wakeLock.request('screen').then(
        function (lock) { Module.brisamoWakeLock = lock; },
        function (err) { console.log('keep_awake: ' + err.message); });
    };
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'visible') take();
    });
    take();
    return 1;
  },

  brisamo_host_open_url: function (url) {
    // Without 'noopener', so that the browser hands back the new tab, or null when it blocked
    // it; the store page then loses its way back to this one.
    var tab = null;
    try {
      tab = window.open(UTF8ToString(url), '_blank');
    } catch (err) {
      console.log('open_url: ' + err.message);
    }
    if (!tab) return 0;
    try {
      tab.opener = null;
    } catch (err) {
      console.log('open_url: the new tab keeps its opener: ' + err.message);
    }
    return 1;
  },

  // Sharing finishes later in a browser: brisamo_host_share starts it, and its outcome comes
  // through brisamo_host_take_share_outcome, which the app asks every step.
  $brisamoShareOutcomes: [],
  brisamo_host_share__deps: ['$brisamoShareOutcomes'],
  brisamo_host_share: function (ptr) {
    var text = UTF8ToString(ptr);
    var done = function (outcome) { brisamoShareOutcomes.push(outcome); };
    // Older browsers: a hidden text area and the copy command.
    var copyCommand = function () {
      var area = document.createElement('textarea');
      area.value = text;
      area.setAttribute('readonly', '');
      area.style.position = 'fixed';
      area.style.opacity = '0';
      document.body.appendChild(area);
      area.select();
      var copied = false;
      try { copied = document.execCommand('copy'); } catch (e) { copied = false; }
      document.body.removeChild(area);
      return copied;
    };
    var clipboard = function () {
      if (!navigator.clipboard || !navigator.clipboard.writeText) return done(copyCommand() ? 1 : 2);
      navigator.clipboard.writeText(text).then(function () { done(1); }, function (err) {
        console.log('sharing: the clipboard refused the text: ' + err.message);
        done(copyCommand() ? 1 : 2);
      });
    };
    if (navigator.share) {
      navigator.share({ text: text }).catch(function (err) {
        // The user closing the sheet is no fault; a sheet the browser would not open is.
        if (err && err.name === 'AbortError') return;
        console.log('sharing: no share sheet (' + (err && err.message) + '): the clipboard instead');
        clipboard();
      });
      return 1;
    }
    clipboard();
    return 0;
  },

  brisamo_host_take_share_outcome__deps: ['$brisamoShareOutcomes'],
  brisamo_host_take_share_outcome: function () {
    return brisamoShareOutcomes.length ? brisamoShareOutcomes.shift() : 0;
  },

  brisamo_host_safe_area: function (out) {
    var insets = window.brisamoPage ? window.brisamoPage.safeArea() : [0, 0, 0, 0];
    for (var i = 0; i < 4; i++) HEAPF64[(out >> 3) + i] = insets[i];
  },

  brisamo_host_started: function () {
    return !window.brisamoPage || window.brisamoPage.started ? 1 : 0;
  },

  brisamo_host_take_back: function () {
    if (!window.brisamoPage) return 0;
    var n = window.brisamoPage.backs;
    window.brisamoPage.backs = 0;
    return n;
  },

  brisamo_host_next_arrival: function (out, size) {
    var page = window.brisamoPage;
    var file = page && page.arrivals.length ? page.arrivals.shift() : null;
    if (file === null) return 0;
    if (lengthBytesUTF8(file) >= size) {
      console.log('media: a file name too long for the app: ' + file);
      return 0;
    }
    return stringToUTF8(file, out, size);
  },

  brisamo_host_waiting: function (files) {
    if (window.brisamoPage) {
      window.brisamoPage.waiting(UTF8ToString(files).split('\n').filter(Boolean));
    }
  },

  brisamo_host_pressables: function (json) {
    if (window.brisamoPage) window.brisamoPage.pressables(JSON.parse(UTF8ToString(json)));
  },

  brisamo_host_first_frame: function () {
    if (window.brisamoPage) window.brisamoPage.firstFrame();
  },

  brisamo_host_ended: function () {
    if (window.brisamoPage) window.brisamoPage.ended();
  },

  brisamo_host_failed: function (line) {
    if (window.brisamoPage) window.brisamoPage.failed(UTF8ToString(line));
  },
});
