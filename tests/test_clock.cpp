// The fixed clock the desktop and the web build run the app's frames on (engine/clock.hpp):
// one frame per 1/60 s of the wall clock, missed frames run late, a stall restarts the clock,
// and a browser's jittering animation frames each run one frame.
#include <gtest/gtest.h>

#include <vector>

#include "engine/clock.hpp"

namespace brisamo {
namespace {

// The frames each turn of a loop runs, as both loops do it: while a frame is due, run it.
std::vector<int> frames_per_turn(FrameClock clock, double first, const std::vector<double>& turns) {
    clock.start(first);
    std::vector<int> out;
    for (double now : turns) {
        int frames = 0;
        if (clock.due(now)) {
            clock.skip_stall(now);
            for (; clock.due(now); clock.ran()) ++frames;
        }
        out.push_back(frames);
    }
    return out;
}

constexpr double f = frame_seconds;

TEST(FrameClock, RunsOneFrameForEverySixtiethOfASecond) {
    EXPECT_EQ(frames_per_second * frame_seconds, 1.0);
    struct Case {
        const char* name;
        std::vector<double> turns;  // the wall clock at each turn, in frames from the start
        std::vector<int> frames;
    };
    const Case cases[] = {
        {"on time", {0, 1, 2, 3}, {1, 1, 1, 1}},
        {"between two frames nothing is due", {0, 0.5, 1, 1.5, 2}, {1, 0, 1, 0, 1}},
        {"a late turn runs the frames it missed", {0, 3.5, 4}, {1, 3, 1}},
        {"six missed frames are still run", {0, 6.5, 7}, {1, 6, 1}},
        {"after a longer stall the clock starts afresh", {0, 20.5, 21, 21.5}, {1, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> seconds;
        for (double t : c.turns) seconds.push_back(100 + t * f);
        EXPECT_EQ(frames_per_turn(FrameClock(), 100, seconds), c.frames);
    }
}

// A 60 Hz display's animation frames come 16.7 ms apart give or take a few: with a quarter
// frame of tolerance every one of them runs one frame; with none some run two and some none.
TEST(FrameClock, AnEarlyAnimationFrameStillRunsItsFrame) {
    std::vector<double> turns;
    const double jitter[] = {0, -0.2, 0.15, -0.1, 0.2, -0.15};  // in frames
    for (int i = 0; i < 36; ++i) turns.push_back(10 + (i + jitter[i % 6]) * f);
    EXPECT_EQ(frames_per_turn(FrameClock(f / 4), turns[0], turns), std::vector<int>(36, 1));
    std::vector<int> strict = frames_per_turn(FrameClock(), turns[0], turns);
    EXPECT_EQ(std::vector<int>(strict.begin(), strict.begin() + 6), (std::vector<int>{1, 0, 2, 0, 2, 0}));
}

}  // namespace
}  // namespace brisamo
