#include "backends/sdl/web/web_services.hpp"

#include <cstdio>

#include "backends/sdl/web/host.hpp"

namespace brisamo::web {

namespace {

OsKind os_kind_of_host(int code) {
    switch (code) {
        case 0:
            return OsKind::android;
        case 1:
            return OsKind::ios;
        default:
            return OsKind::other;
    }
}

}  // namespace

void WebShare::share(std::string_view text) {
    text_ = text;
    brisamo_host_share(text_.c_str());
}

void WebShare::poll() {
    for (int outcome; (outcome = brisamo_host_take_share_outcome()) != 0;) {
        // The clipboard took it: the desktop's notice says so (the base class also keeps the
        // text in SDL's own clipboard, which nothing else reads on the web).
        if (outcome == 1) sdl::ClipboardShare::share(text_);
        if (outcome == 2)
            std::fprintf(stderr,
                         "sharing: neither a share sheet nor the clipboard took the text\n");
    }
}

WebServices::WebServices(AdsService& ads, sdl::ShareSheet& share,
                         const PerOs<std::span<const std::string_view>>& openable_urls)
    : DeviceServices(ads, share, openable_urls, os_kind_of_host(brisamo_host_os_kind())) {}

void WebServices::keep_awake() {
    // Once per run, as on a phone: the page takes the lock again itself whenever it is shown.
    if (awake_) return;
    awake_ = true;
    if (!brisamo_host_keep_awake())
        std::fprintf(stderr, "keep_awake: this browser has no Screen Wake Lock\n");
}

void WebServices::open_allowed(const std::string& url) {
    opened_.push_back(url);
    if (!brisamo_host_open_url(url.c_str()))
        std::fprintf(stderr, "open_url: %s: the browser blocked the new tab\n", url.c_str());
}

void WebServices::refused(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

void WebServices::share_text(std::string_view text) {
    shared_.emplace_back(text);
    DeviceServices::share_text(text);
}

void WebServices::log(std::string_view line) {
    std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stdout);
}

}  // namespace brisamo::web
