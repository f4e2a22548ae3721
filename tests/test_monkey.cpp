// The monkey over the whole app: 200,000 frames in all, in four seeded runs that ctest can run
// side by side. A violation names its seed and frame: replay it with
//     build/bin/brisamo-monkey --seed S --frames F
#include <gtest/gtest.h>

#include <functional>

#include "app/app.hpp"
#include "brisamo_settings.hpp"
#include "songs/player.hpp"
#include "tools/monkey/monkey.hpp"

namespace brisamo::testing {
namespace {

class Monkey : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(Monkey, KeepsEveryInvariant) {
    monkey::Options options;
    options.seed = GetParam();
    options.frames = 50000;
    options.media_dir = BRISAMO_MEDIA_DIR;
    monkey::Result result = monkey::run(options);
    ASSERT_TRUE(result.ok) << result.violation;
    EXPECT_EQ(result.frames_run, options.frames);
    // It reached every room and every kind of screen, and pressed most kinds.
    EXPECT_EQ(result.rooms_entered.size(), 3u);
    for (const char* screen :
         {"home screen", "prayer list", "song list", "exit room", "interstitial"})
        EXPECT_TRUE(result.screens_shown.contains(screen)) << screen;
    EXPECT_GT(result.screens_shown.size(), 20u) << "few prayer and song pages";
    EXPECT_GT(result.kinds_pressed.size(), 40u);
    // No growth of the heap once warm, counted by glibc or, under a sanitizer, by its allocator.
    ASSERT_GT(result.heap_after_warmup, 0u) << "the heap in use cannot be read";
    EXPECT_LT(static_cast<double>(result.heap_at_end),
              static_cast<double>(result.heap_after_warmup) + 4.0 * 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Monkey, ::testing::Values(1u, 2u, 3u, 4u));

// The parental gate on: a child who only taps, or who presses and holds, never leaves the app,
// and with every kind of touch (holds and drags too) nothing leaves but through a passed gate.
// 50,000 frames a run here; the 1,000,000-frame runs are `brisamo-monkey --gate on --taps-only
// --frames 1000000` and `brisamo-monkey --os ios --gate on --holds --frames 1000000`
// (docs/reliability.md).
struct GateRun {
    std::uint64_t seed;
    enum Touch { taps_only, every_touch, holds } touch;
};
void PrintTo(const GateRun& run, std::ostream* out) {
    *out << "seed " << run.seed
         << (run.touch == GateRun::taps_only ? ", taps only"
             : run.touch == GateRun::holds   ? ", a child's holds"
                                             : ", every touch");
}
class MonkeyGate : public ::testing::TestWithParam<GateRun> {};

TEST_P(MonkeyGate, NothingLeavesTheAppButThroughAPassedGate) {
    monkey::Options options;
    options.seed = GetParam().seed;
    options.frames = 50000;
    options.media_dir = BRISAMO_MEDIA_DIR;
    options.gate = true;
    options.taps_only = GetParam().touch == GateRun::taps_only;
    options.holds = GetParam().touch == GateRun::holds;
    if (options.holds) options.os = OsKind::ios;  // where the gate is on by default
    monkey::Result result = monkey::run(options);
    ASSERT_TRUE(result.ok) << result.violation;
    EXPECT_EQ(result.frames_run, options.frames);
    EXPECT_GT(result.gates_shown, 1000) << "the run met the gate often";
    if (GetParam().touch != GateRun::every_touch) {
        EXPECT_EQ(result.ways_out, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyGate,
                         ::testing::Values(GateRun{11, GateRun::taps_only},
                                           GateRun{12, GateRun::taps_only},
                                           GateRun{13, GateRun::every_touch},
                                           GateRun{15, GateRun::holds}),
                         [](const ::testing::TestParamInfo<GateRun>& run) {
                             const GateRun::Touch touch = run.param.touch;
                             return "seed" + std::to_string(run.param.seed) +
                                    (touch == GateRun::taps_only ? "_taps_only"
                                     : touch == GateRun::holds   ? "_holds"
                                                                 : "_every_touch");
                         });

// A child pressing the gate's keys at random, each press held 0.1 to 5 s, passes far fewer
// than one sum in a hundred (a gate whose right answer is one hold among six, as a
// card-holding design is, passes one in six: about 170 of these 1,000).
TEST(MonkeyGateOdds, AChildPressingTheKeysAtRandomRarelyPasses) {
    monkey::Options options;
    options.seed = 21;
    options.media_dir = BRISAMO_MEDIA_DIR;
    monkey::GateTries tries = monkey::try_gates(options, 1000);
    ASSERT_EQ(tries.violation, "");
    EXPECT_EQ(tries.tries, 1000);
    EXPECT_GT(tries.presses, 2 * tries.tries) << "each sum met several presses";
    EXPECT_LE(tries.passed, 10) << "at most one in a hundred";
}

// A decoration and the parental gate stand once at most; a second one is a violation.
TEST(MonkeyInvariants, CatchADoubledDecorationOrGate) {
    struct Case {
        const char* room;
        const char* kind;
    };
    for (const Case& c : {Case{"rm_awal", "odaun"}, Case{"rm_awal1", "ujian"}}) {
        SCOPED_TRACE(c.kind);
        headless::RunnerOptions runner_options;
        runner_options.media_dir = BRISAMO_MEDIA_DIR;
        std::string error;
        auto runner = headless::Runner::create(app::kinds(), app::rooms(), runner_options, error);
        ASSERT_TRUE(runner) << error;
        runner->start(c.room);
        EXPECT_EQ(monkey::check_invariants(*runner), "");
        runner->scene().create(c.kind, 0, 0);
        EXPECT_EQ(monkey::check_invariants(*runner), "");
        runner->scene().create(c.kind, 10, 0);
        EXPECT_EQ(monkey::check_invariants(*runner), std::string("2 elements of ") + c.kind);
    }
}

// The checker on an app with one kind broken on purpose: the walk of taps that reaches the broken
// kind keeps every invariant on the real app and stops with the named violation on the broken
// one, so the invariant is neither vacuous nor too strict.
struct BrokenApp {
    const char* name;
    std::function<void(std::vector<Kind>&)> breakage;
    std::vector<std::string> taps;  // kinds to tap, in order
    std::string violation;          // what the checker must say
    bool gate = false;              // with the parental gate on
};

Kind& kind(std::vector<Kind>& kinds, std::string_view name) {
    for (Kind& k : kinds)
        if (k.name == name) return k;
    ADD_FAILURE() << "no kind " << name;
    return kinds.front();
}

Handler press_of(std::string_view name) {
    std::vector<Kind> kinds = app::kinds();
    return kind(kinds, name).on_press;
}

// A store button that goes round the parental gate.
void open_past_the_gate(Scene& scene, Element&) {
    scene.services().open_url(settings::songs_app_url);
}

const std::string education =
    "https://play.google.com/store/apps/details?id=com.brisamo.belajarmembaca";
const std::string songs =
    "https://play.google.com/store/apps/details?id=com.brisamo.lagu_anak_muslim";
const std::string songs_alt =
    "https://play.google.com/store/apps/details?id=com.brisamo.laguanakmuslim";

const BrokenApp broken_apps[] = {
    {"page_without_narration",
     [](auto& kinds) { kind(kinds, "od2").on_step = nullptr; },
     {"odoa", "ojd2"},
     "od2 opened, but soundd2 did not start playing from its beginning"},
    {"replay_of_another_prayer",
     [](auto& kinds) { kind(kinds, "oulangd5").n = 6; },
     {"odoa", "ojd5", "oulangd5"},
     "od5 shows while soundd6 sounds"},
    {"player_of_another_song",
     [](auto& kinds) { kind(kinds, "oPlayer_Minimalist3sol").n = 4; },
     {"osolawat", "j3sol"},
     "oPlayer_Minimalist3sol plays lagu4 on the page of o_3sol"},
    {"store_button_opening_another_address",
     [](auto& kinds) { kind(kinds, "object254").on_press = press_of("object355"); },
     {"exitpromo", "object254"},
     "the frame opened " + songs_alt + ", where only " + songs + " may go out"},
    {"store_button_opening_nothing",
     [](auto& kinds) { kind(kinds, "object763").on_press = press_of("tang"); },
     {"exitpromo", "object763"},
     "a press that goes out to " + education + " opened nothing"},
    {"share_button_opening_an_address",
     [](auto& kinds) { kind(kinds, "o_share").on_press = press_of("oedukasi"); },
     {"o_share"},
     "the frame opened " + education + ", where only nothing may go out"},
    {"store_button_round_the_gate",
     [](auto& kinds) { kind(kinds, "object254").on_press = open_past_the_gate; },
     {"exitpromo", "object254"},
     "a press on a store or share button with the gate on showed no gate",
     true},
    {"gate_holding_another_address",
     [](auto& kinds) { kind(kinds, "object254").on_press = press_of("object355"); },
     {"exitpromo", "object254"},
     "the gate holds " + songs_alt + "; the button pressed would take out " + songs,
     true},
};

void PrintTo(const BrokenApp& b, std::ostream* out) {
    *out << b.name;
}

// Makes the app with `breakage` (none when empty) and the gate on or off, taps `taps` with the
// checker after every frame, and returns the first violation, or "".
std::string walk(const std::function<void(std::vector<Kind>&)>& breakage,
                 const std::vector<std::string>& taps, bool gate) {
    std::vector<Kind> kinds = app::kinds();
    if (breakage) breakage(kinds);
    headless::RunnerOptions options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    std::string error;
    auto runner = headless::Runner::create(kinds, app::rooms(), options, error);
    if (!runner) return "cannot start: " + error;
    runner->services().gate = gate;
    runner->start(app::first_room);
    monkey::Checker checker;
    checker.begin(*runner);
    for (const std::string& tap : taps) {
        const std::optional<Point> at = runner->scene().press_centre(tap);
        if (!at) return "no live " + tap + " to tap";
        for (PointerEvent::Type type : {PointerEvent::Type::down, PointerEvent::Type::up}) {
            runner->frame({{{type, at->x, at->y}}});
            if (std::string wrong = checker.check(*runner); !wrong.empty()) return wrong;
        }
    }
    return "";
}

class CheckerOnABrokenApp : public ::testing::TestWithParam<BrokenApp> {};

TEST_P(CheckerOnABrokenApp, NamesTheFault) {
    const BrokenApp& b = GetParam();
    EXPECT_EQ(walk({}, b.taps, b.gate), "") << "the real app";
    EXPECT_EQ(walk(b.breakage, b.taps, b.gate), b.violation);
}

INSTANTIATE_TEST_SUITE_P(Faults, CheckerOnABrokenApp, ::testing::ValuesIn(broken_apps),
                         [](const auto& test) { return std::string(test.param.name); });

// A song page with loop on whose song stops behind the player's back.
TEST(MonkeyInvariants, CatchALoopedSongWithoutAVoice) {
    headless::RunnerOptions options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    std::string error;
    auto runner = headless::Runner::create(app::kinds(), app::rooms(), options, error);
    ASSERT_TRUE(runner) << error;
    runner->start(app::first_room);
    monkey::Checker checker;
    checker.begin(*runner);
    auto tap = [&](double x, double y) {
        for (PointerEvent::Type type : {PointerEvent::Type::down, PointerEvent::Type::up}) {
            runner->frame({{{type, x, y}}});
            ASSERT_EQ(checker.check(*runner), "");
        }
    };
    for (const char* name : {"osolawat", "j3sol"}) {
        const std::optional<Point> at = runner->scene().press_centre(name);
        ASSERT_TRUE(at) << name;
        tap(at->x, at->y);
    }
    const Element* player = runner->scene().first("oPlayer_Minimalist3sol");
    ASSERT_TRUE(player);
    const auto& f = *player->get<songs::PlayerFields>();
    tap(f.x_btn_loop, f.y_btn_loop);
    runner->frames(3);
    ASSERT_EQ(f.loop, 1);
    ASSERT_EQ(checker.check(*runner), "");
    runner->audio().stop_all();
    EXPECT_EQ(checker.check(*runner),
              "oPlayer_Minimalist3sol plays with loop on, but lagu3 has no voice");
}

}  // namespace
}  // namespace brisamo::testing
