#include "backends/sdl/sdl_services.hpp"

#include <SDL.h>

#include "backends/sdl/links.hpp"

namespace brisamo::sdl {

void ClipboardShare::share(std::string_view text) {
    std::string copy(text);
    if (SDL_SetClipboardText(copy.c_str()) != 0) {
        SDL_Log("sharing: the clipboard refused the text: %s", SDL_GetError());
        return;
    }
    notice_frames_ = notice_frames_total;
}

OsKind os_kind_of_platform(std::string_view name) {
    if (name == "Android") return OsKind::android;
    if (name == "iOS") return OsKind::ios;
    return OsKind::other;
}

SdlServices::SdlServices(AdsService& ads, ShareSheet& share,
                         const PerOs<std::span<const std::string_view>>& openable_urls)
    : ads_(ads),
      share_(share),
      openable_urls_(openable_urls),
      os_(os_kind_of_platform(SDL_GetPlatform())) {}

void SdlServices::keep_awake() {
    // SDL would keep every desktop awake from start-up; the frame loop lets the screen saver run
    // and only a phone's keep_awake turns it off, once, for the rest of the run.
    if (awake_ || (os_ != OsKind::android && os_ != OsKind::ios)) return;
    SDL_DisableScreenSaver();
    awake_ = true;
}

void SdlServices::open_url(std::string_view url) {
    std::string text(url);
    if (!url_allowed(url, openable_urls_[os_])) {
        SDL_Log("open_url: refused `%s`: not one of the app's store addresses for this OS", text.c_str());
        return;
    }
    if (SDL_OpenURL(text.c_str()) != 0) SDL_Log("open_url: %s: %s", text.c_str(), SDL_GetError());
}

void SdlServices::share_text(std::string_view text) { share_.share(text); }

void SdlServices::log(std::string_view line) {
    SDL_Log("%.*s", static_cast<int>(line.size()), line.data());
}

}  // namespace brisamo::sdl
