// The interstitial element and the banner element in the real app, against the ads stand-in:
// when an interstitial is requested, what sets its flag and what does not (a table of bad
// replies), when it shows and that it shows once, the overlay taking the app's presses, the
// banner's place and log line, and the simulator's ads commands.
#include <gtest/gtest.h>

#include <sstream>

#include "ads/ads.hpp"
#include "brisamo_settings.hpp"
#include "engine/fit.hpp"
#include "shell/toolkit.hpp"
#include "tests/app_fixture.hpp"
#include "tools/sim/sim.hpp"

namespace brisamo::testing {
namespace {

headless::ScriptedAds& ads_of(AppRun& app) {
    return *app.runner->services().scripted_ads();
}

int loaded_flag(AppRun& app) {
    const Element* element = app.scene().first("ads_tolven");
    if (!element) {
        ADD_FAILURE() << "no live ads_tolven";
        return -1;
    }
    return element->get<ads::InterstitialFields>()->interstitial_loaded;
}

int count_calls(AppRun& app, std::string_view call) {
    const auto& calls = ads_of(app).calls;
    return static_cast<int>(std::count(calls.begin(), calls.end(), std::string(call)));
}

// The songs room, whose starting layout holds the interstitial element, with the facility told
// to finish no load of its own: only what the test makes it report reaches the element.
void enter_songs_room_with_silent_facility(AppRun& app) {
    ads_of(app).load_delay = 1e6;
    app.tap("osolawat");
    ASSERT_EQ(app.scene().room(), "rm_main");
    ASSERT_EQ(loaded_flag(app), 0);
}

void deliver(AppRun& app, ReplyRecord reply) {
    ads_of(app).pending_replies.push_back(std::move(reply));
    app.runner->frame();
}

// A press on the overlay's close control, given as the scene gets it: in room units.
void press_close_control(AppRun& app) {
    DisplayMetrics display = app.runner->services().metrics;
    adservice::Box close = adservice::close_control(display);
    Fit fit = fit_room(display.width_px, display.height_px, ads_of(app).banner_height());
    app.tap_at(fit.to_room_x((close.left + close.right) / 2),
               fit.to_room_y((close.top + close.bottom) / 2));
}

TEST(AdsInterstitial, RequestedOnceWithTheIdentifiersOfTheOsKind) {
    for (OsKind os : {OsKind::android, OsKind::ios, OsKind::other}) {
        SCOPED_TRACE(os_kind_name(os));
        AppRun app;
        app.runner->services().os = os;
        app.tap("osolawat");
        bool ios = os == OsKind::ios;
        std::string unit(ios ? settings::interstitial_id_ios : settings::interstitial_id);
        std::string account(ios ? settings::app_id_ios : settings::app_id);
        const auto& calls = ads_of(app).calls;
        auto init = std::find(calls.begin(), calls.end(), "initialise " + unit + " " + account);
        ASSERT_NE(init, calls.end()) << "the unit id first, then the app id";
        ASSERT_NE(init + 1, calls.end());
        EXPECT_EQ(*(init + 1), "request_interstitial");
        const Element* element = app.scene().first("ads_tolven");
        ASSERT_NE(element, nullptr);
        std::vector<std::pair<std::string, std::string>> fields = {
            {"app_id", account}, {"interstitial_id", unit}, {"interstitial_loaded", "0"}};
        EXPECT_EQ(element->fields->inspect(), fields);
    }
}

TEST(AdsInterstitial, RoomEndingBeforeTheLoadShowsNothingAndRequestsNoMore) {
    AppRun app;
    app.tap("exitpromo");  // the exit room holds an interstitial element
    ASSERT_EQ(app.scene().room(), "rm_awal1");
    app.runner->frames(60);  // 1 s of the 1.5 s load
    EXPECT_EQ(loaded_flag(app), 0);
    app.tap("o_biru");
    ASSERT_EQ(app.scene().room(), "rm_awal");
    app.runner->frames(300);  // the load ends in the facility; nobody is there to show it
    EXPECT_EQ(count_calls(app, "request_interstitial"), 1);
    EXPECT_EQ(count_calls(app, "show_interstitial"), 0);
    EXPECT_FALSE(ads_of(app).covers_app());
}

TEST(AdsInterstitial, ShownAtTheFirstRoomEndAfterItLoadedOverTheAppWhichKeepsItsAudio) {
    AppRun app;
    app.tap("exitpromo");
    app.runner->frames(89);  // two frames of the tap and 89: the 1.5 s load has ended
    EXPECT_EQ(count_calls(app, "show_interstitial"), 0) << "nothing shows before the room ends";
    EXPECT_EQ(loaded_flag(app), 1);
    shell::play_once(app.scene(), "soundd1");
    app.tap("o_biru");  // to the home room: the exit room ends
    ASSERT_EQ(app.scene().room(), "rm_awal");
    EXPECT_EQ(ads_of(app).interstitials_shown, 1);
    EXPECT_TRUE(ads_of(app).covers_app());
    ASSERT_EQ(app.voices(), 1);
    EXPECT_FALSE(app.audio().voices()[0].paused) << "the overlay leaves audio as it was";

    app.tap("exitpromo");  // covered: the press goes to the overlay, not to the app
    EXPECT_EQ(app.scene().room(), "rm_awal");
    app.runner->frames(300);  // the close control shows after 5 s
    press_close_control(app);
    EXPECT_FALSE(ads_of(app).covers_app());
    app.tap("exitpromo");
    EXPECT_EQ(app.scene().room(), "rm_awal1");
    EXPECT_EQ(ads_of(app).interstitials_shown, 1);
    EXPECT_EQ(count_calls(app, "request_interstitial"), 2)
        << "the new room's element requests its own";
}

TEST(AdsInterstitial, ShowsOnceWhateverEndsItsRoom) {
    AppRun app;
    ads_of(app).load_delay = 0;
    app.tap("osolawat");
    Element* element = app.scene().first("ads_tolven");
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(loaded_flag(app), 1);
    element->kind->on_room_end(app.scene(), *element);
    EXPECT_EQ(loaded_flag(app), 0);
    element->kind->on_room_end(app.scene(), *element);
    EXPECT_EQ(count_calls(app, "show_interstitial"), 1);
}

TEST(AdsInterstitial, EitherSignalAloneSetsTheFlagAndOnlyExactlyReadyCounts) {
    const ReplyRecord loaded{
        {"id", 9817.0}, {"type", std::string("interstitial_load")}, {"loaded", 1.0}};
    struct Case {
        const char* status;
        bool reply;
        int flag;
    };
    const Case cases[] = {
        {"Ready", false, 1}, {"Loading", true, 1},    {"", true, 1},        {"ready", false, 0},
        {"READY", false, 0}, {"Ready ", false, 0},    {" Ready", false, 0}, {"Ready\n", false, 0},
        {"", false, 0},      {"Not Ready", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "status \"" << c.status << "\", reply " << c.reply);
        AppRun app;
        enter_songs_room_with_silent_facility(app);
        ads_of(app).status = c.status;
        if (c.reply) ads_of(app).pending_replies.push_back(loaded);
        app.runner->frames(3);
        EXPECT_EQ(loaded_flag(app), c.flag);
    }
}

TEST(AdsInterstitial, NothingClearsTheFlagButTheShow) {
    AppRun app;
    enter_songs_room_with_silent_facility(app);
    ads_of(app).status = "Ready";
    app.runner->frame();
    ASSERT_EQ(loaded_flag(app), 1);
    ads_of(app).status = "Loading";  // the status no longer reads Ready
    deliver(app, {{"id", 9817.0}, {"type", std::string("interstitial_load")}, {"loaded", 0.0}});
    EXPECT_EQ(loaded_flag(app), 1);
}

TEST(AdsInterstitial, BadRepliesChangeNothing) {
    using R = ReplyRecord;
    const std::string load = "interstitial_load";
    struct Case {
        const char* name;
        ReplyRecord reply;
        int flag;
    };
    const Case cases[] = {
        {"the good reply", R{{"id", 9817.0}, {"type", load}, {"loaded", 1.0}}, 1},
        {"with other keys too",
         R{{"id", 9817.0}, {"type", load}, {"loaded", 1.0}, {"x", std::string("y")}}, 1},
        {"empty", R{}, 0},
        {"no id", R{{"type", load}, {"loaded", 1.0}}, 0},
        {"other id", R{{"id", 9818.0}, {"type", load}, {"loaded", 1.0}}, 0},
        {"id 0", R{{"id", 0.0}, {"type", load}, {"loaded", 1.0}}, 0},
        {"id as text", R{{"id", std::string("9817")}, {"type", load}, {"loaded", 1.0}}, 0},
        {"no type", R{{"id", 9817.0}, {"loaded", 1.0}}, 0},
        {"type as number", R{{"id", 9817.0}, {"type", 1.0}, {"loaded", 1.0}}, 0},
        {"unknown type", R{{"id", 9817.0}, {"type", std::string("banner_load")}, {"loaded", 1.0}},
         0},
        {"type in capitals",
         R{{"id", 9817.0}, {"type", std::string("Interstitial_load")}, {"loaded", 1.0}}, 0},
        {"empty type", R{{"id", 9817.0}, {"type", std::string()}, {"loaded", 1.0}}, 0},
        {"no loaded", R{{"id", 9817.0}, {"type", load}}, 0},
        {"loaded as text", R{{"id", 9817.0}, {"type", load}, {"loaded", std::string("1")}}, 0},
        {"loaded 0", R{{"id", 9817.0}, {"type", load}, {"loaded", 0.0}}, 0},
        {"loaded 2", R{{"id", 9817.0}, {"type", load}, {"loaded", 2.0}}, 0},
        {"loaded 0.5", R{{"id", 9817.0}, {"type", load}, {"loaded", 0.5}}, 0},
        {"loaded -1", R{{"id", 9817.0}, {"type", load}, {"loaded", -1.0}}, 0},
        {"empty key only", R{{"", std::string()}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppRun app;
        enter_songs_room_with_silent_facility(app);
        int elements = static_cast<int>(app.scene().live().size());
        deliver(app, c.reply);
        EXPECT_EQ(loaded_flag(app), c.flag);
        EXPECT_EQ(app.scene().room(), "rm_main");
        EXPECT_EQ(static_cast<int>(app.scene().live().size()), elements);
        EXPECT_EQ(count_calls(app, "request_interstitial"), 1);
    }
}

// The banner, placed as the home room starts. `banner` is the size the facility is made to
// report; none: its own, a kind-6 banner for the display.
TEST(AdsBanner, CentredOnTheBottomEdgeAndLogged) {
    struct Case {
        DisplayMetrics display;
        std::optional<adservice::Size> banner;
        double x, y;
        const char* log;
    };
    const Case cases[] = {
        {{600, 960, 160}, adservice::Size{320, 50}, 140, 910, "--Moved banner to: 140,910"},
        {{601, 960, 160}, adservice::Size{320, 50}, 140.5, 910, "--Moved banner to: 140.5,910"},
        {{720, 1280, 320}, std::nullopt, 40, 1180, "--Moved banner to: 40,1180"},
        {{1080, 2400, 420}, std::nullopt, 120, 2163.75, "--Moved banner to: 120,2163.75"},
        {{300, 500, 160}, adservice::Size{320, 50}, -10, 450, "--Moved banner to: -10,450"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        AppRun app(c.display);
        headless::ScriptedAds& ads = ads_of(app);
        if (c.banner) {
            ads.width = c.banner->width;
            ads.height = c.banner->height;
        }
        ads.calls.clear();
        app.runner->services().log_lines.clear();
        app.scene().restart_room();  // the home room starts again with the facility set up
        app.runner->frame();
        std::vector<std::string> log = {c.log};
        EXPECT_EQ(app.runner->services().log_lines, log);
        std::string banner_id(settings::BANNER_ID);
        std::string at = text::fixed_text(c.x) + " " + text::fixed_text(c.y);
        std::vector<std::string> calls = {"initialise " + banner_id, "move_banner " + at,
                                          "add_banner " + banner_id + " 6 " + at};
        EXPECT_EQ(ads.calls, calls);
        auto box = ads.banner_box();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->left, c.x);
        EXPECT_EQ(box->top, c.y);
        EXPECT_EQ(box->bottom, c.display.height_px) << "its bottom edge on the display's";
        EXPECT_EQ(box->left + box->right, c.display.width_px) << "centred";
    }
}

// The display changes while the app runs (a rotation, a resized window, a phone unfolding) and
// the home room starts again: the new banner takes the new display's size, and the banner element
// centres that size and puts its bottom on the new display's bottom edge.
TEST(AdsBanner, AfterTheDisplayChangedTheNextBannerFitsTheNewDisplay) {
    struct Case {
        DisplayMetrics before, after;
        double x, y;  // the new banner's top-left corner
    };
    const Case cases[] = {
        {{720, 1280, 320}, {1080, 2340, 420}, 120, 2103.75},  // 840 x 236.25
        {{1080, 2400, 420}, {2400, 1080, 420}, 780, 948.75},  // turned: 840 x 131.25
        {{720, 1280, 320}, {1400, 2600, 480}, 220, 2330},     // 960 x 270
        {{1400, 2600, 480}, {600, 960, 160}, 140, 870},       // 320 x 90
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.after.width_px << "x" << c.after.height_px);
        AppRun app(c.before);
        headless::ScriptedAds& ads = ads_of(app);
        app.runner->services().metrics = c.after;
        app.runner->services().log_lines.clear();
        app.tap("exitpromo");
        app.tap("o_biru");
        ASSERT_EQ(app.scene().room(), "rm_awal");
        auto box = ads.banner_box();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->left, c.x);
        EXPECT_EQ(box->top, c.y);
        EXPECT_EQ(box->bottom, c.after.height_px) << "its bottom edge on the display's";
        EXPECT_EQ(box->left + box->right, c.after.width_px) << "centred";
        std::vector<std::string> log = {"--Moved banner to: " + text::fixed_text(c.x) + "," +
                                        text::fixed_text(c.y)};
        EXPECT_EQ(app.runner->services().log_lines, log);
    }
}

TEST(AdsBanner, ComingBackHomeReplacesTheBanner) {
    AppRun app;
    app.tap("exitpromo");
    app.tap("o_biru");
    ASSERT_EQ(app.scene().room(), "rm_awal");
    const auto& calls = ads_of(app).calls;
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("add_banner", 0) == 0; }),
              2);
    int labels = 0;
    for (const DrawCmd& cmd : app.runner->draw_list())
        if (const auto* text = std::get_if<DrawText>(&cmd); text && text->text == "Iklan") {
            ++labels;
            EXPECT_EQ(text->space, Space::display);
        }
    EXPECT_EQ(labels, 1) << "never two banners";
}

TEST(AdsBanner, DecimalTextOfTheLogLine) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{140, "140"},         {140.5, "140.5"}, {0, "0"},         {-10, "-10"},
                          {2163.75, "2163.75"}, {0.1, "0.1"},     {1e6, "1000000"}, {1080, "1080"}};
    for (const Case& c : cases) EXPECT_EQ(text::fixed_text(c.value), c.text);
}

// The simulator's ads commands: the load delay, failing loads, and their bad forms.
struct SimResult {
    int code;
    std::string out, err;
};

SimResult simulate(std::string_view script) {
    sim::Options options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    std::ostringstream out, err;
    int code = sim::run_script(script, "ads.sim", options, out, err);
    return {code, out.str(), err.str()};
}

TEST(AdsSimulator, DelayAndFailingLoads) {
    struct Case {
        const char* script;
        const char* flag;   // interstitial_loaded as inspect prints it
        const char* reply;  // in the trace
    };
    const Case cases[] = {
        {"ads delay 0.25\ntap osolawat\nseconds 0.5\n", "\"interstitial_loaded\":\"1\"",
         "\"loaded\":1"},
        {"ads delay 4\ntap osolawat\nseconds 3\n", "\"interstitial_loaded\":\"0\"", nullptr},
        {"ads fail on\ntap osolawat\nseconds 3\n", "\"interstitial_loaded\":\"0\"", "\"loaded\":0"},
        {"ads fail on\nads fail off\ntap osolawat\nseconds 2\n", "\"interstitial_loaded\":\"1\"",
         "\"loaded\":1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SimResult r = simulate(std::string(c.script) + "inspect ads_tolven\n");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(c.flag), std::string::npos) << r.out.substr(r.out.rfind("{\"frame"));
        if (c.reply)
            EXPECT_NE(r.out.find(c.reply), std::string::npos);
        else
            EXPECT_EQ(r.out.find("\"event\":\"ads_reply\""), std::string::npos);
    }
}

TEST(AdsSimulator, BadAdsCommandsNameTheLine) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"ads delay\n", "ads.sim:1: usage: ads delay SECONDS\n"},
        {"ads delay -1\n", "ads.sim:1: load delay must be from 0 to 10000000 seconds\n"},
        {"ads delay soon\n", "ads.sim:1: load delay must be a number, not `soon`\n"},
        {"ads fail maybe\n", "ads.sim:1: usage: ads fail on|off, not `maybe`\n"},
        {"ads fail\n", "ads.sim:1: usage: ads fail on|off\n"},
        {"ads banner 320\n", "ads.sim:1: usage: ads banner [W H]\n"},
        {"ads status a b\n", "ads.sim:1: usage: ads status [\"TEXT\"]\n"},
    };
    for (const Case& c : cases) {
        SimResult r = simulate(c.script);
        EXPECT_EQ(r.code, 2) << c.script;
        EXPECT_EQ(r.err, c.error) << c.script;
    }
}

TEST(AdsSimulator, StatusAndBannerOverridesCanBeLifted) {
    SimResult r = simulate(
        "display 600 960 160\n"
        "ads banner 320 50\n"
        "ads banner\n"  // back to the facility's own: 320 x 90 on 960 dp
        "frames 1\n"
        "tap osolawat\n"
        "ads status Ready\n"
        "ads status\n"  // back to its own: still loading
        "frames 2\n"
        "inspect ads_tolven\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("--Moved banner to: 140,870"), std::string::npos);
    EXPECT_NE(r.out.find("\"interstitial_loaded\":\"0\""), std::string::npos);
}

}  // namespace
}  // namespace brisamo::testing
