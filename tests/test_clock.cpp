// The frame loop the desktop and the web build run the app's frames on (engine/frame_loop.hpp):
// one frame per 1/60 s of the wall clock, missed frames run late, a stall restarts the clock,
// a browser's jittering animation frames each run one frame, and the input gathered in a turn
// is handed out so that a press never shares its frame with its release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "engine/frame_loop.hpp"
#include "shell/toolkit.hpp"

namespace brisamo {
namespace {

// The frames each turn of the loop runs, at the wall clock times `turns`.
std::vector<int> frames_per_turn(FrameLoop loop, double first, const std::vector<double>& turns) {
    loop.start(first);
    std::vector<int> out;
    for (double now : turns) out.push_back(loop.run_due(now, [] { return true; }));
    return out;
}

constexpr double f = frame_seconds;

TEST(FrameLoop, RunsOneFrameForEverySixtiethOfASecond) {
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
        EXPECT_EQ(frames_per_turn(FrameLoop(), 100, seconds), c.frames);
    }
}

// A frame that says the loop must stop (the app ended, the program quits, the web build waits
// for media) is the turn's last; the frames it left are run by the next turn.
TEST(FrameLoop, AFrameThatEndsTheTurnIsItsLast) {
    FrameLoop loop;
    loop.start(0);
    int frames = 0;
    EXPECT_EQ(loop.run_due(3.5 * f, [&] { return ++frames < 2; }), 2);
    EXPECT_TRUE(loop.due(3.5 * f));
    EXPECT_EQ(loop.run_due(3.5 * f, [] { return true; }), 2);
    EXPECT_FALSE(loop.due(3.5 * f));
    EXPECT_DOUBLE_EQ(loop.until_due(3.5 * f), 0.5 * f);
}

// A 60 Hz display's animation frames come 16.7 ms apart give or take a few: with a quarter
// frame of tolerance every one of them runs one frame; with none some run two and some none.
TEST(FrameLoop, AnEarlyAnimationFrameStillRunsItsFrame) {
    std::vector<double> turns;
    const double jitter[] = {0, -0.2, 0.15, -0.1, 0.2, -0.15};  // in frames
    for (int i = 0; i < 36; ++i) turns.push_back(10 + (i + jitter[i % 6]) * f);
    EXPECT_EQ(frames_per_turn(FrameLoop(f / 4), turns[0], turns), std::vector<int>(36, 1));
    std::vector<int> strict = frames_per_turn(FrameLoop(), turns[0], turns);
    EXPECT_EQ(std::vector<int>(strict.begin(), strict.begin() + 6),
              (std::vector<int>{1, 0, 2, 0, 2, 0}));
}

// ---- input delivery ----------------------------------------------------------------------------

using Type = PointerEvent::Type;

Type type_of(char letter) {
    if (letter == 'd') return Type::down;
    if (letter == 'u') return Type::up;
    return Type::move;
}

// A turn's events as letters: d down, m move, u up; each frame's share in the same letters.
std::string shares(const std::string& turn, int frames) {
    InputDelivery delivery;
    FrameInput gathered;
    for (char c : turn) gathered.pointer.push_back({type_of(c), 0, 0});
    delivery.add(gathered);
    std::string out;
    for (int i = 0; i < frames; ++i) {
        if (i) out += '|';
        for (const PointerEvent& e : delivery.next().pointer)
            out += e.type == Type::down ? 'd' : e.type == Type::up ? 'u' : 'm';
    }
    return out;
}

TEST(InputDelivery, APressAndItsReleaseNeverShareAFrame) {
    struct Case {
        const char* turn;
        const char* frames;  // what four frames in a row get
    };
    const Case cases[] = {
        {"", "|||"},
        {"dmm", "dmm|||"},    // a press held over the turn: all of it at once
        {"mmu", "mmu|||"},    // the release of an earlier frame's press
        {"du", "d|u||"},      // a quick tap: held for one frame
        {"dmmu", "dmm|u||"},  // a drag: the moves go with the press
        {"umd", "um|d||"},    // a release, then the next press
        {"dudu", "d|u|d|u"},  // a burst of taps, one turn of the pointer a frame
        {"dmumdmu", "dm|um|dm|u"},
    };
    for (const Case& c : cases) EXPECT_EQ(shares(c.turn, 4), c.frames) << "turn " << c.turn;
}

// What one frame did not take comes before the next turn's input, and the back key goes with the
// first frame after it was pressed.
TEST(InputDelivery, WhatIsLeftComesFirstInTheNextTurn) {
    InputDelivery delivery;
    delivery.add({{{Type::down, 1, 2}, {Type::up, 3, 4}}, true});
    FrameInput first = delivery.next();
    EXPECT_TRUE(first.back_key);
    ASSERT_EQ(first.pointer.size(), 1u);
    delivery.add({{{Type::down, 5, 6}}, false});
    FrameInput second = delivery.next();
    EXPECT_FALSE(second.back_key);
    ASSERT_EQ(second.pointer.size(), 1u);
    EXPECT_EQ(second.pointer[0].type, Type::up);
    EXPECT_EQ(second.pointer[0].x, 3);
    FrameInput third = delivery.next();
    ASSERT_EQ(third.pointer.size(), 1u);
    EXPECT_EQ(third.pointer[0].x, 5);
    EXPECT_TRUE(delivery.pending().pointer.empty());
}

// A quick tap on a song's title gathered in one slow turn of a real-time loop, its frames run
// with the input as the loop hands it out: the song page opens playing. Given to one frame at
// once, the same tap opens the page with the player waiting (the app takes a press released in
// its own frame as a press on the pause button's place): the child would hear nothing.
TEST(InputDelivery, AQuickTapInASlowTurnOpensASongPageThatPlays) {
    for (bool split : {true, false}) {
        SCOPED_TRACE(split ? "handed out frame by frame" : "all to the first frame");
        testing::AppRun app;
        ASSERT_TRUE(app.runner);
        app.tap("osolawat");
        const std::string title = shell::family_name("j#sol", 3);
        auto centre = app.scene().press_centre(title);
        ASSERT_TRUE(centre) << "no " << title << " on the song list";
        FrameInput turn{{{Type::down, centre->x, centre->y}, {Type::up, centre->x, centre->y}},
                        false};
        InputDelivery delivery;
        delivery.add(split ? turn : FrameInput{});
        for (int frame = 0; frame < 3; ++frame)
            app.runner->frame(split ? delivery.next() : frame == 0 ? turn : FrameInput{});
        ASSERT_EQ(app.count(shell::family_name("oPlayer_Minimalist#sol", 3)), 1) << "no song page";
        const std::vector<audio::VoiceInfo> voices = app.audio().voices();
        const bool playing = voices.size() == 1 && !voices[0].paused;
        EXPECT_EQ(playing, split);
    }
}

}  // namespace
}  // namespace brisamo
