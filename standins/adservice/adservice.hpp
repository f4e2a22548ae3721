// The ads facility's stand-in: what the app expects of the ads service, without the service.
//
// It owns one interstitial slot and one banner. A request loads after `load_delay` seconds of
// advance() time (or fails, when `fail_loads` was on at the request), then reports the status
// "Ready" and queues the reply {"id": 9817, "type": "interstitial_load", "loaded": 1}. Showing
// puts a full-screen overlay over the app, a calm card marked "Iklan"; its close control appears
// after `close_after` seconds and a press on it closes the overlay. The banner is a marked
// placeholder
// ("Iklan") in display pixels; adding one replaces the one shown, and it can be hidden and shown
// again. Both backends use it: the SDL
// app as its ads, the headless backend with the script controls below.
//
// Every ad request is tagged for a child audience (`child_safe`) and the facility never collects
// or records anything that identifies the device. docs/ads.md maps it onto the real SDKs.
//
// Header-only, so that any backend can use it with no library of its own (it needs only
// engine/text for its numbers).
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ads_protocol.hpp"
#include "engine/draw.hpp"
#include "engine/services.hpp"
#include "engine/text/number.hpp"

namespace brisamo::adservice {

// The status texts. Only ads_protocol::status_ready means something to the app.
inline constexpr std::string_view status_none = "None";
inline constexpr std::string_view status_loading = "Loading";
inline constexpr std::string_view status_ready = ads_protocol::status_ready;
inline constexpr std::string_view status_failed = "Failed";
inline constexpr std::string_view status_showing = "Showing";

using ads_protocol::adaptive_banner;

inline constexpr double default_load_delay = 1.5;  // seconds
inline constexpr double default_close_after = 5;   // seconds until the close control shows

// How the ads service is to treat the user's age: the single "tag for age treatment" setting
// of its request configuration, which stands for the older pair of tags (child-directed, under
// the age of consent). docs/ads.md maps it onto the SDKs.
enum class AgeTreatment { unspecified, child };

// What every ad request carries. One value for the whole app: it is for young children.
struct RequestTags {
    AgeTreatment age_treatment = AgeTreatment::child;  // no personalised ads, no consent prompt
    std::string_view max_content_rating = "G";         // suitable for all audiences
    friend bool operator==(const RequestTags&, const RequestTags&) = default;
};
inline constexpr RequestTags child_safe{};

enum class Format { interstitial, banner };

// One ad request as the facility sent it. There is deliberately no device field.
struct AdRequest {
    Format format = Format::interstitial;
    std::string unit_id;
    RequestTags tags;
};

struct Size {
    double width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Display pixels per dp: vdpi / 160, a density that is not a positive number counting as 160.
inline double px_per_dp(const DisplayMetrics& display) {
    return display.vdpi > 0 && std::isfinite(display.vdpi) ? display.vdpi / 160 : 1;
}

// A banner of `size_kind` on `display`, in display pixels. The adaptive kind is 320 dp wide and
// 32, 50 or 90 dp high where the display's dp height is at most 400, at most 720, or above.
inline Size banner_size(int size_kind, const DisplayMetrics& display) {
    double scale = px_per_dp(display);
    if (size_kind != adaptive_banner) return {320 * scale, 50 * scale};
    double dp_height = display.height_px / scale;
    double height_dp = dp_height <= 400 ? 32 : dp_height <= 720 ? 50 : 90;
    return {320 * scale, height_dp * scale};
}

// Where the overlay's close control stands: a 48 dp square, 12 dp in from the display's
// top-right corner, so a small finger finds it and the app's own corner buttons are not mistaken
// for it.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool contains(double x, double y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    friend bool operator==(const Box&, const Box&) = default;
};

inline Box close_control(const DisplayMetrics& display) {
    double scale = px_per_dp(display);
    double side = 48 * scale, margin = 12 * scale;
    double right = display.width_px - margin;
    return {right - side, margin, right, margin + side};
}

class StandIn : public AdsService {
  public:
    using DisplaySource = std::function<DisplayMetrics()>;

    // `display` tells the facility the display's current metrics (banner sizes, the overlay).
    // Without a source, the facility sees the default display.
    explicit StandIn(DisplaySource display) : display_(std::move(display)) {
        if (!display_) display_ = [] { return DisplayMetrics{}; };
    }

    // Settings; each request takes the values in force when it is made.
    double load_delay = default_load_delay;
    bool fail_loads = false;
    double close_after = default_close_after;

    // Script controls for tests and the simulator: when set, reported instead of the facility's
    // own status and banner size; replies queued here go out with the next take_replies().
    std::optional<std::string> status;
    std::optional<double> width, height;
    std::vector<ReplyRecord> pending_replies;

    // What the app did, for tests and traces: one line per call with its arguments, every ad
    // request, and how many interstitials were shown.
    std::vector<std::string> calls;
    std::vector<AdRequest> requests;
    int interstitials_shown = 0;

    // ---- the app's side ------------------------------------------------------------------

    void initialise(std::string_view unit_id, std::string_view app_id = {}) override {
        record("initialise " + std::string(unit_id) +
               (app_id.empty() ? "" : " " + std::string(app_id)));
        unit_id_ = unit_id;
    }

    // A new request replaces a load under way or a loaded interstitial not yet shown.
    void request_interstitial() override {
        record("request_interstitial");
        requests.push_back({Format::interstitial, unit_id_, child_safe});
        slot_ = Slot::loading;
        load_left_ = std::isfinite(load_delay) ? std::max(load_delay, 0.0) : 0.0;
        load_fails_ = fail_loads;
    }

    std::string interstitial_status() override {
        if (status) return *status;
        if (showing_) return std::string(status_showing);
        switch (slot_) {
            case Slot::loading:
                return std::string(status_loading);
            case Slot::ready:
                return std::string(status_ready);
            case Slot::failed:
                return std::string(status_failed);
            case Slot::empty:
                break;
        }
        return std::string(status_none);
    }

    // Shows the loaded interstitial; without one (or while one shows) it does nothing.
    void show_interstitial() override {
        record("show_interstitial");
        if (slot_ != Slot::ready || showing_) return;
        slot_ = Slot::empty;
        showing_ = true;
        shown_for_ = 0;
        ++interstitials_shown;
    }

    // The size of the banner the app is about to add: an adaptive banner on the display as it is
    // now. Not the shown banner's size: after a rotation or a resize the banner element centres
    // and bottom-aligns the banner it adds next, which takes the new display's size.
    double banner_width() override { return width ? *width : next_banner_size().width; }
    double banner_height() override { return height ? *height : next_banner_size().height; }

    void move_banner(double x, double y) override {
        record("move_banner " + text::fixed_text(x) + " " + text::fixed_text(y));
        if (!banner_) return;  // nothing to move yet; add_banner places it
        banner_->x = x;
        banner_->y = y;
    }

    void add_banner(std::string_view unit_id, int size_kind, double x, double y) override {
        record("add_banner " + std::string(unit_id) + " " + std::to_string(size_kind) + " " +
               text::fixed_text(x) + " " + text::fixed_text(y));
        requests.push_back({Format::banner, std::string(unit_id), child_safe});
        Size size = banner_size(size_kind, display_());
        if (width) size.width = *width;
        if (height) size.height = *height;
        banner_ = Banner{x, y, size};  // never two: the new one takes the old one's place
    }

    // A hidden banner is neither drawn nor pressed; one added while hidden stays hidden until
    // show_banner, which brings back the banner last added, where it was placed.
    void hide_banner() override {
        record("hide_banner");
        banner_hidden_ = true;
    }
    void show_banner() override {
        record("show_banner");
        banner_hidden_ = false;
    }

    // ---- the frame loop's side -----------------------------------------------------------

    void advance(double seconds) override {
        if (!(seconds > 0) || !std::isfinite(seconds)) return;
        if (showing_) shown_for_ += seconds;
        if (slot_ != Slot::loading) return;
        load_left_ -= seconds;
        if (load_left_ > 1e-9) return;  // tolerance: 90 frames of 1/60 s make 1.5 s
        slot_ = load_fails_ ? Slot::failed : Slot::ready;
        namespace protocol = ads_protocol;
        pending_replies.push_back(
            {{std::string(protocol::key_id), protocol::reply_id},
             {std::string(protocol::key_type), std::string(protocol::type_interstitial_load)},
             {std::string(protocol::key_loaded), load_fails_ ? 0.0 : 1.0}});
    }

    std::vector<ReplyRecord> take_replies() override {
        std::vector<ReplyRecord> out;
        out.swap(pending_replies);
        return out;
    }

    bool covers_app() const override { return showing_; }
    bool close_control_shown() const { return showing_ && shown_for_ + 1e-9 >= close_after; }
    bool banner_shown() const { return banner_.has_value() && !banner_hidden_; }
    std::optional<Box> banner_box() const {
        if (!banner_shown()) return std::nullopt;
        return Box{banner_->x, banner_->y, banner_->x + banner_->size.width,
                   banner_->y + banner_->size.height};
    }

    // A press while the overlay shows: on the close control (once it shows) it closes the
    // overlay; anywhere else it does nothing.
    void overlay_pointer(double x_px, double y_px, bool went_down) override {
        if (!went_down || !close_control_shown()) return;
        if (close_control(display_()).contains(x_px, y_px)) showing_ = false;
    }

    // The banner: a plain placeholder with a yellow tag "Iklan". The overlay: a calm card on a
    // soft ground, marked "Iklan", saying that the app comes back, with the seconds until the
    // close control shows in the top-right corner where it will show, then the control itself.
    // Sizes are in dp, so the labels are as large on every display; the text is drawn from
    // glyphs as fine as the display (backends/sdl/text.hpp).
    void draw(DrawList& out, const DisplayMetrics& display) const override {
        double dp = px_per_dp(display);
        if (banner_shown()) {
            const Banner& b = *banner_;
            out.push_back(rect(b.x, b.y, b.x + b.size.width, b.y + b.size.height, placeholder));
            out.push_back(rect(b.x, b.y, b.x + b.size.width, b.y + 2 * dp, mark));
            double tag = std::min(b.size.height - 10 * dp, 20 * dp);
            double cy = b.y + b.size.height / 2;
            out.push_back(
                rect(b.x + 8 * dp, cy - tag / 2, b.x + 8 * dp + 2.6 * tag, cy + tag / 2, mark));
            out.push_back(
                text(b.x + 8 * dp + 0.35 * tag, cy, "Iklan", VAlign::middle, 0.8 * tag, ink));
        }
        if (!showing_) return;
        const double w = display.width_px, h = display.height_px;
        out.push_back(rect(0, 0, w, h, ground));
        // the card, centred, at most 320 dp wide, with a soft edge
        double card_w = std::min(w - 48 * dp, 320 * dp), card_h = std::min(h - 160 * dp, 200 * dp);
        double left = (w - card_w) / 2, top = (h - card_h) / 2;
        out.push_back(
            rect(left - 3 * dp, top - 3 * dp, left + card_w + 3 * dp, top + card_h + 3 * dp, edge));
        out.push_back(rect(left, top, left + card_w, top + card_h, paper));
        out.push_back(rect(left, top, left + 96 * dp, top + 40 * dp, mark));
        out.push_back(text(left + 16 * dp, top + 20 * dp, "Iklan", VAlign::middle, 28 * dp, ink));
        out.push_back(
            text(left + 16 * dp, top + 84 * dp, "Sebentar, ya.", VAlign::middle, 24 * dp, ink));
        out.push_back(text(left + 16 * dp, top + 124 * dp, "Aplikasi kembali lagi", VAlign::middle,
                           20 * dp, soft_ink));
        out.push_back(text(left + 16 * dp, top + 152 * dp, "sebentar lagi.", VAlign::middle,
                           20 * dp, soft_ink));
        Box close = close_control(display);
        double cx = (close.left + close.right) / 2, cy = (close.top + close.bottom) / 2;
        if (close_control_shown()) {
            out.push_back(rect(close.left, close.top, close.right, close.bottom, ink));
            out.push_back(text(cx - 8 * dp, cy, "X", VAlign::middle, 30 * dp, paper));
        } else {
            // The seconds until the close control shows, where it will show; at least 1, and
            // kept within an int when a careless setting waits for ever (NaN, infinity).
            const double wait = std::ceil(close_after - shown_for_);
            const int seconds = wait >= 1 ? static_cast<int>(std::min(wait, 1e6)) : 1;
            out.push_back(rect(close.left, close.top, close.right, close.bottom, edge));
            out.push_back(
                text(cx - 8 * dp, cy, std::to_string(seconds), VAlign::middle, 30 * dp, ink));
        }
    }

  protected:
    // Every call of the app passes here; a backend may override it to trace the calls too.
    virtual void record(std::string line) { calls.push_back(std::move(line)); }

  private:
    enum class Slot { empty, loading, ready, failed };
    struct Banner {
        double x = 0, y = 0;
        Size size;
    };

    static constexpr Rgb placeholder{236, 236, 236}, mark{255, 210, 63}, ink{43, 45, 66},
        soft_ink{90, 96, 112}, ground{214, 234, 248}, edge{176, 200, 222}, paper{255, 255, 255};

    static DrawCmd rect(double x1, double y1, double x2, double y2, Rgb color) {
        return DrawRect{x1, y1, x2, y2, color, Space::display};
    }
    static DrawCmd text(double x, double y, std::string words, VAlign valign, double size,
                        Rgb color) {
        DrawText cmd;
        cmd.x = x;
        cmd.y = y;
        cmd.text = std::move(words);
        cmd.font = "font0";
        cmd.color = color;
        cmd.valign = valign;
        cmd.size = size;
        cmd.space = Space::display;
        return cmd;
    }
    Size next_banner_size() const { return banner_size(adaptive_banner, display_()); }

    DisplaySource display_;
    std::string unit_id_;
    Slot slot_ = Slot::empty;
    double load_left_ = 0;
    bool load_fails_ = false;
    bool showing_ = false;
    double shown_for_ = 0;
    std::optional<Banner> banner_;
    bool banner_hidden_ = false;
};

}  // namespace brisamo::adservice
