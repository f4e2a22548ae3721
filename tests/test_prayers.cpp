// The prayer list and the prayer pages, driven through the real app, media and mixer on the
// headless backend: what is heard when a page opens, is replayed and is left, the grid, what the
// list holds after many visits, the order of the builders' steps, the layout class at every page
// build and keep-awake.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/media/press_check.hpp"
#include "prayers/prayers.hpp"
#include "shell/toolkit.hpp"
#include "tests/app_fixture.hpp"
#include "tools/sim/sim.hpp"

namespace brisamo::testing {
namespace {

using prayers::narration;
using prayers::page_art_kind;
using prayers::replay_kind;
using prayers::title_kind;

constexpr double frame_seconds = 1.0 / headless::Runner::frames_per_second;
constexpr std::size_t frame_samples =
    static_cast<std::size_t>(headless::Runner::samples_per_frame) * audio::Engine::channels;

double rms(const float* samples, std::size_t count) {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    return count == 0 ? 0 : std::sqrt(sum / double(count));
}

// The app on the prayer list, reached from the home screen's prayers button, with every mixed
// sample kept.
struct PrayersRun : AppRun {
    explicit PrayersRun(DisplayMetrics display = short_phone) : AppRun(display, true) {
        if (runner) press("odoa");
    }

    // The pointer goes down and up in one frame at the centre of the first live `kind`: the
    // press and everything it causes happen in that frame.
    void press(std::string_view kind) {
        auto centre = scene().press_centre(kind);
        ASSERT_TRUE(centre) << "no live " << kind << " with a press area";
        runner->frame(FrameInput{{{PointerEvent::Type::down, centre->x, centre->y},
                                  {PointerEvent::Type::up, centre->x, centre->y}},
                                 false});
    }

    std::vector<audio::VoiceInfo> voices_of(const std::string& sound) {
        std::vector<audio::VoiceInfo> out;
        for (const audio::VoiceInfo& v : audio().voices())
            if (v.sound == sound) out.push_back(v);
        return out;
    }
    int starts_of(const std::string& sound) const {
        return static_cast<int>(
            trace_with("\"op\":\"voice_start\",\"sound\":\"" + sound + "\"").size());
    }
    double length_of(int n) { return audio().length(audio().sound(narration(n))); }
    // Runs until a narration started now would have ended, and half a second more.
    void run_past_narration(int n) {
        runner->frames(static_cast<int>(std::ceil(length_of(n) / frame_seconds)) + 30);
    }
    double last_frame_level() {
        const std::vector<float>& a = runner->last_frame_audio();
        return rms(a.data(), a.size());
    }
    double last_frame_peak() {
        double peak = 0;
        for (float s : runner->last_frame_audio()) peak = std::max(peak, double(std::fabs(s)));
        return peak;
    }
    int sound1check(int n) {
        const Element* e = scene().first(page_art_kind(n));
        const auto* fields = e ? e->get<prayers::PageFields>() : nullptr;
        return fields ? fields->sound1check : -1;
    }

    // The list as it must stand after any way back to it: one backdrop, twelve title buttons,
    // one home button, and nothing of a prayer page.
    void expect_list() {
        EXPECT_EQ(count("obdoa"), 1);
        for (int n = 1; n <= shell::prayer_count; ++n) {
            EXPECT_EQ(count(title_kind(n)), 1) << title_kind(n);
            EXPECT_EQ(count(page_art_kind(n)), 0) << page_art_kind(n);
            EXPECT_EQ(count(replay_kind(n)), 0) << replay_kind(n);
        }
        EXPECT_EQ(count("exitawal"), 1);
        for (const char* kind : {"oputih", "object394", "obunga", "obcover", "odoa"})
            EXPECT_EQ(count(kind), 0) << kind;
    }
};

TEST(Prayers, EveryPageNarratesItsPrayerOnceFromItsFirstStepAndThenStaysSilent) {
    PrayersRun app;
    for (int n = 1; n <= shell::prayer_count; ++n) {
        SCOPED_TRACE("prayer " + std::to_string(n));
        ASSERT_GT(app.length_of(n), 1.0);
        app.press(title_kind(n));
        // The page's first step is in the frame of the press: the narration starts there, from
        // its beginning, and has sounded for exactly that frame.
        auto voices = app.voices_of(narration(n));
        ASSERT_EQ(voices.size(), 1u);
        EXPECT_EQ(app.voices(), 1);
        EXPECT_NEAR(voices[0].position, frame_seconds, 1e-9);
        EXPECT_FALSE(voices[0].looped);
        EXPECT_EQ(voices[0].priority, 10);
        EXPECT_EQ(app.starts_of(narration(n)), 1);
        EXPECT_EQ(app.sound1check(n), 1);

        app.run_past_narration(n);
        EXPECT_EQ(app.voices(), 0);
        EXPECT_EQ(app.last_frame_peak(), 0.0);
        EXPECT_EQ(app.starts_of(narration(n)), 1) << "the page started its narration again";

        app.press("object394");
        app.expect_list();
    }
}

TEST(Prayers, ReplayWhileNarratingIsHeardAsOneNarrationFromTheBeginning) {
    PrayersRun app;
    const int n = 4;
    std::size_t first = app.runner->mixed().size();
    app.press(title_kind(n));
    app.runner->frames(119);  // two seconds in
    std::size_t second = app.runner->mixed().size();
    app.press(replay_kind(n));
    auto voices = app.voices_of(narration(n));
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_NEAR(voices[0].position, frame_seconds, 1e-9);
    EXPECT_EQ(app.starts_of(narration(n)), 2);

    // What is heard after the replay is sample for sample what was heard when the page opened:
    // the old voice is gone and the new one starts at the recording's beginning.
    app.runner->frames(89);
    const std::vector<float>& mixed = app.runner->mixed();
    std::size_t window = 90 * frame_samples;
    ASSERT_GE(mixed.size(), second + window);
    ASSERT_GT(rms(mixed.data() + first, window), 1e-3) << "the compared stretch is silent";
    double worst = 0;
    for (std::size_t i = 0; i < window; ++i)
        worst = std::max(worst, double(std::fabs(mixed[second + i] - mixed[first + i])));
    EXPECT_LT(worst, 1e-6);
}

TEST(Prayers, ReplayAfterTheEndNarratesOnceMore) {
    PrayersRun app;
    const int n = 9;
    app.press(title_kind(n));
    app.run_past_narration(n);
    ASSERT_EQ(app.voices(), 0);
    app.press(replay_kind(n));
    auto voices = app.voices_of(narration(n));
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_NEAR(voices[0].position, frame_seconds, 1e-9);
    EXPECT_EQ(app.starts_of(narration(n)), 2);
    app.run_past_narration(n);
    EXPECT_EQ(app.voices(), 0);
    EXPECT_EQ(app.last_frame_peak(), 0.0);
    EXPECT_EQ(app.starts_of(narration(n)), 2);
}

TEST(Prayers, BackToListSilencesTheNarrationInThatFrameAndAVisitAgainNarratesAgain) {
    PrayersRun app;
    const int n = 3;
    app.press(title_kind(n));
    app.runner->frames(60);
    ASSERT_GT(app.last_frame_level(), 0.0);
    app.press("object394");
    EXPECT_EQ(app.voices(), 0);
    EXPECT_EQ(app.last_frame_peak(), 0.0);
    app.expect_list();

    app.press(title_kind(n));
    auto voices = app.voices_of(narration(n));
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_NEAR(voices[0].position, frame_seconds, 1e-9);
    EXPECT_EQ(app.starts_of(narration(n)), 2);
    EXPECT_EQ(app.sound1check(n), 1);
}

TEST(Prayers, TheListReadsRowByRowAsTheGridTableOrdersIt) {
    PrayersRun app;
    std::map<double, std::map<double, int>> rows;  // y -> x -> prayer
    for (const Element* e : app.scene().live())
        if (e->kind->name.rfind("ojd", 0) == 0) rows[e->y][e->x] = e->kind->n;
    std::vector<std::vector<int>> read;
    for (const auto& [y, row] : rows) {
        read.emplace_back();
        for (const auto& [x, n] : row) read.back().push_back(n);
    }
    EXPECT_EQ(read, (std::vector<std::vector<int>>{{1, 2, 3}, {5, 6, 4}, {7, 8, 9}, {11, 12, 10}}));

    const Element* home = app.scene().first("exitawal");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->x, 442);
    EXPECT_EQ(home->y, -1);
    const Element* backdrop = app.scene().first("obdoa");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->x, 0);
    EXPECT_EQ(backdrop->y, 0);
}

// Every way back to the list, taken many times, leaves the same list.
TEST(Prayers, AfterAnyNumberOfVisitsTheListHoldsOneOfEach) {
    PrayersRun app;
    for (int round = 0; round < 3; ++round)
        for (int n : {1, 12, 6, 1}) {
            app.press(title_kind(n));
            app.runner->frames(5);
            app.press("object394");
            app.expect_list();
        }
    app.press("exitawal");  // home, and in again
    EXPECT_EQ(app.count("obdoa"), 0);
    EXPECT_EQ(app.count("odoa"), 1);
    app.press("odoa");
    app.expect_list();
}

TEST(Prayers, ATitlePressStopsNoAudio) {
    PrayersRun app;
    shell::play_once(app.scene(), narration(7));
    std::size_t trace_before = app.trace.size();
    app.press(title_kind(2));
    EXPECT_EQ(app.voices_of(narration(7)).size(), 1u);
    EXPECT_EQ(app.voices_of(narration(2)).size(), 1u);
    for (std::size_t i = trace_before; i < app.trace.size(); ++i)
        EXPECT_EQ(app.trace[i].find("\"op\":\"stop"), std::string::npos) << app.trace[i];
}

// Creates, destroys and stops of the frames since `from`, as "create:kind", "destroy:kind" and
// "stop_all".
std::vector<std::string> steps_since(const AppRun& app, std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < app.trace.size(); ++i) {
        const std::string& line = app.trace[i];
        auto kind = [&] {
            std::size_t at = line.find("\"kind\":\"") + 8;
            return line.substr(at, line.find('"', at) - at);
        };
        if (line.find("\"event\":\"create\"") != std::string::npos)
            out.push_back("create:" + kind());
        if (line.find("\"event\":\"destroy\"") != std::string::npos)
            out.push_back("destroy:" + kind());
        if (line.find("\"op\":\"stop_all\"") != std::string::npos) out.push_back("stop_all");
    }
    return out;
}

TEST(Prayers, BuildersRunTheirStepsInOrder) {
    PrayersRun app;
    std::size_t from = app.trace.size();
    app.press(title_kind(5));
    std::vector<std::string> page = steps_since(app, from);
    // What the press's own frame shows, bottom to top: the list's backdrop, the page's backdrop,
    // the page art, the flower, then the back-to-list and replay buttons; the narration has begun.
    const char* bottom_up[] = {"obdoa", "oputih", "od5", "obunga"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(app.draw_index(bottom_up[i]), i) << bottom_up[i];
    EXPECT_GT(app.draw_index("object394"), 3);
    EXPECT_GT(app.draw_index("oulangd"), 3);
    EXPECT_EQ(app.drawn().size(), 6u);
    EXPECT_EQ(app.voices_of(narration(5)).size(), 1u);
    EXPECT_EQ(std::count(page.begin(), page.end(), "destroy:obdoa"), 0);  // the backdrop stays
    EXPECT_EQ(std::count(page.begin(), page.end(), "destroy:exitawal"), 1);
    // Every destroy (the clear) comes before the first create.
    auto first_create = std::find_if(page.begin(), page.end(),
                                     [](const std::string& s) { return s.starts_with("create:"); });
    EXPECT_TRUE(std::none_of(first_create, page.end(),
                             [](const std::string& s) { return s.starts_with("destroy:"); }));

    // A cat left standing goes only through ojd1's clear of daun.
    app.scene().create("ucing", -60, 438);
    from = app.trace.size();
    app.press("object394");
    std::vector<std::string> list = steps_since(app, from);
    // The narration is silenced before anything of the list appears; in the press's frame the
    // list shows whole, its backdrop under the title buttons (at their grid spots) and the home
    // button.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), "stop_all");
    EXPECT_EQ(app.voices(), 0);
    app.expect_list();
    EXPECT_EQ(app.draw_index("obdoa"), 0);
    for (const prayers::GridSpot& spot : prayers::grid) {
        auto title = app.drawn(title_kind(spot.n));
        ASSERT_TRUE(title) << title_kind(spot.n);
        EXPECT_EQ(title->x, spot.x);
        EXPECT_EQ(title->y, spot.y);
    }
    auto home = app.drawn("exitawal");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->x, 442);
    EXPECT_EQ(home->y, -1);
    EXPECT_EQ(app.drawn().size(), 14u);
    auto at = [&](const std::string& s) {
        return std::find(list.begin(), list.end(), s) - list.begin();
    };
    EXPECT_LT(at("destroy:oputih"), at("destroy:obdoa"));  // hapus_objek, then hapus
    EXPECT_LT(at("destroy:obdoa"), at("create:obdoa"));
    EXPECT_LT(at("create:ojd1"), at("destroy:ucing"));
    EXPECT_LT(at("destroy:ucing"), at("create:ojd2"));
    EXPECT_EQ(app.count("ucing"), 0);
}

struct PageSpot {
    std::string kind;
    double x, y;  // y < 0: the bottom row's
};

// The class is taken at every page build: the display changes between builds, in one room.
TEST(Prayers, EveryPageBuildTakesTheLayoutClassAnew) {
    PrayersRun app(tall_phone);
    struct Visit {
        DisplayMetrics display;
        int n;
        double bottom_row_y;
    };
    for (const Visit& v : {Visit{short_phone, 1, 545}, Visit{tall_phone, 2, 507},
                           Visit{short_phone, 11, 545}, Visit{tall_phone, 11, 507}}) {
        app.runner->services().metrics = v.display;
        app.press(title_kind(v.n));
        const PageSpot spots[] = {{"oputih", 0, 0},
                                  {page_art_kind(v.n), 0, 0},
                                  {"object394", 217, v.bottom_row_y},
                                  {replay_kind(v.n), 20, v.bottom_row_y},
                                  {"obunga", 40, 350}};
        for (const PageSpot& s : spots) {
            const Element* e = app.scene().first(s.kind);
            ASSERT_NE(e, nullptr) << s.kind;
            EXPECT_EQ(e->x, s.x) << s.kind << " prayer " << v.n;
            EXPECT_EQ(e->y, s.y) << s.kind << " prayer " << v.n;
            EXPECT_EQ(app.count(s.kind), 1) << s.kind;
        }
        app.press("object394");
    }
}

// The page is drawn over the list's backdrop, which stays under it; the flower and the buttons
// over the page art.
TEST(Prayers, APageIsDrawnOverTheListBackdropWithItsButtonsOnTop) {
    PrayersRun app;
    app.press(title_kind(8));
    std::vector<std::string> drawn;
    for (const DrawCmd& cmd : app.scene().draw_list())
        if (const auto* image = std::get_if<DrawImage>(&cmd))
            drawn.push_back(app.runner->images().at(image->image).name);
    auto at = [&](const std::string& name) {
        auto it = std::find(drawn.begin(), drawn.end(), name);
        EXPECT_NE(it, drawn.end()) << name << " not drawn";
        return it - drawn.begin();
    };
    EXPECT_LT(at("obdoa"), at("oputih"));
    EXPECT_LT(at("oputih"), at("od8"));
    EXPECT_LT(at("od8"), at("obunga"));
    EXPECT_LT(at("obunga"), at("object394"));
    EXPECT_LT(at("od8"), at("oulangd"));
}

TEST(Prayers, TheBackToListButtonKeepsTheDeviceAwakeEveryFrameOnPhonesOnly) {
    for (auto [os, per_frame] :
         {std::pair{OsKind::android, 1}, std::pair{OsKind::ios, 1}, std::pair{OsKind::other, 0}}) {
        PrayersRun app;
        app.runner->services().os = os;
        int before = app.runner->services().keep_awake_calls;
        app.runner->frames(10);  // the list keeps nothing awake
        EXPECT_EQ(app.runner->services().keep_awake_calls, before);
        app.press(title_kind(1));
        app.runner->frames(9);
        EXPECT_EQ(app.runner->services().keep_awake_calls, before + 10 * per_frame);
    }
}

// The press areas of the live pressable elements: no two overlap, none reaches outside the room.
std::vector<std::string> press_findings(const Scene& scene) {
    std::vector<media::PressArea> areas;
    for (const Element* e : scene.live()) {
        if (e->kind->on_press == nullptr) continue;
        if (auto box = scene.press_area(*e)) {
            std::ostringstream label;
            label << e->kind->name << " at (" << e->x << ", " << e->y << ")";
            areas.push_back({label.str(), *box});
        }
    }
    return media::check_press_areas(areas);
}

TEST(Prayers, PressAreasOfTheListAndOfEveryPageNeitherOverlapNorLeaveTheRoom) {
    for (DisplayMetrics display : {short_phone, tall_phone}) {
        PrayersRun app(display);
        std::string layout(shell::layout_class_name(shell::layout_class(display)));
        for (const std::string& finding : press_findings(app.scene()))
            ADD_FAILURE() << layout << " list: " << finding;
        for (int n = 1; n <= shell::prayer_count; ++n) {
            app.press(title_kind(n));
            ASSERT_EQ(app.count(page_art_kind(n)), 1);
            for (const std::string& finding : press_findings(app.scene()))
                ADD_FAILURE() << layout << " page " << n << ": " << finding;
            app.press("object394");
        }
    }
}

// The documented example: prayer 1 opened, replayed after 2 s and left after 5 s.
TEST(Prayers, TheExampleScriptNarratesRestartsAndFallsSilent) {
    std::ifstream file(std::string(BRISAMO_SOURCE_DIR) + "/docs/examples/prayer.sim");
    ASSERT_TRUE(file) << "docs/examples/prayer.sim cannot be read";
    std::stringstream script;
    script << file.rdbuf();
    sim::Options options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    std::ostringstream out, err;
    ASSERT_EQ(sim::run_script(script.str(), "prayer.sim", options, out, err), 0) << err.str();

    std::vector<std::string> starts, ends, voices;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"op\":\"voice_start\"") != std::string::npos) starts.push_back(line);
        if (line.find("\"op\":\"voice_end\"") != std::string::npos) ends.push_back(line);
        if (line.find("\"event\":\"voices\"") != std::string::npos) voices.push_back(line);
    }
    ASSERT_EQ(starts.size(), 2u) << out.str();
    ASSERT_EQ(ends.size(), 2u) << out.str();
    for (const std::string& line : starts)
        EXPECT_NE(line.find("\"sound\":\"soundd1\""), std::string::npos);
    auto frame_of = [](const std::string& line) {
        return std::stoi(line.substr(line.find(':') + 1));
    };
    EXPECT_EQ(frame_of(starts[1]) - frame_of(starts[0]), 2 * headless::Runner::frames_per_second);
    EXPECT_EQ(frame_of(ends[1]) - frame_of(starts[0]), 5 * headless::Runner::frames_per_second);
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_NE(voices[2].find("\"voices\":[]"), std::string::npos) << voices[2];
}

TEST(Prayers, APageNumberOutsideTheTwelveBuildsNothing) {
    PrayersRun app;
    for (int n : {0, 13, -1}) {
        prayers::build_prayer_page(app.scene(), n);
        app.expect_list();
    }
}

}  // namespace
}  // namespace brisamo::testing
