#include "backends/sdl/sdl_services.hpp"

#include <SDL.h>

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
    : DeviceServices(ads, share, openable_urls, os_kind_of_platform(SDL_GetPlatform())) {}

void SdlServices::keep_awake() {
    // SDL would keep every desktop awake from start-up; the frame loop lets the screen saver run
    // and only a phone's keep_awake turns it off, once, for the rest of the run.
    if (awake_ || (os_kind() != OsKind::android && os_kind() != OsKind::ios)) return;
    SDL_DisableScreenSaver();
    awake_ = true;
}

void SdlServices::open_allowed(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) SDL_Log("open_url: %s: %s", url.c_str(), SDL_GetError());
}

void SdlServices::refused(const std::string& line) {
    SDL_Log("%s", line.c_str());
}

void SdlServices::log(std::string_view line) {
    SDL_Log("%.*s", static_cast<int>(line.size()), line.data());
}

}  // namespace brisamo::sdl
