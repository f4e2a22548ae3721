/*
 * Passes an address on to the platform's opener only when it equals a whole entry of the list for
 * the OS kind given at construction, and otherwise hands the platform a refusal line.
 */
#include "backends/sdl/device_services.hpp"

#include "backends/sdl/links.hpp"

namespace brisamo::sdl {

DeviceServices::DeviceServices(AdsService& ads, ShareSheet& share,
                               const PerOs<std::span<const std::string_view>>& openable_urls,
                               OsKind os)
    : ads_(ads), share_(share), openable_urls_(openable_urls), os_(os) {}

void DeviceServices::open_url(std::string_view url) {
    std::string text(url);
    if (!url_allowed(url, openable_urls_[os_])) {
        refused("open_url: refused `" + text +
                "`: not one of the app's store addresses for this OS");
        return;
    }
    open_allowed(text);
}

}  // namespace brisamo::sdl
