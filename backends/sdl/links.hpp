// Which web addresses the app may open: exactly the store addresses of its settings for the
// device's OS kind (settings::per_os::store_urls: Google Play's pages on Android and elsewhere,
// the App Store's on iOS), compared whole. Anything else (another host, another OS kind's store,
// a longer or shorter address, a different package id or app number) is refused, so no text that
// reaches open_url can send the user anywhere unplanned.
#pragma once

#include <span>
#include <string_view>

namespace brisamo::sdl {

inline bool url_allowed(std::string_view url, std::span<const std::string_view> allowed) {
    for (std::string_view candidate : allowed)
        if (url == candidate) return true;
    return false;
}

}  // namespace brisamo::sdl
