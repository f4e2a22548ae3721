// What the page offers the web app (web/host.lib.js, linked with --js-library): the browser's
// services behind the app's Services, and the page's own state (the first-tap start screen,
// the history entries that stand for the back key, the safe area, the media it downloads).
// Strings cross as UTF-8, C-terminated.
#pragma once

extern "C" {

// 0 Android, 1 iOS, 2 anything else, from the user agent.
int brisamo_host_os_kind();
// The Screen Wake Lock, taken now and again whenever the page is shown; 0 where the browser
// has none.
int brisamo_host_keep_awake();
// Opens `url` in a new tab (which gets no handle on this page); 0 when the browser did not
// open it (a blocked pop-up).
int brisamo_host_open_url(const char* url);
// Starts sharing `text`: 1 with the Web Share sheet, 0 through the clipboard. Either finishes
// later; where the sheet does not open, the clipboard takes over.
int brisamo_host_share(const char* text);
// The next outcome of sharing, oldest first: 0 none (yet), 1 the text is on the clipboard (the
// app shows its notice), 2 the clipboard refused it too.
int brisamo_host_take_share_outcome();
// The page's safe-area insets in CSS pixels, written to `css_px` as left, top, right, bottom
// (zeros where the browser reports none).
void brisamo_host_safe_area(double* css_px);
// Whether the app may run: false while the page shows its start screen.
int brisamo_host_started();
// The back gestures (the page's history entry popped) since the last call.
int brisamo_host_take_back();
// The next media file the page has put into /media (relative to it, "img/2x/od3.png"), copied
// into `file` (at most `size` bytes with the terminating zero): its length, 0 when none is new.
int brisamo_host_next_arrival(char* file, int size);
// The media files the app's current frame waits for, one a line; empty when it waits for none.
// The page shows its progress bar over the app while it waits, and downloads those first.
void brisamo_host_waiting(const char* files);
// What a screen reader offers now (Scene::pressables), as a JSON array of {label, box, button}
// with boxes in CSS pixels of the page: told whenever it changes. The page keeps one DOM
// element for each over the canvas.
void brisamo_host_pressables(const char* json);
// The page's notices of the app's life: its first frame on screen, its end, a fault that
// stopped it (one line).
void brisamo_host_first_frame();
void brisamo_host_ended();
void brisamo_host_failed(const char* line);
}
