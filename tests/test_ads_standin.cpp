// The ads facility's stand-in on its own: loading after a delay or failing, the reply it sends,
// the overlay that covers the app and its close control, banner sizes by the display's dp
// height, one banner at a time, the child-directed tags on every request, and the room fitted
// clear of the banner it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/clock.hpp"
#include "engine/fit.hpp"
#include "standins/adservice/adservice.hpp"

namespace brisamo::testing {
namespace {

using adservice::StandIn;

// A stand-in on a display the test can change, driven in frames of 1/60 s like the scene does.
struct Facility {
    DisplayMetrics display{600, 960, 160};
    StandIn ads{[this] { return display; }};

    void frames(int count) {
        for (int i = 0; i < count; ++i) ads.advance(frame_seconds);
    }
    DrawList drawn() const {
        DrawList out;
        ads.draw(out, display);
        return out;
    }
};

int texts(const DrawList& list, std::string_view words) {
    return static_cast<int>(std::count_if(list.begin(), list.end(), [&](const DrawCmd& cmd) {
        const auto* text = std::get_if<DrawText>(&cmd);
        return text && text->text == words;
    }));
}

bool all_in_display_space(const DrawList& list) {
    return std::all_of(list.begin(), list.end(), [](const DrawCmd& cmd) {
        if (const auto* r = std::get_if<DrawRect>(&cmd)) return r->space == Space::display;
        if (const auto* t = std::get_if<DrawText>(&cmd)) return t->space == Space::display;
        return false;
    });
}

TEST(AdService, LoadsAfterItsDelayOrFails) {
    struct Case {
        const char* name;
        double delay;
        bool fail;
        int frames_short;  // one frame before the outcome
        const char* outcome;
        double loaded;  // the reply's "loaded"
    };
    const Case cases[] = {
        {"default delay", adservice::default_load_delay, false, 89, "Ready", 1},
        {"half a second", 0.5, false, 29, "Ready", 1},
        {"no delay", 0, false, 0, "Ready", 1},
        {"failing", adservice::default_load_delay, true, 89, "Failed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Facility f;
        f.ads.load_delay = c.delay;
        f.ads.fail_loads = c.fail;
        EXPECT_EQ(f.ads.interstitial_status(), "None");
        f.ads.initialise("unit/1", "app~1");
        f.ads.request_interstitial();
        f.ads.fail_loads = !c.fail;  // settings count as they were at the request
        f.ads.load_delay = 1000;
        f.frames(c.frames_short);
        EXPECT_EQ(f.ads.interstitial_status(), "Loading");
        EXPECT_TRUE(f.ads.take_replies().empty());
        f.frames(1);
        EXPECT_EQ(f.ads.interstitial_status(), c.outcome);
        std::vector<ReplyRecord> replies = f.ads.take_replies();
        ASSERT_EQ(replies.size(), 1u);
        ReplyRecord expected{
            {"id", 9817.0}, {"type", std::string("interstitial_load")}, {"loaded", c.loaded}};
        EXPECT_EQ(replies[0], expected);
        f.frames(600);
        EXPECT_TRUE(f.ads.take_replies().empty()) << "one reply per request";
    }
}

TEST(AdService, InterstitialOverlayCoversTheAppUntilItsCloseControlIsPressed) {
    Facility f;
    f.display = {720, 1280, 320};
    f.ads.show_interstitial();  // nothing loaded: nothing shows
    EXPECT_FALSE(f.ads.covers_app());
    f.ads.initialise("unit/1", "app~1");
    f.ads.request_interstitial();
    f.frames(90);
    f.ads.show_interstitial();
    f.ads.show_interstitial();  // the interstitial was used up by the first show
    EXPECT_EQ(f.ads.interstitials_shown, 1);
    EXPECT_TRUE(f.ads.covers_app());
    EXPECT_EQ(f.ads.interstitial_status(), "Showing");

    DrawList shown = f.drawn();
    EXPECT_TRUE(all_in_display_space(shown));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(std::get<DrawRect>(shown[0]),
              (DrawRect{0, 0, 720, 1280, std::get<DrawRect>(shown[0]).color, Space::display}));
    EXPECT_EQ(texts(shown, "Iklan"), 1);
    EXPECT_EQ(texts(shown, "X"), 0) << "no close control before 5 s";

    adservice::Box close = adservice::close_control(f.display);
    double cx = (close.left + close.right) / 2, cy = (close.top + close.bottom) / 2;
    EXPECT_GT(close.left, 360);  // the top-right corner, inside the display
    EXPECT_LE(close.right, 720);
    f.frames(299);
    f.ads.overlay_pointer(cx, cy, true);
    EXPECT_TRUE(f.ads.covers_app()) << "pressed before the close control showed";
    f.frames(1);
    EXPECT_EQ(texts(f.drawn(), "X"), 1);
    f.ads.overlay_pointer(cx, cy, false);   // moving or lifting is no press
    f.ads.overlay_pointer(360, 640, true);  // the middle of the overlay
    f.ads.overlay_pointer(close.left - 1, cy, true);
    EXPECT_TRUE(f.ads.covers_app());
    f.ads.overlay_pointer(cx, cy, true);
    EXPECT_FALSE(f.ads.covers_app());
    EXPECT_TRUE(f.drawn().empty());
    EXPECT_EQ(f.ads.interstitial_status(), "None");
}

TEST(AdService, AdaptiveBannerHeightFollowsTheDpHeight) {
    struct Case {
        DisplayMetrics display;
        int size_kind;
        adservice::Size size;
    };
    const Case cases[] = {
        {{600, 800, 320}, 6, {640, 64}},   // 400 dp: 32 dp
        {{600, 802, 320}, 6, {640, 100}},  // 401 dp: 50 dp
        {{600, 720, 160}, 6, {320, 50}},   // 720 dp: 50 dp
        {{600, 721, 160}, 6, {320, 90}},   // 721 dp: 90 dp
        {{1080, 2400, 420}, 6, {840, 236.25}},
        {{600, 700, 0}, 6, {320, 50}},     // no density: counts as 160
        {{600, 300, -5}, 6, {320, 32}},    // a nonsense density too
        {{600, 2000, 160}, 0, {320, 50}},  // any other kind: 320 x 50 dp
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.display.width_px << "x" << c.display.height_px << "@"
                                          << c.display.vdpi << " kind " << c.size_kind);
        EXPECT_EQ(adservice::banner_size(c.size_kind, c.display), c.size);
        Facility f;
        f.display = c.display;
        if (c.size_kind == 6) {  // before any banner: what a kind-6 banner would be
            EXPECT_EQ(f.ads.banner_width(), c.size.width);
            EXPECT_EQ(f.ads.banner_height(), c.size.height);
        }
        f.ads.add_banner("unit/2", c.size_kind, 5, 7);
        auto box = f.ads.banner_box();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->right - box->left, c.size.width);
        EXPECT_EQ(box->bottom - box->top, c.size.height);
    }
}

TEST(AdService, OneBannerAtATimeWhereItWasPlaced) {
    Facility f;
    f.display = {600, 700, 160};  // 700 dp: a 320 x 50 banner
    f.ads.move_banner(1, 2);      // nothing to move yet
    EXPECT_FALSE(f.ads.banner_shown());
    EXPECT_TRUE(f.drawn().empty());
    f.ads.add_banner("unit/2", 6, 140, 910);
    f.ads.add_banner("unit/2", 6, 140.5, 900);
    DrawList drawn = f.drawn();
    EXPECT_EQ(texts(drawn, "Iklan"), 1) << "the second banner replaces the first";
    EXPECT_TRUE(all_in_display_space(drawn));
    ASSERT_TRUE(f.ads.banner_box());
    EXPECT_EQ(f.ads.banner_box()->left, 140.5);
    EXPECT_EQ(f.ads.banner_box()->top, 900);
    const auto& back = std::get<DrawRect>(drawn[0]);
    EXPECT_EQ(back.x1, 140.5);
    EXPECT_EQ(back.y1, 900);
    EXPECT_EQ(back.x2, 460.5);
    EXPECT_EQ(back.y2, 950);
    f.ads.move_banner(0, 0);
    EXPECT_EQ(f.ads.banner_box()->left, 0);

    // Once added, the banner keeps its size whatever the display does later; the size reported
    // is the one a banner added now would have.
    f.display = {600, 300, 160};
    EXPECT_EQ(f.ads.banner_box()->bottom - f.ads.banner_box()->top, 50);
    EXPECT_EQ(f.ads.banner_height(), 32);
}

TEST(AdService, ScriptControlsOverrideWhatItReports) {
    Facility f;
    f.ads.status = "Ready";
    f.ads.width = 320;
    f.ads.height = 50;
    f.display = {720, 1280, 320};  // its own banner would be 640 x 100
    EXPECT_EQ(f.ads.interstitial_status(), "Ready");
    f.ads.show_interstitial();  // the status is only what it reports: nothing has loaded
    EXPECT_FALSE(f.ads.covers_app());
    EXPECT_EQ(f.ads.banner_width(), 320);
    f.ads.add_banner("unit/2", 6, 0, 0);
    EXPECT_EQ(f.ads.banner_box()->right, 320);
    f.ads.pending_replies.push_back({{"id", std::string("x")}});
    EXPECT_EQ(f.ads.take_replies().size(), 1u);
    f.ads.status.reset();
    EXPECT_EQ(f.ads.interstitial_status(), "None");
}

TEST(AdService, EveryRequestIsTaggedForChildrenAndCallsAreRecorded) {
    Facility f;
    f.ads.initialise("unit/1", "app~1");
    f.ads.request_interstitial();
    f.ads.initialise("unit/2");
    f.ads.add_banner("unit/2", 6, 140.5, 910);
    ASSERT_EQ(f.ads.requests.size(), 2u);
    EXPECT_EQ(f.ads.requests[0].format, adservice::Format::interstitial);
    EXPECT_EQ(f.ads.requests[0].unit_id, "unit/1");
    EXPECT_EQ(f.ads.requests[1].format, adservice::Format::banner);
    for (const adservice::AdRequest& request : f.ads.requests) {
        EXPECT_EQ(request.tags.age_treatment, adservice::AgeTreatment::child);
        EXPECT_EQ(request.tags.max_content_rating, "G");
    }
    std::vector<std::string> expected = {"initialise unit/1 app~1", "request_interstitial",
                                         "initialise unit/2", "add_banner unit/2 6 140.5 910"};
    EXPECT_EQ(f.ads.calls, expected);
}

TEST(AdService, OddTimesAndAnEmptyDisplaySourceAreHarmless) {
    StandIn ads{nullptr};  // sees the default display
    EXPECT_EQ(ads.banner_width(), adservice::banner_size(6, DisplayMetrics{}).width);
    ads.load_delay = -3;  // counts as no delay
    ads.request_interstitial();
    ads.advance(std::nan(""));
    ads.advance(-1);
    EXPECT_EQ(ads.interstitial_status(), "Loading");
    ads.advance(0.001);
    EXPECT_EQ(ads.interstitial_status(), "Ready");

    // A close control that never shows, or shows at once: the countdown stays a whole number
    // of seconds (under UBSan, a cast of NaN or infinity to int would stop the test here).
    const std::pair<double, const char*> waits[] = {
        {std::nan(""), "1"}, {INFINITY, "1000000"}, {-1, nullptr}, {2.5, "3"}};
    for (const auto& [close_after, count] : waits) {
        Facility f;
        f.ads.close_after = close_after;
        f.ads.request_interstitial();
        f.frames(90);
        f.ads.show_interstitial();
        ASSERT_TRUE(f.ads.covers_app());
        const DrawList shown = f.drawn();
        if (count)
            EXPECT_EQ(texts(shown, count), 1) << close_after;
        else
            EXPECT_EQ(texts(shown, "X"), 1) << close_after;
    }
}

// The room on displays of every shape with the banner the stand-in adds there: never under the
// banner; where the margin below the centred room holds it (portrait phones), exactly as
// centred; elsewhere as large as the display less the banner allows, centred above it.
TEST(RoomFit, NeverUnderTheBanner) {
    struct Case {
        double w, h, dpi;
        bool moves;  // the banner would cover the centred room
    };
    const Case cases[] = {
        {720, 1280, 320, false},   // short phone: 213 px below the room, a 100 px banner
        {1080, 2400, 420, false},  // tall phone
        {1400, 2600, 480, false}, {600, 960, 160, false},
        {2402, 1082, 420, true},  // a tall phone in landscape (915 x 412 dp): no margin below
        {2048, 1536, 320, true},  // a 4:3 tablet in landscape
        {1536, 2048, 320, true},  // and in portrait: 114 px below the room, a 180 px banner
        {1080, 1280, 160, true},  // the room's own shape: no margin at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const DisplayMetrics display{c.w, c.h, c.dpi};
        const double banner = adservice::banner_size(adservice::adaptive_banner, display).height;
        const Fit centred = fit_centred(c.w, c.h);
        const Fit fit = fit_room(c.w, c.h, banner);
        EXPECT_EQ(centred.offset_y < banner, c.moves);
        EXPECT_LE(fit.to_display_y(room_height), c.h - banner + 1e-9);
        EXPECT_GE(fit.offset_y, -1e-9);
        EXPECT_NEAR(fit.offset_x, (c.w - room_width * fit.scale) / 2, 1e-9);
        if (!c.moves) {
            EXPECT_EQ(fit.scale, centred.scale);
            EXPECT_EQ(fit.offset_x, centred.offset_x);
            EXPECT_EQ(fit.offset_y, centred.offset_y);
        } else {
            EXPECT_DOUBLE_EQ(fit.scale, std::min(c.w / room_width, (c.h - banner) / room_height));
            EXPECT_NEAR(fit.offset_y, (c.h - banner - room_height * fit.scale) / 2, 1e-9);
        }
    }
    // No banner, or a height that means none, leaves the room centred.
    for (double none : {0.0, -5.0, std::nan(""), 1e9}) {
        const Fit fit = fit_room(2048, 1536, none);
        EXPECT_EQ(fit.offset_y, fit_centred(2048, 1536).offset_y) << none;
    }
}

}  // namespace
}  // namespace brisamo::testing
