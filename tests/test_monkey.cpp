// The monkey over the whole app: 200,000 frames in all, in four seeded runs that ctest can run
// side by side. A violation names its seed and frame: replay it with
//     build/bin/brisamo-monkey --seed S --frames F
#include <gtest/gtest.h>

#include "app/app.hpp"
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
    // It reached every room and pressed most kinds.
    EXPECT_EQ(result.rooms_entered.size(), 3u);
    EXPECT_GT(result.kinds_pressed.size(), 40u);
    // No growth of the heap once warm (where the allocator tells).
    if (result.heap_after_warmup > 0) {
        EXPECT_LT(static_cast<double>(result.heap_at_end),
                  static_cast<double>(result.heap_after_warmup) + 4.0 * 1024 * 1024);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Monkey, ::testing::Values(1u, 2u, 3u, 4u));

// The parental gate on: a child who only taps never leaves the app, and with every kind of
// touch (holds and drags too) nothing leaves but through a passed gate. 50,000 frames a run
// here; the 1,000,000-frame run of a tapping child is `brisamo-monkey --gate on --taps-only
// --frames 1000000` (about two minutes, docs/reliability.md).
struct GateRun {
    std::uint64_t seed;
    bool taps_only;
};
void PrintTo(const GateRun& run, std::ostream* out) {
    *out << "seed " << run.seed << (run.taps_only ? ", taps only" : ", every touch");
}
class MonkeyGate : public ::testing::TestWithParam<GateRun> {};

TEST_P(MonkeyGate, NothingLeavesTheAppButThroughAPassedGate) {
    monkey::Options options;
    options.seed = GetParam().seed;
    options.frames = 50000;
    options.media_dir = BRISAMO_MEDIA_DIR;
    options.gate = true;
    options.taps_only = GetParam().taps_only;
    monkey::Result result = monkey::run(options);
    ASSERT_TRUE(result.ok) << result.violation;
    EXPECT_EQ(result.frames_run, options.frames);
    EXPECT_GT(result.gates_shown, 1000) << "the run met the gate often";
    if (options.taps_only) {
        EXPECT_EQ(result.ways_out, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyGate,
                         ::testing::Values(GateRun{11, true}, GateRun{12, true}, GateRun{13, false}),
                         [](const ::testing::TestParamInfo<GateRun>& run) {
                             return "seed" + std::to_string(run.param.seed) +
                                    (run.param.taps_only ? "_taps_only" : "_every_touch");
                         });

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

}  // namespace
}  // namespace brisamo::testing
