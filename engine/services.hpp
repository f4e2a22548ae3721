// The services a backend offers the app: display metrics, OS kind, power, opening an address,
// sharing a text, the debug log and the ads facility. The SDL backend implements them for real,
// the headless backend records every call for tests and the simulator. Audio is not here: both
// backends drive the same engine (engine/audio).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/draw.hpp"

namespace brisamo {

enum class OsKind { android, ios, other };

std::string_view os_kind_name(OsKind kind);

// One value for each OS kind: the settings that differ between the stores (their addresses,
// whether the parental gate stands in front of them).
template <class T>
struct PerOs {
    T android, ios, other;
    constexpr const T& operator[](OsKind kind) const {
        return kind == OsKind::android ? android : kind == OsKind::ios ? ios : other;
    }
};

// What the device reports of its display. Width and height are physical pixels; vdpi is the
// vertical density in dots per inch, 0 where the device reports none.
struct DisplayMetrics {
    double width_px = 720;
    double height_px = 1280;
    double vdpi = 320;
};

// A reply of the ads service: values under text keys, each a number or a text.
using ReplyValue = std::variant<double, std::string>;
using ReplyRecord = std::map<std::string, ReplyValue, std::less<>>;

// The ads facility as the app calls it (see ads/ for the element kinds that use it).
struct AdsService {
    virtual ~AdsService() = default;
    virtual void initialise(std::string_view unit_id, std::string_view app_id = {}) = 0;
    virtual void request_interstitial() = 0;
    virtual std::string interstitial_status() = 0;
    virtual void show_interstitial() = 0;
    virtual double banner_width() = 0;   // display pixels
    virtual double banner_height() = 0;  // display pixels
    virtual void move_banner(double x, double y) = 0;
    virtual void add_banner(std::string_view unit_id, int size_kind, double x, double y) = 0;
    // The banner out of sight and back where it stood, with its own touches (the real
    // banner opens its advertiser's page). The front end hides it while a modal dialog shows.
    virtual void hide_banner() {}
    virtual void show_banner() {}

    // The facility's side, driven by the frame loop (never by the app's handlers):
    // time passing, replies waiting to be delivered as on_async_reply, an interstitial that
    // covers the app and takes the pointer, and drawing the banner and overlay above the app.
    virtual void advance(double /*seconds*/) {}
    virtual std::vector<ReplyRecord> take_replies() { return {}; }
    virtual bool covers_app() const { return false; }
    virtual void overlay_pointer(double /*x_px*/, double /*y_px*/, bool /*went_down*/) {}
    virtual void draw(DrawList& /*out*/, const DisplayMetrics& /*display*/) const {}
};

struct Services {
    virtual ~Services() = default;
    virtual DisplayMetrics display() const = 0;
    virtual OsKind os_kind() const = 0;
    // Turns the device's power saving off (the toolkit calls it on Android and iOS only).
    virtual void keep_awake() = 0;
    virtual void open_url(std::string_view url) = 0;
    virtual void share_text(std::string_view text) = 0;
    virtual void log(std::string_view line) = 0;
    virtual AdsService& ads() = 0;
    // The parental gate switched on or off from outside the app (a test, the simulator, the
    // desktop's --gate); nothing means the app's own setting for the OS kind decides.
    virtual std::optional<bool> parental_gate() const { return std::nullopt; }
};

}  // namespace brisamo
