#include "ads/ads.hpp"

#include <string_view>

#include "brisamo_settings.hpp"
#include "engine/ads_protocol.hpp"
#include "engine/text/number.hpp"
#include "shell/toolkit.hpp"

namespace brisamo::ads {

namespace {

// The app's one global: the banner unit, set by the banner element and read only by it.
std::string BANNER_ID;

// The value under `key` if it is there and of the expected type; otherwise nullptr.
template <class T>
const T* value_at(const ReplyRecord& reply, std::string_view key) {
    auto it = reply.find(key);
    return it == reply.end() ? nullptr : std::get_if<T>(&it->second);
}

void interstitial_create(Scene& scene, Element& element) {
    auto& fields = element.make_fields<InterstitialFields>();
    bool ios = shell::os_kind(scene) == OsKind::ios;
    fields.app_id = ios ? settings::app_id_ios : settings::app_id;
    fields.interstitial_id = ios ? settings::interstitial_id_ios : settings::interstitial_id;
    AdsService& service = scene.services().ads();
    service.initialise(fields.interstitial_id, fields.app_id);
    service.request_interstitial();
    fields.interstitial_loaded = 0;
}

// The status is compared exactly; nothing here ever clears the flag.
void interstitial_step(Scene& scene, Element& element) {
    auto* fields = element.get<InterstitialFields>();
    if (fields && scene.services().ads().interstitial_status() == ads_protocol::status_ready)
        fields->interstitial_loaded = 1;
}

// Reads "id", then "type", then "loaded"; a key that is missing or holds the other type of
// value ends the reading, and the reply changes nothing.
void interstitial_reply(Scene&, Element& element, const ReplyRecord& reply) {
    auto* fields = element.get<InterstitialFields>();
    if (!fields) return;
    const double* id = value_at<double>(reply, ads_protocol::key_id);
    if (!id || *id != ads_protocol::reply_id) return;
    const std::string* type = value_at<std::string>(reply, ads_protocol::key_type);
    if (!type || *type != ads_protocol::type_interstitial_load) return;
    const double* loaded = value_at<double>(reply, ads_protocol::key_loaded);
    if (loaded && *loaded == 1) fields->interstitial_loaded = 1;
}

// Shown at most once: the flag goes back to 0 before the interstitial shows.
void interstitial_room_end(Scene& scene, Element& element) {
    auto* fields = element.get<InterstitialFields>();
    if (!fields || fields->interstitial_loaded != 1) return;
    fields->interstitial_loaded = 0;
    scene.services().ads().show_interstitial();
}

// Centres the banner on the display's bottom edge, in display pixels, once.
void banner_create(Scene& scene, Element&) {
    BANNER_ID = settings::BANNER_ID;
    AdsService& service = scene.services().ads();
    service.initialise(BANNER_ID);
    double width = service.banner_width();
    double height = service.banner_height();
    DisplayMetrics display = scene.services().display();
    double x = (display.width_px - width) / 2;
    double y = display.height_px - height;
    service.move_banner(x, y);
    scene.services().log("--Moved banner to: " + text::fixed_text(x) + "," + text::fixed_text(y));
    service.add_banner(BANNER_ID, ads_protocol::adaptive_banner, x, y);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> InterstitialFields::inspect() const {
    return {{"app_id", app_id},
            {"interstitial_id", interstitial_id},
            {"interstitial_loaded", std::to_string(interstitial_loaded)}};
}

void add_kinds(std::vector<Kind>& kinds) {
    kinds.push_back({.name = "ads_tolven",
                     .image = "",
                     .depth = shell::depth::decoration,
                     .on_create = interstitial_create,
                     .on_step = interstitial_step,
                     .on_room_end = interstitial_room_end,
                     .on_async_reply = interstitial_reply});
    kinds.push_back({.name = "o_iklan",
                     .image = "",
                     .depth = shell::depth::decoration,
                     .on_create = banner_create});
}

}  // namespace brisamo::ads
