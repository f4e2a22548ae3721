// The SDL backend's rules that need no SDL: fitting the room and the emulated display onto the
// output (and into the safe area), mapping the pointer back to room units, the primary-pointer
// rule, the back key, the address check, frame skipping, the art checks, the media that arrive
// after start-up and the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "backends/sdl/device_services.hpp"
#include "backends/sdl/input.hpp"
#include "backends/sdl/links.hpp"
#include "backends/sdl/media_check.hpp"
#include "backends/sdl/media_later.hpp"
#include "backends/sdl/options.hpp"
#include "backends/sdl/present.hpp"
#include "backends/sdl/timing.hpp"
#include "backends/sdl/view.hpp"
#include "brisamo_settings.hpp"
#include "engine/media/checksum.hpp"
#include "scene_fixture.hpp"
#include "standins/adservice/adservice.hpp"
#include "test_audio_fixtures.hpp"

namespace brisamo::sdl {
namespace {

using Type = PointerEvent::Type;
using Source = RawPointer::Source;

// ---- fitting and pointer mapping ------------------------------------------------------------

struct FitCase {
    int w, h;
    double scale, offset_x, offset_y;  // worked out by hand
};

TEST(SdlView, FitsTheRoomWholeAndCentredOnEveryOutput) {
    const FitCase cases[] = {
        {540, 640, 1, 0, 0},               // exactly the room
        {405, 720, 0.75, 0, 120},          // the default window: margins above and below
        {1080, 2400, 2, 0, 560},           // a tall phone
        {1920, 1080, 1.6875, 504.375, 0},  // landscape desktop: margins left and right
        {541, 641, 641.0 / 640, (541 - 540 * 641.0 / 640) / 2, 0},  // odd, nearly the room
        {333, 999, 333.0 / 540, 0, (999 - 640 * 333.0 / 540) / 2},  // odd, narrow
        {1001, 640, 1, 230.5, 0},                                   // odd margin width
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        View view = make_view(c.w, c.h, 160, std::nullopt);
        EXPECT_DOUBLE_EQ(view.room.scale, c.scale);
        EXPECT_DOUBLE_EQ(view.room.offset_x, c.offset_x);
        EXPECT_DOUBLE_EQ(view.room.offset_y, c.offset_y);
        // The app is told the output itself.
        EXPECT_EQ(view.metrics.width_px, c.w);
        EXPECT_EQ(view.metrics.height_px, c.h);

        // The room's corners land on the output, the far ones on or inside its edges.
        EXPECT_GE(view.room.to_display_x(0), 0);
        EXPECT_LE(view.room.to_display_x(room_width), c.w + 1e-9);
        EXPECT_LE(view.room.to_display_y(room_height), c.h + 1e-9);

        // Pointer pixels map back to the room points they show, including the room's centre.
        PointerFilter filter;
        for (auto [rx, ry] : {std::pair{0.0, 0.0}, {270.0, 320.0}, {539.5, 639.5}}) {
            RawPointer down{Source::touch,
                            Type::down,
                            1,
                            false,
                            view.room.to_display_x(rx),
                            view.room.to_display_y(ry)};
            auto event = filter.feed(down, view.room);
            ASSERT_TRUE(event);
            EXPECT_NEAR(event->x, rx, 1e-9);
            EXPECT_NEAR(event->y, ry, 1e-9);
            filter.feed({Source::touch, Type::up, 1, false, 0, 0}, view.room);
        }
    }
}

TEST(SdlView, TouchesInAMarginAreOutsideTheRoom) {
    struct Case {
        int w, h;
        double x_px, y_px;
    };
    const Case cases[] = {
        {405, 720, 200, 60},      // top margin
        {405, 720, 200, 700},     // bottom margin
        {1920, 1080, 100, 500},   // left margin
        {1920, 1080, 1800, 500},  // right margin
    };
    for (const Case& c : cases) {
        Fit room = make_view(c.w, c.h, 160, std::nullopt).room;
        PointerFilter filter;
        auto event = filter.feed({Source::mouse, Type::down, 1, false, c.x_px, c.y_px}, room);
        ASSERT_TRUE(event);
        EXPECT_FALSE(room.inside_room(event->x, event->y)) << c.x_px << "," << c.y_px;
    }
}

TEST(SdlView, EmulatedDeviceIsFittedIntoTheOutputAndTheRoomIntoIt) {
    // A 1080 x 2400 phone shown in a 324 x 720 pixel window: the app sees the phone.
    View view = make_view(324, 720, 96, DeviceSpec{1080, 2400, 420});
    EXPECT_EQ(view.metrics.width_px, 1080);
    EXPECT_EQ(view.metrics.height_px, 2400);
    EXPECT_EQ(view.metrics.vdpi, 420);
    EXPECT_DOUBLE_EQ(view.display.scale, 0.3);
    // On the phone the room is at scale 2 with 560 pixels above it; in the window 0.6 and 168.
    EXPECT_DOUBLE_EQ(view.room.scale, 0.6);
    EXPECT_DOUBLE_EQ(view.room.offset_x, 0);
    EXPECT_DOUBLE_EQ(view.room.offset_y, 168);
    // The banner's display pixels: the phone's bottom edge is the window's.
    EXPECT_DOUBLE_EQ(view.display.to_display_y(2400), 720);

    // A window wider than the phone's proportions: the phone is centred, the room in it.
    View wide = make_view(1000, 720, 96, DeviceSpec{1080, 2400, 420});
    EXPECT_DOUBLE_EQ(wide.display.offset_x, (1000 - 324) / 2.0);
    EXPECT_DOUBLE_EQ(wide.room.to_display_x(270), 500);
}

TEST(SdlView, TheAppIsToldTheSafeAreaAndTheRoomIsFittedInsideIt) {
    // A 360 x 760 dp phone at ratio 2 with a notch (47 dp) and a gesture bar (34 dp).
    const Insets phone{0, 94, 0, 68};
    View view = make_view(720, 1520, 320, std::nullopt, phone);
    EXPECT_EQ(view.metrics.width_px, 720);
    EXPECT_EQ(view.metrics.height_px, 1520 - 94 - 68);
    EXPECT_EQ(view.metrics.vdpi, 320);
    // Display pixels start below the notch; the display's bottom edge (the banner's) is the
    // top of the gesture bar.
    EXPECT_DOUBLE_EQ(view.display.to_display_y(0), 94);
    EXPECT_DOUBLE_EQ(view.display.to_display_y(view.metrics.height_px), 1520 - 68);
    // The room fills the width and is centred in the safe area, not in the output.
    EXPECT_DOUBLE_EQ(view.room.scale, 720.0 / 540);
    EXPECT_DOUBLE_EQ(view.room.offset_y, 94 + (1358 - 640 * 720.0 / 540) / 2);

    struct Case {
        Insets in;
        double left, top, width, height;  // the display on the output
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {{}, 0, 0, 720, 1520},                   // none: the whole output
        {{88, 0, 88, 42}, 88, 0, 544, 1478},     // landscape: notch and bar at the sides
        {{0, 93.1, 0, 67.5}, 0, 94, 720, 1358},  // fractions round into the unsafe part
        {{-5, nan, 0, 0}, 0, 0, 720, 1520},      // nonsense: no inset
        {{0, 800, 0, 800}, 0, 0, 720, 1520},     // no area left: ignored
        {{400, 0, 400, 0}, 0, 0, 720, 1520},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in.left) + " " + std::to_string(c.in.top));
        View v = make_view(720, 1520, 320, std::nullopt, c.in);
        EXPECT_DOUBLE_EQ(v.display.offset_x, c.left);
        EXPECT_DOUBLE_EQ(v.display.offset_y, c.top);
        EXPECT_DOUBLE_EQ(v.metrics.width_px, c.width);
        EXPECT_DOUBLE_EQ(v.metrics.height_px, c.height);
        // Whatever the insets, the room lies inside the display the app is told.
        EXPECT_GE(v.room.to_display_x(0), c.left - 1e-9);
        EXPECT_GE(v.room.to_display_y(0), c.top - 1e-9);
        EXPECT_LE(v.room.to_display_x(room_width), c.left + c.width + 1e-9);
        EXPECT_LE(v.room.to_display_y(room_height), c.top + c.height + 1e-9);
    }

    // An emulated phone is fitted into the safe part of the window.
    View device = make_view(324, 820, 96, DeviceSpec{1080, 2400, 420}, {0, 50, 0, 50});
    EXPECT_DOUBLE_EQ(device.display.scale, 0.3);
    EXPECT_DOUBLE_EQ(device.display.offset_y, 50);
    EXPECT_DOUBLE_EQ(device.display.to_display_y(2400), 770);
}

TEST(SdlView, DensityFallsBackTo160WhereNoneIsReported) {
    EXPECT_EQ(make_view(405, 720, 0, std::nullopt).metrics.vdpi, 160);
    EXPECT_EQ(make_view(405, 720, 96, std::nullopt).metrics.vdpi, 96);
}

TEST(SdlView, RectanglesKeepAtLeastOnePixelAndExactEdges) {
    Fit small{0.75, 0, 120};
    // The song bar: half a room unit tall is 0.375 pixels, drawn as one.
    PixelRect bar = rect_pixels(189, 549.75, 369, 550.25, small);
    EXPECT_EQ(bar.h, 1);
    EXPECT_EQ(bar.w, 135);
    // Corners in either order give the same pixels.
    EXPECT_EQ(rect_pixels(369, 550.25, 189, 549.75, small), bar);
    // At scale 2 a whole-unit rectangle is exact.
    EXPECT_EQ(rect_pixels(10, 20, 30, 25, Fit{2, 0, 560}), (PixelRect{20, 600, 40, 10}));
    // Two rectangles that meet in room units meet in pixels: no gap, no overlap.
    Fit odd{333.0 / 540, 0, 41.3};
    PixelRect a = rect_pixels(0, 0, 100.3, 10, odd), b = rect_pixels(100.3, 0, 200, 10, odd);
    EXPECT_EQ(a.x + a.w, b.x);
}

TEST(SdlView, AContinuationKeepsTheRowsItsMarginShowsAndTwoMore) {
    struct Case {
        int top, height, rows, from, to;
        RowSpan want;
    };
    const Case cases[] = {
        // Above the room: 640 rows over display rows -120..120, the margin 0..120: the lower
        // half, and two rows above it.
        {-120, 240, 640, 0, 120, {318, 322}},
        // Below it: 640 rows from 600 on, the margin 600..720: the upper half and two more.
        {600, 240, 640, 600, 720, {0, 322}},
        // A margin past the whole continuation keeps all of it; a margin beside it none.
        {-100, 100, 200, -300, 0, {0, 200}},
        {0, 100, 200, 100, 140, {}},
        {0, 100, 200, 50, 50, {}},
        // Fractional rows per pixel: the rows that any pixel of the margin touches.
        {-7, 7, 3, -1, 0, {0, 3}},
        {0, 0, 10, 0, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.top << " " << c.height << " " << c.rows << " " << c.from << " " << c.to);
        EXPECT_EQ(rows_within(c.top, c.height, c.rows, c.from, c.to), c.want);
    }
}

TEST(SdlView, ArtScaleIsTheSmallestThatIsNotScaledUp) {
    const std::pair<double, int> cases[] = {{0.6, 1}, {0.75, 1}, {1.0, 1}, {1.01, 2},
                                            {2.0, 2}, {2.01, 3}, {3.75, 3}};
    for (auto [scale, art] : cases) EXPECT_EQ(art_scale(scale), art) << scale;
    // Room text beside the art: the 2x atlas beside the 1x and 2x art, the 3x beside the 3x.
    for (auto [art, atlas] : {std::pair{1, 2}, {2, 2}, {3, 3}})
        EXPECT_EQ(atlas_scales[static_cast<std::size_t>(room_atlas(art))], atlas) << art;
}

TEST(SdlView, ThinRectanglesAreDrawnAtLeastTheirThicknessAcrossOnly) {
    struct Case {
        PixelRect in;
        double min_px;
        PixelRect out;
    };
    const Case cases[] = {
        {{20, 100, 360, 1}, 8, {20, 97, 360, 8}},  // the song bar: thicker about its line
        {{20, 100, 360, 1}, 7.9, {20, 97, 360, 8}},
        {{20, 100, 1, 1}, 8, {20, 97, 1, 8}},         // the elapsed part at 0 s: no longer
        {{50, 10, 2, 300}, 6, {48, 10, 6, 300}},      // an upright one grows sideways
        {{0, 0, 1080, 1280}, 8, {0, 0, 1080, 1280}},  // the background stays as it is
        {{5, 5, 40, 10}, 8, {5, 5, 40, 10}},
    };
    for (const Case& c : cases) EXPECT_EQ(at_least(c.in, c.min_px), c.out);
    // 3 dp on the phones of both layout classes, and on an emulated phone in a smaller window.
    EXPECT_NEAR(3 * px_per_dp(make_view(720, 1280, 320, std::nullopt)), 6, 1e-9);
    EXPECT_NEAR(3 * px_per_dp(make_view(1080, 2400, 420, std::nullopt)), 7.875, 1e-9);
    View small = make_view(540, 1200, 96, DeviceSpec{1080, 2400, 420});
    EXPECT_NEAR(3 * px_per_dp(small), 7.875 / 2, 1e-9);
}

TEST(SdlView, DisplayTextUsesTheFirstAtlasThatIsNotScaledUp) {
    DrawText room_text, display_text;
    display_text.space = Space::display;
    struct Case {
        const DrawText* text;
        double px_per_unit;
        int room_atlas, atlas;
    };
    // One case a line: clang-format's packing of this table does not settle.
    // clang-format off
    const Case cases[] = {
        {&room_text, 7.0, 1, 1},  // room text keeps the art's atlas, whatever its size
        {&room_text, 1.3, 0, 0},
        {&display_text, 1.3, 1, 0},
        {&display_text, 2.0, 1, 0},
        {&display_text, 2.5, 0, 1},
        {&display_text, 3.9, 0, 2},  // "Iklan" of a 90 dp banner at 420 dpi
        {&display_text, 5.2, 0, 3},
        {&display_text, 9.0, 0, 3},  // past the finest: the finest
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(atlas_for(*c.text, c.px_per_unit, c.room_atlas), c.atlas) << c.px_per_unit;
}

TEST(SdlView, WindowPointsToPixelsOnAHighDensityDisplay) {
    EXPECT_DOUBLE_EQ(points_to_pixels(100, 405, 810), 200);
    EXPECT_DOUBLE_EQ(points_to_pixels(100, 405, 405), 100);
    EXPECT_DOUBLE_EQ(points_to_pixels(100, 0, 0), 100);  // a window of no size divides nothing
}

// ---- the primary pointer ---------------------------------------------------------------------

struct Step {
    RawPointer event;
    bool passes;  // reaches the scene
};

RawPointer touch(Type type, std::int64_t finger, bool synthetic = false) {
    return {Source::touch, type, finger, synthetic, 100, 100};
}
RawPointer mouse(Type type, bool synthetic = false) {
    return {Source::mouse, type, 1, synthetic, 100, 100};
}

TEST(SdlPointer, OnePrimaryPointerAndNoDoubleTaps) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a touch and the mouse events SDL makes from it",
         {{touch(Type::down, 7), true},
          {mouse(Type::down, true), false},
          {mouse(Type::move, true), false},
          {touch(Type::move, 7), true},
          {touch(Type::up, 7), true},
          {mouse(Type::up, true), false}}},
        {"a click and the touch events SDL makes from it",
         {{mouse(Type::down), true},
          {touch(Type::down, 0, true), false},
          {mouse(Type::up), true},
          {touch(Type::up, 0, true), false}}},
        {"a second finger is ignored until the first lifts",
         {{touch(Type::down, 1), true},
          {touch(Type::down, 2), false},
          {touch(Type::move, 2), false},
          {touch(Type::up, 2), false},
          {touch(Type::up, 1), true},
          {touch(Type::move, 2), false},  // still no owner of its own
          {touch(Type::down, 2), true}}},
        {"the mouse is ignored while a finger is down, and the other way round",
         {{touch(Type::down, 1), true},
          {mouse(Type::down), false},
          {mouse(Type::up), false},
          {touch(Type::up, 1), true},
          {mouse(Type::down), true},
          {touch(Type::down, 3), false},
          {mouse(Type::up), true}}},
        {"moves and releases without a press are nobody's",
         {{mouse(Type::move), false}, {mouse(Type::up), false}, {touch(Type::up, 4), false}}},
    };
    Fit room{1, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointerFilter filter;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            auto out = filter.feed(c.steps[i].event, room);
            EXPECT_EQ(out.has_value(), c.steps[i].passes) << "step " << i;
            if (out) {
                EXPECT_EQ(out->type, c.steps[i].event.type) << "step " << i;
            }
        }
    }
}

// A room with one 100 x 100 button at its origin, started.
std::unique_ptr<headless::Runner> one_button_room() {
    auto runner = testing::make_runner({testing::counting_kind("button")},
                                       {{"room", {}, [](Scene&) {
                                             return std::vector<Placement>{{"button", 0, 0}};
                                         }}});
    if (runner) runner->start("room");
    return runner;
}

// Touch events as the front end gathers them for one frame (InputQueue), delivered to a real
// scene.
TEST(SdlPointer, DownAndUpInOneFramePressOnceAndAreBothSeen) {
    auto runner = one_button_room();
    ASSERT_TRUE(runner);
    Fit room = make_view(405, 720, 160, std::nullopt).room;  // room starts at y 120 px
    InputQueue queue;
    auto frame_of = [&](std::vector<RawPointer> events) {
        for (RawPointer event : events) queue.pointer(event, room);
        return queue.take();
    };
    // A quick tap on the button (room 20, 20 is pixel 15, 135), with SDL's synthetic mouse copy.
    RawPointer down{Source::touch, Type::down, 5, false, 15, 135};
    RawPointer up{Source::touch, Type::up, 5, false, 15, 135};
    RawPointer fake_down{Source::mouse, Type::down, 1, true, 15, 135};
    RawPointer fake_up{Source::mouse, Type::up, 1, true, 15, 135};
    runner->frame(frame_of({down, fake_down, up, fake_up}));
    EXPECT_EQ(testing::log().presses["button"], 1);
    EXPECT_TRUE(runner->scene().pointer().went_down);
    EXPECT_TRUE(runner->scene().pointer().went_up);
    EXPECT_FALSE(runner->scene().pointer().held);
    EXPECT_TRUE(queue.pending().pointer.empty()) << "taken for the frame";

    // The same tap in the margin just above the room, over the button's column, presses nothing.
    down.y_px = up.y_px = 110;
    runner->frame(frame_of({down, up}));
    EXPECT_EQ(testing::log().presses["button"], 1);
}

// A finger goes down, the window loses the focus and the finger lifts elsewhere, so its "up"
// never comes. The next tap presses the button: the lost focus freed the pointer. (Without the
// reset, the first finger would own the pointer for ever and every later tap be ignored.)
TEST(SdlPointer, AFingerLostWithTheFocusDoesNotSwallowTheNextTap) {
    auto runner = one_button_room();
    ASSERT_TRUE(runner);
    Fit room = make_view(405, 720, 160, std::nullopt).room;
    InputQueue queue;
    queue.pointer({Source::touch, Type::down, 5, false, 15, 135}, room);
    runner->frame(queue.take());
    EXPECT_EQ(testing::log().presses["button"], 1);
    queue.focus_lost();
    for (Type type : {Type::down, Type::up})
        queue.pointer({Source::touch, type, 6, false, 20, 140}, room);
    runner->frame(queue.take());
    EXPECT_EQ(testing::log().presses["button"], 2) << "the tap after the lost focus was swallowed";
    EXPECT_FALSE(runner->scene().pointer().held);
}

// ---- the back key ----------------------------------------------------------------------------

TEST(SdlKeys, AHeldBackKeyCountsOnce) {
    struct Case {
        const char* name;
        std::vector<std::pair<RawKey, bool>> keys;
    };
    const Case cases[] = {
        {"backspace held with auto-repeat",
         {{{8, true, false}, true},
          {{8, true, true}, false},
          {{8, true, true}, false},
          {{8, false, false}, false},
          {{8, true, false}, true}}},
        {"a second down without an up (focus regained)",
         {{{8, true, false}, true}, {{8, true, false}, false}}},
        {"the phone's back key",
         {{{back_keycode_phone, true, false}, true},
          {{back_keycode_phone, true, true}, false},
          {{back_keycode_phone, false, false}, false}}},
        {"other keys are not the back key",
         {{{27, true, false}, false}, {{'a', true, false}, false}, {{13, true, false}, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyFilter filter;
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(filter.feed(c.keys[i].first), c.keys[i].second) << "key " << i;
    }
}

// ---- opening an address ----------------------------------------------------------------------

TEST(SdlLinks, OnlyTheOsKindsOwnStoreAddressesOpen) {
    struct Case {
        OsKind os;
        std::string_view share_url;    // one of the OS kind's own addresses
        std::string_view foreign_url;  // the same page in the other store
    };
    const Case cases[] = {
        {OsKind::android, settings::share_url, settings::share_url_ios},
        {OsKind::ios, settings::share_url_ios, settings::share_url},
        {OsKind::other, settings::share_url_other, settings::share_url_ios},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(os_kind_name(c.os));
        const auto& allowed = settings::per_os::store_urls[c.os];
        for (std::string_view url : allowed) EXPECT_TRUE(url_allowed(url, allowed)) << url;
        EXPECT_TRUE(url_allowed(c.share_url, allowed));
        std::string store(c.share_url);
        const std::string refused[] = {
            "",
            std::string(c.foreign_url),
            store + "x",
            store + "&referrer=x",
            store + "?mt=8",
            store.substr(0, store.size() - 1),
            "http" + store.substr(5),  // https -> http
            "https://evil.example/store/apps/details?id=com.brisamo.doaharian",
            "https://evil.example/app/id6740000004",
            "file:///etc/passwd",
            " " + store,
        };
        for (const std::string& url : refused) EXPECT_FALSE(url_allowed(url, allowed)) << url;
    }
}

// The desktop's and the web build's services check an address in one place: the OS kind's own
// store address reaches the platform, another kind's is refused with one line naming it.
TEST(SdlLinks, TheDeviceServicesOpenOnlyWhatTheCheckAllows) {
    struct NoSheet : ShareSheet {
        void share(std::string_view) override {}
    } sheet;
    adservice::StandIn ads([] { return DisplayMetrics{}; });
    struct Recorded : DeviceServices {
        using DeviceServices::DeviceServices;
        std::vector<std::string> opened, refusals;
        void keep_awake() override {}
        void log(std::string_view) override {}
        void open_allowed(const std::string& url) override { opened.push_back(url); }
        void refused(const std::string& line) override { refusals.push_back(line); }
    };
    const auto& urls = settings::per_os::store_urls;
    const PerOs<std::span<const std::string_view>> openable{urls.android, urls.ios, urls.other};
    Recorded services(ads, sheet, openable, OsKind::ios);
    Services& app_side = services;
    app_side.open_url(settings::share_url_ios);
    app_side.open_url(settings::share_url);
    EXPECT_EQ(services.opened, std::vector<std::string>{std::string(settings::share_url_ios)});
    EXPECT_EQ(services.refusals,
              std::vector<std::string>{"open_url: refused `" + std::string(settings::share_url) +
                                       "`: not one of the app's store addresses for this OS"});
}

// ---- frame skipping --------------------------------------------------------------------------

TEST(SdlFrameSkip, OnlyAFrameWithChangedPixelsIsDrawn) {
    media::ImageSet images;
    images.add({"knob", 16, 16, 8, 8, 2});
    View view = make_view(405, 720, 160, std::nullopt);  // 0.75 pixels per unit
    DrawList list{DrawRect{0, 0, 540, 640, {255, 244, 214}}, DrawImage{0, 0, 200, 550},
                  DrawText{10, 20, "01:05", "font0", {0, 0, 0}, VAlign::middle},
                  DrawRect{189, 549.75, 200, 550.25, {255, 84, 0}}};
    auto pixels = [&](const DrawList& l) { return to_pixels(l, view, images); };
    FrameSkip skip;
    EXPECT_TRUE(skip.needs_drawing(pixels(list), 405, 720));  // nothing shown yet
    skip.shown(pixels(list), 405, 720);
    EXPECT_FALSE(skip.needs_drawing(pixels(list), 405, 720));

    // A playing song's knob and elapsed bar creeping on by less than a pixel: nothing to draw.
    DrawList creeping = list;
    std::get<DrawImage>(creeping[1]).x = 200.2;
    std::get<DrawRect>(creeping[3]).x2 = 200.2;
    EXPECT_FALSE(skip.needs_drawing(pixels(creeping), 405, 720));

    // Each kind of visible change is drawn.
    std::vector<DrawList> changed(8, list);
    std::get<DrawRect>(changed[0][0]).color.b = 215;
    std::get<DrawImage>(changed[1][1]).frame = 1;
    std::get<DrawImage>(changed[2][1]).x = 201.5;  // the knob reaches the next pixel
    std::get<DrawText>(changed[3][2]).text = "01:06";
    changed[4].pop_back();
    std::get<DrawText>(changed[5][2]).valign = VAlign::top;
    std::get<DrawRect>(changed[6][3]).x2 = 202;
    std::swap(changed[7][1], changed[7][3]);  // the same commands in another order
    for (std::size_t i = 0; i < changed.size(); ++i)
        EXPECT_TRUE(skip.needs_drawing(pixels(changed[i]), 405, 720)) << "change " << i;

    // A resized output, or lost screen content, draws the same list again.
    EXPECT_TRUE(skip.needs_drawing(pixels(list), 406, 720));
    skip.invalidate();
    EXPECT_TRUE(skip.needs_drawing(pixels(list), 405, 720));
}

// ---- art files -------------------------------------------------------------------------------

std::vector<unsigned char> png_head(std::uint32_t w, std::uint32_t h) {
    std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                    0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    for (std::uint32_t v : {w, h})
        for (int shift : {24, 16, 8, 0}) b.push_back(static_cast<unsigned char>(v >> shift));
    return b;
}

void put32(std::vector<unsigned char>& b, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) b.push_back(static_cast<unsigned char>(v >> shift));
}

// A whole PNG as far as its chunks go: signature, IHDR and IEND with their checksums.
std::vector<unsigned char> png_file(std::uint32_t w, std::uint32_t h) {
    std::vector<unsigned char> b = png_head(w, h);
    for (unsigned char v : {8, 6, 0, 0, 0}) b.push_back(v);  // depth, RGBA, methods
    put32(b, png_crc32(std::span(b).subspan(12, 17)));
    put32(b, 0);
    for (char c : {'I', 'E', 'N', 'D'}) b.push_back(static_cast<unsigned char>(c));
    put32(b, png_crc32(std::span(b).subspan(b.size() - 4, 4)));
    return b;
}

TEST(SdlArt, ChunksAreWalkedAndTheirChecksumsCompared) {
    const unsigned char iend[] = {'I', 'E', 'N', 'D'};
    EXPECT_EQ(png_crc32(iend), 0xAE426082u);  // every PNG's last four bytes
    std::vector<unsigned char> good = png_file(16, 8);
    EXPECT_EQ(png_chunks_fault(good), "");
    auto cut = good;
    cut.resize(cut.size() - 6);
    EXPECT_EQ(png_chunks_fault(cut), "truncated");
    auto flipped = good;
    flipped[23] ^= 0x01;  // the height, 8 becomes 9: under IHDR's checksum
    EXPECT_EQ(png_chunks_fault(flipped), "damaged (bad checksum in a IHDR chunk)");
    auto huge = good;
    huge[33 + 3] = 0xFF;  // IEND's length reaches past the file
    EXPECT_EQ(png_chunks_fault(huge), "truncated");
    EXPECT_EQ(png_chunks_fault(png_head(16, 8)), "truncated");
}

TEST(SdlArt, PngHeaderGivesTheSizeOrNothing) {
    auto ok = png_size(png_head(1080, 1280));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->width, 1080);
    EXPECT_EQ(ok->height, 1280);
    auto damaged = png_head(10, 10);
    damaged[1] = 'J';
    EXPECT_FALSE(png_size(damaged));
    auto short_head = png_head(10, 10);
    EXPECT_FALSE(png_size(std::span(short_head).first(20)));  // cut short
    EXPECT_FALSE(png_size(png_head(0, 10)));
}

TEST(SdlArt, MissingDamagedOrMissizedFilesAreNamed) {
    auto dir = std::filesystem::path(BRISAMO_BINARY_DIR) / "test_sdl_art";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "img" / "2x");
    auto write = [&](const std::string& name, const std::vector<unsigned char>& bytes) {
        std::ofstream(dir / "img" / "2x" / (name + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    media::ImageSet images;
    images.add({"strip", 30, 40, 0, 0, 2});  // two frames: 120 x 80 pixels at 2x
    write("strip", png_file(120, 80));
    EXPECT_EQ(check_art(images, dir, 2), "");

    write("strip", png_head(60, 80));  // one frame's width only
    EXPECT_NE(check_art(images, dir, 2).find("strip.png: 60x80 pixels"), std::string::npos);
    write("strip", {'G', 'I', 'F', '8', '9', 'a'});
    EXPECT_NE(check_art(images, dir, 2).find("strip.png: not a PNG"), std::string::npos);
    write("strip", png_head(120, 80));  // the right size, but the file ends after its header
    EXPECT_NE(check_art(images, dir, 2).find("strip.png: truncated"), std::string::npos);
    write("strip", png_file(120, 80));
    images.add({"gone", 10, 10, 0, 0, 1});
    EXPECT_NE(check_art(images, dir, 2).find("gone.png: missing"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// A button and a whole-room page whose continuations reach 100 units above it and 50 below.
struct ButtonAndPage {
    media::ImageSet images;
    media::Margins margins;
};
ButtonAndPage button_and_page() {
    ButtonAndPage out;
    out.images.add({"button", 90, 90, 0, 0, 1});
    out.images.add({"page", 540, 640, 0, 0, 1});
    std::string error;
    out.margins = *media::parse_margins("page 100 50\n", "m.txt", out.images, error);
    return out;
}

// ---- media that arrive after start-up (the web build) -----------------------------------------

TEST(SdlMediaLater, EachFileIsCheckedAsItArrivesAndAFrameWaitsForWhatItDrawsAndPlays) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(BRISAMO_BINARY_DIR) / "test_sdl_later";
    fs::remove_all(dir);
    for (const char* sub : {"img/2x/margin", "img/3x", "snd"}) fs::create_directories(dir / sub);
    auto write = [&](const std::string& file, const std::vector<unsigned char>& bytes) {
        std::ofstream(dir / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    const auto [images, margins] = button_and_page();
    std::ofstream(dir / "sounds.txt") << "tune snd/tune.ogg 0.5\n";
    audio::Engine engine;
    ASSERT_EQ(engine.load_manifest(dir, audio::Engine::Recordings::later), "");
    // The install's checksums list one art file, with a CRC that is not its own.
    const std::vector<media::FileSum> sums{{"img/3x/button.png", 0, 0}};
    MediaLater later(images, margins, dir, engine, sums);
    using Files = std::vector<std::string>;

    // A frame waits for the art it draws at the scale it draws it, and for a backdrop's
    // continuations; a file that arrives checked stops the wait.
    const DrawList button{DrawImage{0, 0, 10, 10}}, page{DrawImage{1, 0, 0, 0}};
    EXPECT_EQ(later.missing(button, 2, engine), Files{"img/2x/button.png"});
    EXPECT_EQ(later.missing(button, 3, engine), Files{"img/3x/button.png"});
    write("img/2x/button.png", png_file(180, 180));
    EXPECT_EQ(later.arrived("img/2x/button.png", engine), "");
    EXPECT_EQ(later.missing(button, 2, engine), Files{});
    EXPECT_EQ(later.missing(button, 3, engine), Files{"img/3x/button.png"});
    EXPECT_EQ(
        later.missing(page, 2, engine),
        (Files{"img/2x/margin/page-above.png", "img/2x/margin/page-below.png", "img/2x/page.png"}));

    // A damaged or missized file is the one-line fault start-up gives, and is still awaited; a
    // file that is none of the art or recordings (a manifest, the font) is none of its concern.
    write("img/2x/page.png", png_file(1080, 1000));
    EXPECT_NE(later.arrived("img/2x/page.png", engine).find("page.png: 1080x1000 pixels"),
              std::string::npos);
    write("img/2x/margin/page-above.png", png_head(1080, 200));
    EXPECT_NE(
        later.arrived("img/2x/margin/page-above.png", engine).find("page-above.png: truncated"),
        std::string::npos);
    EXPECT_EQ(later.missing(page, 2, engine).size(), 3u);
    EXPECT_EQ(later.arrived("images.txt", engine), "");
    // A file unlike its line in the install's checksums, as start-up's check says.
    write("img/3x/button.png", png_file(270, 270));
    EXPECT_NE(later.arrived("img/3x/button.png", engine).find("img/3x/button.png: damaged"),
              std::string::npos);
    EXPECT_EQ(later.missing(button, 3, engine), Files{"img/3x/button.png"});

    // A voice whose recording is still to come holds the frame, whatever it draws.
    audio::Handle voice = engine.start(engine.sound("tune"), 0, true);
    EXPECT_EQ(later.missing(button, 2, engine), Files{"snd/tune.ogg"});
    write("snd/tune.ogg", audio::testing::ogg(audio::testing::tone(0.5, 440, 0.3)));
    EXPECT_EQ(later.arrived("snd/tune.ogg", engine), "");
    EXPECT_TRUE(engine.has_recording("tune"));
    EXPECT_EQ(later.missing(button, 2, engine), Files{});
    EXPECT_EQ(later.arrived("snd/tune.ogg", engine), "");  // twice is no fault
    engine.stop(voice);
    fs::remove_all(dir);
}

// A whole install checked at once, as the desktop checks it after its first frame: what
// start-up itself read first (the sound list apart), then every art file at both scales and
// every recording, the first fault one line; the recordings' own checks name a fault before the
// install's checksums do.
TEST(SdlMediaLater, AWholeInstallIsCheckedAtOnceAndItsFirstFaultNamed) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(BRISAMO_BINARY_DIR) / "test_sdl_all_arrived";
    auto write = [&](const std::string& file, const std::vector<unsigned char>& bytes) {
        std::ofstream(dir / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    auto write_text = [&](const std::string& file, const std::string& text) {
        write(file, {text.begin(), text.end()});
    };
    const auto [images, margins] = button_and_page();
    std::vector<std::string> files{"images.txt", "sounds.txt", "snd/tune.ogg"};
    for (int scale : media::art_scales)
        for (const char* file :
             {"button.png", "page.png", "margin/page-above.png", "margin/page-below.png"})
            files.push_back("img/" + std::to_string(scale) + "x/" + file);
    // Damages, each before or after the checksums were taken of the intact install.
    struct Case {
        const char* name;
        std::function<void()> before, after;
        const char* start_up_fault;  // what start_up_files_arrived() says ("" none)
        const char* fault;           // what all_arrived() says then ("" none)
    };
    const Case cases[] = {
        {"intact", nullptr, nullptr, "", ""},
        {"art_missized", [&] { write("img/3x/button.png", png_file(200, 200)); }, nullptr, "",
         "button.png: 200x200 pixels"},
        {"continuation_truncated",
         [&] { write("img/3x/margin/page-below.png", png_head(1620, 150)); }, nullptr, "",
         "page-below.png: truncated"},
        {"art_unlike_its_checksum", nullptr,
         [&] { write("img/2x/page.png", png_file(1080, 1281)); }, "", "img/2x/page.png: damaged"},
        {"recording_unlike_its_checksum", nullptr,
         [&] { write("snd/tune.ogg", audio::testing::ogg(audio::testing::tone(0.5, 660, 0.3))); },
         "", "snd/tune.ogg: damaged"},
        {"recording_longer_than_listed", nullptr,
         [&] { write_text("sounds.txt", "tune snd/tune.ogg 0.7\n"); }, "", "sample frames long"},
        {"manifest_unlike_its_checksum", nullptr, [&] { write_text("images.txt", "changed\n"); },
         "images.txt: damaged", ""},
    };
    for (int threads : {0, 3})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            fs::remove_all(dir);
            fs::create_directories(dir / "snd");
            write_text("images.txt", "button page\n");
            write_text("sounds.txt", "tune snd/tune.ogg 0.5\n");
            write("snd/tune.ogg", audio::testing::ogg(audio::testing::tone(0.5, 440, 0.3)));
            for (int scale : media::art_scales) {
                const std::string at = "img/" + std::to_string(scale) + "x/";
                fs::create_directories(dir / at / "margin");
                write(at + "button.png", png_file(90 * scale, 90 * scale));
                write(at + "page.png", png_file(540 * scale, 640 * scale));
                write(at + "margin/page-above.png", png_file(540 * scale, 100 * scale));
                write(at + "margin/page-below.png", png_file(540 * scale, 50 * scale));
            }
            if (c.before) c.before();
            std::vector<media::FileSum> sums;
            for (const std::string& file : files) {
                std::ifstream in(dir / file, std::ios::binary);
                const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
                sums.push_back({file, bytes.size(), media::crc32(bytes)});
            }
            if (c.after) c.after();

            audio::Engine engine;
            ASSERT_EQ(engine.load_manifest(dir, audio::Engine::Recordings::later), "");
            MediaLater later(images, margins, dir, engine, sums);
            const std::string start_up = later.start_up_files_arrived(engine);
            if (*c.start_up_fault) {
                EXPECT_NE(start_up.find(c.start_up_fault), std::string::npos) << start_up;
                continue;
            }
            EXPECT_EQ(start_up, "");
            const std::string fault = later.all_arrived(engine, threads);
            EXPECT_EQ(fault.find('\n'), std::string::npos) << fault;
            if (*c.fault) {
                EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
                continue;
            }
            EXPECT_EQ(fault, "");
            // Everything is in: no frame waits, at any scale, with a voice playing.
            EXPECT_TRUE(engine.has_recording("tune"));
            audio::Handle voice = engine.start(engine.sound("tune"), 0, true);
            const DrawList both{DrawImage{0, 0, 10, 10}, DrawImage{1, 0, 0, 0}};
            for (int scale : media::art_scales)
                EXPECT_EQ(later.missing(both, scale, engine), std::vector<std::string>{}) << scale;
            engine.stop(voice);
        }
    fs::remove_all(dir);
}

// ---- the command line ------------------------------------------------------------------------

TEST(SdlArt, MissingOrMissizedContinuationsAreNamed) {
    auto dir = std::filesystem::path(BRISAMO_BINARY_DIR) / "test_sdl_margins";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "img" / "2x" / "margin");
    auto write = [&](const std::string& file, const std::vector<unsigned char>& bytes) {
        std::ofstream(dir / "img" / "2x" / "margin" / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    const auto [images, margins] = button_and_page();
    write("page-above.png", png_file(1080, 200));
    write("page-below.png", png_file(1080, 100));
    EXPECT_EQ(check_margins(margins, images, dir, 2), "");
    write("page-below.png", png_file(1080, 200));
    EXPECT_NE(check_margins(margins, images, dir, 2)
                  .find("page-below.png: 1080x200 pixels, but "
                        "margins.txt needs about 1080x100"),
              std::string::npos);
    std::filesystem::remove(dir / "img" / "2x" / "margin" / "page-above.png");
    EXPECT_NE(check_margins(margins, images, dir, 2).find("page-above.png: missing"),
              std::string::npos);
    std::filesystem::remove_all(dir);
}

// Underruns are told once a burst: a line when a second has passed without another, counting
// the burst's underruns and its span; none while it goes on, none without underruns.
TEST(SdlTiming, UnderrunsAreToldOneLineABurst) {
    UnderrunBursts bursts;
    const struct {
        std::uint64_t count;
        double now;
        std::string line;
    } turns[] = {
        {0, 0.0, ""},
        {0, 5.0, ""},  // none yet
        {2, 5.1, ""},
        {5, 5.5, ""},
        {5, 6.4, ""},  // a burst, still within its second
        {5, 6.6, "audio: ran short 5 times over 0.40 s (the main thread came late)"},
        {5, 9.0, ""},  // told once
        {6, 9.1, ""},
        {6, 10.2, "audio: ran short 1 times over 0.00 s (the main thread came late)"},
    };
    for (const auto& t : turns) EXPECT_EQ(bursts.update(t.count, t.now), t.line) << t.now;
}

// An open device that stops asking for buffers is seen after stall_frames frames: the frames it
// missed are moved on at once, then one a frame, until it asks again; none while it plays, is
// paused by the app or is closed (the loop's own silent clock runs then).
TEST(SdlTiming, AStalledDeviceIsMadeUpForFrameByFrame) {
    DeviceWatch watch;
    int unheard = 0;
    std::uint64_t callbacks = 0;
    for (int frame = 0; frame < 100; ++frame) unheard += watch.unheard_frames(true, ++callbacks);
    EXPECT_EQ(unheard, 0) << "a device that plays";
    for (int frame = 1; frame < DeviceWatch::stall_frames; ++frame)
        EXPECT_EQ(watch.unheard_frames(true, callbacks), 0) << frame;
    EXPECT_EQ(watch.unheard_frames(true, callbacks), DeviceWatch::stall_frames - 1);
    for (int frame = 0; frame < 30; ++frame) EXPECT_EQ(watch.unheard_frames(true, callbacks), 1);
    EXPECT_EQ(watch.unheard_frames(true, ++callbacks), 0) << "it plays again";
    for (int frame = 0; frame < 100; ++frame)
        EXPECT_EQ(watch.unheard_frames(false, callbacks), 0) << "closed or paused";
    EXPECT_EQ(watch.unheard_frames(true, callbacks), 0)
        << "a device just opened or resumed is given its time";
}

TEST(SdlOptions, FlagsAndTheirFaults) {
    auto parse = [](std::vector<std::string_view> args, std::string& error) {
        return parse_options(args, error);
    };
    std::string error;
    auto all =
        parse({"--device", "1080x2400@420", "--media", "/m", "--frames", "90", "--screenshot",
               "a.png", "--tap", "270,320.5@3", "--tap", "10,20@5+120", "--gate", "on", "--timing",
               "--screens", "s.txt", "--real-size", "--whole-frames"},
              error);
    ASSERT_TRUE(all) << error;
    EXPECT_EQ(all->device, (DeviceSpec{1080, 2400, 420}));
    EXPECT_EQ(all->media_dir, "/m");
    EXPECT_EQ(all->frames, 90);
    EXPECT_EQ(all->screenshot, "a.png");
    EXPECT_EQ(all->taps, (std::vector<Tap>{{270, 320.5, 3, 1}, {10, 20, 5, 120}}));
    EXPECT_EQ(all->gate, true);
    std::vector<std::string_view> off = {"--gate", "off"};
    EXPECT_EQ(parse(off, error)->gate, false);
    EXPECT_EQ(parse({}, error)->gate, std::nullopt) << "the setting decides";
    EXPECT_TRUE(all->timing);
    EXPECT_TRUE(all->real_size);
    EXPECT_TRUE(all->whole_frames);
    EXPECT_FALSE(parse({}, error)->real_size);
    EXPECT_FALSE(parse({}, error)->whole_frames);
    EXPECT_EQ(all->screens, "s.txt");

    const std::vector<std::string_view> faulty[] = {
        {"--device", "1080x2400"},
        {"--device", "1080x2400@"},
        {"--device", "x2400@420"},
        {"--device", "10x2400@420"},
        {"--device", "1080x2400@0"},
        {"--device", "1080X2400@420"},
        {"--frames", "0"},
        {"--frames", "ten"},
        {"--frames"},
        {"--tap", "1,2"},
        {"--tap", "1@2,3"},
        {"--tap", "1,2@0"},
        {"--fullscreen"},
        {"--media", ""},
        {"--tap", "nan,nan@1"},
        {"--tap", "inf,2@1"},
        {"--tap", "1,1e308@1"},
        {"--tap", "-100001,2@1"},
        {"--device", "1080x2400@nan"},
        {"--device", "1080x2400@inf"},
        {"--device", "1080x2400@1e308"},
        {"--device", "1e308x2400@420"},
        {"--tap", "1,2@3+0"},
        {"--tap", "1,2@3+"},
        {"--tap", "1,2@+4"},
        {"--gate", "yes"},
        {"--gate"},
        {"--screens", ""},
        {"--real-size"},  // without --device
    };
    for (const auto& args : faulty) {
        error.clear();
        EXPECT_FALSE(parse(args, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_NE(error.find(args[0]), std::string::npos) << error;
    }
}

// The media beside the program, from the folder SDL reports with or without its last slash, and
// with a `..` in it.
TEST(SdlOptions, MediaBesideTheProgram) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/usr/bin/", "/usr/share/brisamo"},
        {"/usr/bin", "/usr/share/brisamo"},
        {"/opt/x/../y/bin/", "/opt/y/share/brisamo"},
        {"/home/a b/build/bin/", "/home/a b/build/share/brisamo"},
        {"/bin/", "/share/brisamo"},
    };
    for (auto [program_dir, media] : cases)
        EXPECT_EQ(installed_media_dir(program_dir).string(), media) << program_dir;
}

}  // namespace
}  // namespace brisamo::sdl
