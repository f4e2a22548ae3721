// The browser's side of backends/sdl/web/host.hpp, linked into brisamo.js with --js-library.
// The page's own state (start screen, history entry, notices) lives in page.js, reached here
// through window.brisamoPage; every function works without it too (the app then starts at
// once and has no back gesture).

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
    var tab = window.open(UTF8ToString(url), '_blank', 'noopener');
    // With noopener the browser hands back no window, so only an exception means "blocked".
    return tab === undefined ? 0 : 1;
  },

  brisamo_host_share: function (ptr) {
    var text = UTF8ToString(ptr);
    if (navigator.share) {
      navigator.share({ text: text }).catch(function (err) {
        console.log('sharing: ' + err.message);
      });
      return 1;
    }
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).catch(function (err) {
        console.log('sharing: the clipboard refused the text: ' + err.message);
      });
      return 0;
    }
    // Older browsers: a hidden text area and the copy command.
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
    return copied ? 0 : -1;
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
