// What the app and the ads facility agree on, beyond the calls of AdsService (services.hpp):
// the reply record that reports an interstitial's load, the status text of a loaded
// interstitial and the size kind of the banner the app asks for. The app's ads elements (ads/)
// read them and the facility's stand-in (standins/adservice/) writes them, from this one place.
#pragma once

#include <string_view>

namespace brisamo::ads_protocol {

// The reply {"id": 9817, "type": "interstitial_load", "loaded": 1} (0 when the load failed).
inline constexpr std::string_view key_id = "id";
inline constexpr std::string_view key_type = "type";
inline constexpr std::string_view key_loaded = "loaded";
inline constexpr double reply_id = 9817;
inline constexpr std::string_view type_interstitial_load = "interstitial_load";

// interstitial_status() once an interstitial has loaded and is waiting to be shown.
inline constexpr std::string_view status_ready = "Ready";

// The size kind of the adaptive-height banner (every other kind is a fixed 320 x 50 dp one).
inline constexpr int adaptive_banner = 6;

}  // namespace brisamo::ads_protocol
