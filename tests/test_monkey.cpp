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

TEST(MonkeyInvariants, CatchADoubledDecoration) {
    monkey::Options options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    headless::RunnerOptions runner_options;
    runner_options.media_dir = BRISAMO_MEDIA_DIR;
    std::string error;
    auto runner = headless::Runner::create(app::kinds(), app::rooms(), runner_options, error);
    ASSERT_TRUE(runner) << error;
    runner->start("rm_awal");
    EXPECT_EQ(monkey::check_invariants(*runner), "");
    runner->scene().create("odaun", 0, 0);
    runner->scene().create("odaun", 10, 0);
    EXPECT_EQ(monkey::check_invariants(*runner), "2 elements of odaun");
}

}  // namespace
}  // namespace brisamo::testing
