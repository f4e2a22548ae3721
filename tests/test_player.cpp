// The song player against the real audio engine on the virtual clock: starting on opening, the
// end of the song, play and pause, seeking and dragging, touch boxes, drawing and the time
// label. Every frame of every test is followed by the player's invariant (test_player_fixture).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "test_player_fixture.hpp"
#include "tools/sim/sim.hpp"

namespace brisamo::testing {
namespace {

using songs::PlayerFields;

template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// ---------------------------------------------------------------------------------------------
// Starting on opening

TEST(PlayerOpening, TitlePressStartsTheSongFromItsBeginningAsALoopedVoiceInThatFrame) {
    PlayerPage page;
    ASSERT_TRUE(page.ok());
    page.audio().set_position(page.song(), 50);  // a stale start offset is not where it begins
    page.open(7);
    ASSERT_EQ(page.scene().count("oPlayer_Minimalist7sol"), 1);
    auto voices = page.voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_TRUE(voices[0].looped);
    EXPECT_EQ(voices[0].priority, 0);
    EXPECT_NEAR(voices[0].position, frame_seconds, one_sample);  // one frame from 0
    EXPECT_EQ(page.f().a0, 0);
    EXPECT_EQ(page.f().play, 1);
}

// The press that opens the page, at any point: the stand-in builder lies under all of them.
struct OpeningCase {
    const char* name;
    double x, y;   // where the opening press lands; y 0 means the bar's centre line
    bool release;  // the pointer also goes up in the opening frame
    int voices;    // after the opening frame
    int a0, play, img_play;
    double offset;     // the song's start offset after it, as a fraction of the length; -1: 0
    bool paused_next;  // the voice is paused after one more frame
    int voices_next;
};
void PrintTo(const OpeningCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerOpeningPress : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(PlayerOpeningPress, ActsInThePlayersFirstFrame) {
    const OpeningCase& c = GetParam();
    PlayerPage page;
    ASSERT_TRUE(page.ok());
    page.place_opener();
    const double y = c.y == 0 ? 533 : c.y;  // the bar of a short display
    if (c.release)
        page.quick_tap(c.x, y);
    else
        page.down(c.x, y);
    const PlayerFields& f = page.f();
    EXPECT_EQ(static_cast<int>(page.voices().size()), c.voices);
    EXPECT_EQ(f.a0, c.a0);
    EXPECT_EQ(f.play, c.play);
    EXPECT_EQ(f.img_play, c.img_play);
    const double offset = c.offset < 0 ? 0 : c.offset * page.length();
    EXPECT_NEAR(page.audio().position(page.song()), offset, 2 * one_sample);
    if (c.voices == 0 && c.offset < 0) {
        EXPECT_EQ(f.btn, f.x_bar);
    }
    page.frame();
    EXPECT_EQ(static_cast<int>(page.voices().size()), c.voices_next);
    EXPECT_EQ(page.voice_paused(), c.paused_next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerOpeningPress,
    ::testing::Values(
        OpeningCase{"HeldAnywhereStarts", 100, 300, false, 1, 0, 1, 1, -1, false, 1},
        OpeningCase{"DownAndUpLeavesItWaiting", 100, 300, true, 0, 0, 1, 1, -1, false, 0},
        OpeningCase{"AtXZeroWaitsInDragMode", 0, 300, false, 0, 1, 1, 1, -1, false, 0},
        // x_bar is 149: a quarter of the bar is at 194.
        OpeningCase{"InTheBandSeeksTheStartOffset", 194, 0, false, 0, 1, 1, 1, 0.25, false, 0},
        OpeningCase{"OnThePlayBoxStartsThenPauses", 440, 568, false, 1, 0, 0, 1, -1, true, 1}),
    case_name<OpeningCase>);

TEST(PlayerOpening, PointerAtXZeroStartsInTheFirstFrameItsXChanges) {
    PlayerPage page;
    ASSERT_TRUE(page.ok());
    page.place_opener();
    page.down(0, 300);
    page.frames(5);
    page.move(0, 350);  // vertical movement does not count
    EXPECT_TRUE(page.voices().empty());
    EXPECT_EQ(page.f().a0, 1);
    page.move(2, 350);
    EXPECT_NEAR(page.voice_position(), frame_seconds, one_sample);
    EXPECT_EQ(page.f().a0, 0);
}

// After down and up in the opening frame the player waits; each of these starts it.
struct WaitingCase {
    const char* name;
    int presses_on;    // 0: play, 1: loop, 2: the bar's left end
    int presses;       // how many presses (each down and up in one frame)
    int frames_after;  // empty frames after the last press before the song sounds
    int play_after_first;
};
void PrintTo(const WaitingCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerWaiting : public ::testing::TestWithParam<WaitingCase> {};

TEST_P(PlayerWaiting, StartsTheSong) {
    const WaitingCase& c = GetParam();
    PlayerPage page;
    ASSERT_TRUE(page.ok());
    page.open(7, true);
    ASSERT_TRUE(page.voices().empty());
    EXPECT_EQ(page.f().img_play, 1);
    EXPECT_EQ(page.elapsed_label(), "00:00");
    auto [px, py] = c.presses_on == 0   ? page.play_point()
                    : c.presses_on == 1 ? page.loop_point()
                                        : std::pair{page.bar_x(0), page.bar_y()};
    for (int i = 0; i < c.presses; ++i) {
        page.quick_tap(px, py);
        if (i == 0) {
            EXPECT_EQ(page.f().play, c.play_after_first);
        }
        if (i + 1 < c.presses) {
            EXPECT_TRUE(page.voices().empty()) << "after press " << i + 1;
        }
    }
    for (int i = 0; i < c.frames_after; ++i) {
        EXPECT_TRUE(page.voices().empty());
        page.frame();
    }
    ASSERT_EQ(page.voices().size(), 1u);
    EXPECT_NEAR(page.voice_position(), frame_seconds, one_sample);
    EXPECT_FALSE(page.voice_paused());
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerWaiting,
                         ::testing::Values(WaitingCase{"SecondPressOnPlay", 0, 2, 0, 0},
                                           WaitingCase{"LoopOnInTheNextFrame", 1, 1, 1, 1},
                                           WaitingCase{"PressAtTheBarsLeftEnd", 2, 1, 0, 1}),
                         case_name<WaitingCase>);

// ---------------------------------------------------------------------------------------------
// End of the song

// Seeks a playing song to `seconds` with a tap in the band, released in the next frame.
void seek_by_tap(PlayerPage& page, double seconds, int n = 7) {
    const double x = page.bar_x(seconds / page.length(n));
    page.tap(x, page.bar_y());
}

TEST(PlayerEnd, LoopOffStopsAtTheWholeSecondsOfEveryRealSong) {
    PlayerPage page;
    ASSERT_TRUE(page.open_playing(1));
    for (int n = 1; n <= shell::song_count; ++n) {
        SCOPED_TRACE("song " + std::to_string(n));
        ASSERT_EQ(page.scene().count(shell::family_name("oPlayer_Minimalist#sol", n)), 1);
        const double length = page.length(n);
        const double whole = std::floor(length);
        ASSERT_LT(whole, length) << "the real songs are not whole seconds long";
        seek_by_tap(page, whole - 0.25, n);
        // Voice positions after each frame while the voice lasts.
        std::vector<double> heard{page.voice_position(n)};
        while (!page.voices(n).empty() && heard.size() < 120) {
            page.frame();
            if (!page.voices(n).empty()) heard.push_back(page.voice_position(n));
        }
        ASSERT_TRUE(page.voices(n).empty()) << "still sounding";
        ASSERT_GE(heard.size(), 3u);
        // The end test looks at the position read in the previous frame, which is the voice's
        // position two frames before the stop: the first to reach the whole seconds.
        EXPECT_GE(heard[heard.size() - 2], whole);
        EXPECT_LT(heard[heard.size() - 3], whole);
        const PlayerFields& f = page.f();
        EXPECT_EQ(f.play, 0);
        EXPECT_EQ(f.img_play, 0);
        EXPECT_EQ(f.btn, f.x_bar);
        EXPECT_EQ(page.elapsed_label(), "00:00");
        EXPECT_EQ(page.audio().position(page.song(n)), 0);
        if (n < shell::song_count) {
            auto [x, y] = page.centre(shell::family_name("next#sol", n));
            page.tap(x, y);
        }
    }
}

struct MadeLengthCase {
    const char* name;
    double seconds;
    bool repeats;
    const char* last_label;  // the highest elapsed label shown
};
void PrintTo(const MadeLengthCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerMadeLength : public ::testing::TestWithParam<MadeLengthCase> {};

TEST_P(PlayerMadeLength, LoopOff) {
    const MadeLengthCase& c = GetParam();
    PlayerPage page({{7, c.seconds}});
    ASSERT_TRUE(page.open_playing());
    std::string highest = "00:00";
    bool wrapped = false;
    double last = 0;
    for (int i = 0; i < 300; ++i) {  // 5 s
        page.frame();
        if (page.elapsed_label() > highest) highest = page.elapsed_label();
        if (page.voices().empty()) break;
        wrapped = wrapped || page.voice_position() < last;
        last = page.voice_position();
    }
    EXPECT_EQ(!page.voices().empty(), c.repeats);
    EXPECT_EQ(wrapped, c.repeats);
    EXPECT_EQ(page.f().play, c.repeats ? 1 : 0);
    EXPECT_EQ(highest, c.last_label);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerMadeLength,
                         ::testing::Values(
                             // A song of whole seconds stops in its last second: a looped voice
                             // never reports its length, so the end test cannot wait for 00:03.
                             MadeLengthCase{"WholeSecondsStopInTheirLastSecond", 3.0, false,
                                            "00:02"},
                             MadeLengthCase{"OneSecondStopsAtOnce", 1.0, false, "00:00"},
                             MadeLengthCase{"HalfASecondMoreStops", 3.5, false, "00:03"},
                             MadeLengthCase{"JustOverWholeSecondsStops", 3.05, false, "00:03"}),
                         case_name<MadeLengthCase>);

TEST(PlayerEnd, LoopOnRepeats) {
    PlayerPage page;
    ASSERT_TRUE(page.open_playing());
    auto [lx, ly] = page.loop_point();
    page.tap(lx, ly);
    ASSERT_EQ(page.f().loop, 1);
    EXPECT_EQ(page.f().img_loop, 1);
    seek_by_tap(page, page.length() - 0.5);
    const audio::Handle voice = page.f().snd;
    page.frames(60);
    EXPECT_TRUE(page.f().snd == voice);  // the same voice went on from the beginning
    // Down, up and 60 frames after the seek: 62 frames on from half a second before the end.
    EXPECT_NEAR(page.voice_position(), 62 * frame_seconds - 0.5, 2 * one_sample);
    EXPECT_EQ(page.f().play, 1);
}

TEST(PlayerEnd, InDragModeTheEndTestStopsTheSongEvenWithLoopOn) {
    PlayerPage page;
    ASSERT_TRUE(page.open_playing());
    auto [lx, ly] = page.loop_point();
    page.tap(lx, ly);
    const double whole = std::floor(page.length());
    page.down(page.bar_x((whole - 0.51) / page.length()), page.bar_y());  // held: drag mode
    EXPECT_EQ(page.f().a0, 1);
    int frames = 0;
    while (!page.voices().empty() && frames < 90) {
        page.frame();
        ++frames;
    }
    // 0.51 s is 30.6 frames: the voice reaches the whole seconds in the 30th frame after the
    // press, and the end test of the 31st sees it in its step 4.
    EXPECT_EQ(frames, 31);
    EXPECT_TRUE(page.voices().empty());
    EXPECT_EQ(page.f().play, 0);
    EXPECT_EQ(page.f().a0, 0);
    EXPECT_EQ(page.f().loop, 1);
    page.frame();
    EXPECT_EQ(page.f().btn, page.f().x_bar);
}

// Where a song stops with loop off (the end test of upkeep) and in drag mode with loop on (the
// end test of the knob): the first frame whose step 4 reads a position in the song's last whole
// second, for songs made of whole seconds and of a fraction more.
struct EndSecondCase {
    const char* name;
    double seconds;
    bool drag;           // held in drag mode with loop on, else released with loop off
    double last_second;  // the whole second the song stops in
};
void PrintTo(const EndSecondCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerEndSecond : public ::testing::TestWithParam<EndSecondCase> {};

TEST_P(PlayerEndSecond, StopsOnceThePositionReachesTheLastWholeSecond) {
    const EndSecondCase& c = GetParam();
    PlayerPage page({{7, c.seconds}});
    ASSERT_TRUE(page.open_playing());
    if (c.drag) {
        auto [lx, ly] = page.loop_point();
        page.tap(lx, ly);
        ASSERT_EQ(page.f().loop, 1);
        page.down(page.bar_x((c.last_second - 0.51) / page.length()), page.bar_y());
        ASSERT_EQ(page.f().a0, 1);
    } else {
        seek_by_tap(page, c.last_second - 0.51);
    }
    std::vector<double> heard{page.voice_position()};
    while (!page.voices().empty() && heard.size() < 120) {
        page.frame();
        if (!page.voices().empty()) heard.push_back(page.voice_position());
    }
    ASSERT_TRUE(page.voices().empty()) << "still sounding after two seconds";
    ASSERT_GE(heard.size(), 3u);
    // Loop off tests the position read in the previous frame, drag mode the one read in the
    // same frame: one frame apart.
    const std::size_t reached = heard.size() - (c.drag ? 1 : 2);
    EXPECT_GE(heard[reached], c.last_second);
    EXPECT_LT(heard[reached - 1], c.last_second);
    EXPECT_EQ(page.f().play, 0);
    EXPECT_EQ(page.f().a0, 0);
    EXPECT_EQ(page.audio().position(page.song()), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerEndSecond,
                         ::testing::Values(EndSecondCase{"WholeSecondsLoopOff", 3.0, false, 2.0},
                                           EndSecondCase{"WholeSecondsDragLoopOn", 3.0, true, 2.0},
                                           EndSecondCase{"FractionLoopOff", 3.5, false, 3.0},
                                           EndSecondCase{"FractionDragLoopOn", 3.5, true, 3.0}),
                         case_name<EndSecondCase>);

// ---------------------------------------------------------------------------------------------
// Play and pause

TEST(PlayerPlayPause, ThePressActsInTheNextFrameAndResumesWhereItPaused) {
    PlayerPage page;
    ASSERT_TRUE(page.open_playing());
    page.frames(30);
    auto [px, py] = page.play_point();

    page.down(px, py);
    EXPECT_EQ(page.f().play, 0);
    EXPECT_EQ(page.f().img_play, 1);
    EXPECT_FALSE(page.voice_paused());
    page.up(px, py);
    EXPECT_EQ(page.f().img_play, 0);
    EXPECT_TRUE(page.voice_paused());
    const double paused_at = page.voice_position();
    page.frames(60);
    EXPECT_EQ(page.voice_position(), paused_at);

    page.down(px, py);
    EXPECT_EQ(page.f().play, 1);
    EXPECT_EQ(page.f().img_play, 0);
    EXPECT_TRUE(page.voice_paused());
    page.up(px, py);
    EXPECT_EQ(page.f().img_play, 1);
    EXPECT_FALSE(page.voice_paused());
    EXPECT_NEAR(page.voice_position(), paused_at + frame_seconds, one_sample);
}

TEST(PlayerPlayPause, PlayFromStoppedStartsAtTheStartOffsetWhichASeekMoves) {
    PlayerPage page;
    ASSERT_TRUE(page.open_playing());
    seek_by_tap(page, std::floor(page.length()) - 0.1);
    page.frames(20);
    ASSERT_TRUE(page.voices().empty());  // stopped by the end test
    ASSERT_EQ(page.f().play, 0);

    // A seek while stopped moves the start offset; knob and label show it.
    const double target = page.length() * 0.5;
    page.tap(page.bar_x(0.5), page.bar_y());
    EXPECT_TRUE(page.voices().empty());
    EXPECT_NEAR(page.audio().position(page.song()), target, one_sample);
    page.frame();
    EXPECT_NEAR(page.f().btn, page.bar_x(0.5), 1e-6);
    EXPECT_EQ(page.elapsed_label(), songs::time_label(target));

    auto [px, py] = page.play_point();
    page.down(px, py);
    EXPECT_NEAR(page.voice_position(), target + frame_seconds, 2 * one_sample);
    EXPECT_FALSE(page.voice_paused());
}

// ---------------------------------------------------------------------------------------------
// Seeking and dragging

TEST(PlayerSeek, ATapInTheBandJumpsThere) {
    PlayerPage page;
    ASSERT_TRUE(page.open_playing());
    page.frames(10);
    page.down(page.bar_x(0.25), page.bar_y() + 10.25);  // on the band's lower edge
    EXPECT_NEAR(page.voice_position(), 0.25 * page.length() + frame_seconds, 2 * one_sample);
    EXPECT_EQ(page.f().a0, 1);
}

// Down and up in one frame, as a fast finger or a slow frame gives them: the press seeks as any
// press does, and no drag mode is left behind without a finger on the screen.
TEST(PlayerSeek, AOneFrameTapSeeksAndLeavesDragModeOff) {
    PlayerPage page;
    ASSERT_TRUE(page.open_playing());
    page.frames(10);
    page.quick_tap(page.bar_x(0.25), page.bar_y());
    EXPECT_NEAR(page.voice_position(), 0.25 * page.length() + frame_seconds, 2 * one_sample);
    EXPECT_EQ(page.f().a0, 0);
    EXPECT_NEAR(page.f().btn, page.bar_x(0.25), 1e-9);  // the tap's frame shows the knob there
    // From the next frame the knob follows the song, not the spot that was tapped.
    page.frames(30);
    EXPECT_NEAR(page.voice_position(), 0.25 * page.length() + 31 * frame_seconds, 2 * one_sample);
    // (The knob shows the position read before the frame's audio was mixed.)
    EXPECT_NEAR(page.f().btn, page.bar_x((page.voice_position() - frame_seconds) / page.length()),
                1e-6);
    EXPECT_GT(page.f().btn, page.bar_x(0.25));
    // A press and a release of an earlier finger in one frame: the new press is held and drags.
    page.down(page.bar_x(0.5), page.bar_y());
    page.frame({{{PointerEvent::Type::up, page.bar_x(0.5), page.bar_y()},
                 {PointerEvent::Type::down, page.bar_x(0.6), page.bar_y()}}});
    EXPECT_EQ(page.f().a0, 1);
}

TEST(PlayerSeek, AOneFrameTapIntoTheLastSecondOfALoopedSongGoesOnLooping) {
    PlayerPage page;
    ASSERT_TRUE(page.open_playing());
    auto [lx, ly] = page.loop_point();
    page.tap(lx, ly);
    ASSERT_EQ(page.f().loop, 1);
    const double target =
        std::floor(page.length()) + 0.1 * (page.length() - std::floor(page.length()));
    page.quick_tap(page.bar_x(target / page.length()), page.bar_y());
    EXPECT_EQ(page.f().a0, 0);
    const audio::Handle voice = page.f().snd;
    page.frames(90);
    EXPECT_TRUE(page.f().snd == voice) << "the same voice went on from the beginning";
    EXPECT_EQ(page.f().play, 1);
    EXPECT_LT(page.voice_position(), 2.0);
}

struct LeftEndCase {
    const char* name;
    bool paused;
};
void PrintTo(const LeftEndCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerLeftEnd : public ::testing::TestWithParam<LeftEndCase> {};

TEST_P(PlayerLeftEnd, RestartsFromTheBeginningKeepingDragModeAndPlay) {
    PlayerPage page;
    ASSERT_TRUE(page.open_playing());
    seek_by_tap(page, 60);
    auto [px, py] = page.play_point();
    if (GetParam().paused) page.tap(px, py);
    ASSERT_EQ(page.voice_paused(), GetParam().paused);
    const audio::Handle old_voice = page.f().snd;
    // The pointer already stands at the left end's x, so only the press itself can act.
    page.move(page.bar_x(0), 300);

    page.down(page.bar_x(0), page.bar_y());
    EXPECT_FALSE(page.f().snd == old_voice);
    EXPECT_EQ(page.f().a0, 0);
    EXPECT_EQ(page.f().play, GetParam().paused ? 0 : 1);
    EXPECT_NEAR(page.voice_position(), frame_seconds, one_sample);
    page.up(page.bar_x(0), page.bar_y());
    EXPECT_EQ(page.voice_paused(), GetParam().paused);
    EXPECT_NEAR(page.voice_position(), GetParam().paused ? frame_seconds : 2 * frame_seconds,
                one_sample);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerLeftEnd,
                         ::testing::Values(LeftEndCase{"Playing", false},
                                           LeftEndCase{"Paused", true}),
                         case_name<LeftEndCase>);

TEST(PlayerSeek, DraggingSeeksToThePreviousKnobFractionWheneverXChanges) {
    PlayerPage page;
    ASSERT_TRUE(page.open_playing());
    const double length = page.length();
    const double y = page.bar_y();
    page.down(page.bar_x(0.2), y);
    EXPECT_NEAR(page.voice_position(), 0.2 * length + frame_seconds, 2 * one_sample);

    // Each step: where the pointer goes, and where the voice is after the frame.
    struct Step {
        double x_fraction, y_offset;
        double seek_fraction;  // -1: no seek, the voice plays on
    };
    const Step steps[] = {
        {0.4, 0, 0.2},                   // the audio trails the knob by one frame
        {0.4, 0, -1},                    // no horizontal movement, no seek
        {0.4, 5, -1},                    // vertical movement does not count
        {0.7, 5, 0.4},   {1.3, 5, 0.7},  // the knob is clamped to the bar's right end
        {0.6, 30, 1.0},                  // off the band, still dragging
        {-0.3, 30, 0.6},                 // clamped to the left end
    };
    double expected = page.voice_position();
    for (const Step& s : steps) {
        page.move(page.bar_x(s.x_fraction), y + s.y_offset);
        expected = s.seek_fraction < 0 ? expected + frame_seconds
                                       : s.seek_fraction * length + frame_seconds;
        // A seek to the very end lands on the last sample and the looped voice goes on from
        // the beginning.
        if (expected >= length) expected -= length;
        EXPECT_NEAR(page.voice_position(), expected, 2 * one_sample) << "to " << s.x_fraction;
        EXPECT_NEAR(page.f().btn, page.bar_x(std::clamp(s.x_fraction, 0.0, 1.0)), 1e-9);
    }
    // The last movement (to the left end) is never applied: after the release the knob shows
    // the position, the last seek target and the time played since.
    page.up(page.bar_x(0.9), y + 30);
    EXPECT_EQ(page.f().a0, 0);
    EXPECT_NEAR(page.voice_position(), 0.6 * length + 2 * frame_seconds, 2 * one_sample);
    EXPECT_NEAR(page.f().btn, page.bar_x(0.6), 0.05);
}

TEST(PlayerSeek, DraggingToTheLeftEndRestartsAndEndsDragModeWhileStillDown) {
    PlayerPage page;
    ASSERT_TRUE(page.open_playing());
    const double y = page.bar_y();
    page.down(page.bar_x(0.5), y);
    page.move(page.bar_x(0) - 20, y);  // knob clamped to the left end; seeks to half way
    EXPECT_NEAR(page.voice_position(), 0.5 * page.length() + frame_seconds, 2 * one_sample);
    EXPECT_EQ(page.f().btn, page.f().x_bar);
    const audio::Handle voice = page.f().snd;
    page.move(page.bar_x(0) - 30, y);
    EXPECT_FALSE(page.f().snd == voice);
    EXPECT_NEAR(page.voice_position(), frame_seconds, one_sample);
    EXPECT_EQ(page.f().a0, 0);
    EXPECT_TRUE(page.scene().pointer().held);
    page.move(page.bar_x(0.6), y);  // no longer dragging: the knob shows the position
    EXPECT_NEAR(page.voice_position(), 2 * frame_seconds, one_sample);
    EXPECT_LT(page.f().btn, page.bar_x(0.01));
}

TEST(PlayerSeek, ASeekWhilePausedStaysPaused) {
    PlayerPage page;
    ASSERT_TRUE(page.open_playing());
    auto [px, py] = page.play_point();
    page.tap(px, py);
    ASSERT_TRUE(page.voice_paused());
    const std::string label_before = page.elapsed_label();
    const double target = 0.5 * page.length();

    page.down(page.bar_x(0.5), page.bar_y());
    EXPECT_TRUE(page.voice_paused());
    EXPECT_NEAR(page.voice_position(), target, one_sample);
    EXPECT_EQ(page.elapsed_label(), label_before);  // shown from the next frame
    page.up(page.bar_x(0.5), page.bar_y());
    EXPECT_TRUE(page.voice_paused());
    EXPECT_EQ(page.elapsed_label(), songs::time_label(target));
    EXPECT_NEAR(page.f().btn, page.bar_x(0.5), 1e-6);

    page.tap(px, py);
    EXPECT_FALSE(page.voice_paused());
    EXPECT_NEAR(page.voice_position(), target + frame_seconds, 2 * one_sample);
}

TEST(PlayerSeek, LeavingThePagePutsTheStartOffsetBackToZero) {
    PlayerPage page;
    ASSERT_TRUE(page.ok());
    page.open(7, true);  // waiting: a seek moves the start offset
    page.tap(page.bar_x(0.5), page.bar_y());
    ASSERT_GT(page.audio().position(page.song()), 1);
    auto [x, y] = page.centre("object7sol");
    page.tap(x, y);
    EXPECT_EQ(page.scene().count("oPlayer_Minimalist7sol"), 0);
    EXPECT_EQ(page.audio().position(page.song()), 0);
}

// ---------------------------------------------------------------------------------------------
// Touch boxes: every edge belongs to its box. The play and loop boxes come from the origins of
// their images in the manifest.

TEST(PlayerTouchBoxes, IncludeTheirEdges) {
    for (DisplayMetrics display : {short_display, tall_display}) {
        PlayerPage page({}, display);
        ASSERT_TRUE(page.ok());
        page.open(7, true);
        const PlayerFields& f = page.f();
        const media::ImageSet& images = page.scene().images();
        const media::Image& play = images.at(images.find("spr_play"));
        const media::Image& loop = images.at(images.find("spr_loop"));
        const double e = 1e-6;
        struct Probe {
            const char* name;
            double x, y;
            int area0, play, loop;
        };
        const double band = 10.25;
        const Probe probes[] = {
            {"band left top", f.x_bar, f.y_bar - band, 1, 0, 0},
            {"band right bottom", f.x_bar + 180, f.y_bar + band, 1, 0, 0},
            {"left of the band", f.x_bar - e, f.y_bar, 0, 0, 0},
            {"right of the band", f.x_bar + 180 + e, f.y_bar, 0, 0, 0},
            {"above the band", f.x_bar + 90, f.y_bar - band - e, 0, 0, 0},
            {"below the band", f.x_bar + 90, f.y_bar + band + e, 0, 0, 0},
            {"play left top", 435 - play.origin_x, f.y_btn_play - play.origin_y, 0, 1, 0},
            {"play 150 further right", 435 + 150 + play.origin_x, f.y_btn_play + play.origin_y, 0,
             1, 0},
            {"left of play", 435 - play.origin_x - e, f.y_btn_play, 0, 0, 0},
            {"right of play", 435 + 150 + play.origin_x + e, f.y_btn_play, 0, 0, 0},
            {"below play", 500, f.y_btn_play + play.origin_y + e, 0, 0, 0},
            {"loop left top", 45 - loop.origin_x, f.y_btn_loop - loop.origin_y, 0, 0, 1},
            {"loop right bottom", 45 + loop.origin_x, f.y_btn_loop + loop.origin_y, 0, 0, 1},
            {"right of loop", 45 + loop.origin_x + e, f.y_btn_loop, 0, 0, 0},
            {"above loop", 45, f.y_btn_loop - loop.origin_y - e, 0, 0, 0},
        };
        EXPECT_EQ(f.y_btn_loop, f.y_btn_play + 1);
        EXPECT_EQ(f.y_btn_play, display.height_px == 1280 ? 568 : 530);
        for (const Probe& p : probes) {
            page.move(p.x, p.y);
            EXPECT_EQ(page.f().colli_area0, p.area0) << p.name;
            EXPECT_EQ(page.f().colli_btn_play, p.play) << p.name;
            EXPECT_EQ(page.f().colli_btn_loop, p.loop) << p.name;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST(PlayerDraw, BarTimesKnobAndButtonsInOrderThenTheDrawingStateIsReset) {
    struct Layout {
        DisplayMetrics display;
        double y, play_y, loop_y;
    };
    for (Layout layout :
         {Layout{short_display, 533, 568, 569}, Layout{tall_display, 496, 530, 531}}) {
        PlayerPage page({}, layout.display);
        ASSERT_TRUE(page.open_playing());
        seek_by_tap(page, 45.5);
        const PlayerFields& f = page.f();
        const double y = layout.y;
        ASSERT_EQ(f.y_bar, y);
        ASSERT_EQ(f.x_bar, 149);
        DrawList expected = {
            DrawRect{149, y - 0.25, 329, y + 0.25, songs::bar_grey},
            DrawRect{149, y - 0.25, f.btn, y + 0.25, songs::elapsed_orange},
            DrawText{339, y, songs::time_label(f.length), "font0", songs::total_grey,
                     VAlign::middle},
            DrawText{99, y, songs::time_label(f.position), "font0", songs::elapsed_orange,
                     VAlign::middle},
            DrawImage{page.scene().image_index("spr_button"), 0, f.btn, y},
            DrawImage{page.scene().image_index("spr_play"), 1, 435, layout.play_y},
            DrawImage{page.scene().image_index("spr_loop"), 0, 45, layout.loop_y},
        };
        EXPECT_EQ(songs::time_label(f.position), "00:45");
        // The player's commands, from its bar on.
        const DrawList& list = page.scene().draw_list();
        auto first = std::find(list.begin(), list.end(), expected[0]);
        ASSERT_NE(first, list.end());
        ASSERT_GE(list.end() - first, static_cast<long>(expected.size()));
        EXPECT_TRUE(DrawList(first, first + static_cast<long>(expected.size())) == expected);
        EXPECT_EQ(page.scene().color(), black);
        EXPECT_EQ(page.scene().valign(), VAlign::top);
        EXPECT_EQ(page.scene().font(), "");
    }
}

TEST(PlayerTimeLabel, MinutesAndSecondsEachAtLeastTwoDigits) {
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},     {0.99, "00:00"},  {9.5, "00:09"}, {59.999, "00:59"}, {60, "01:00"},
        {65.9, "01:05"},  {185.6, "03:05"}, {599, "09:59"}, {600, "10:00"},    {5999.9, "99:59"},
        {6000, "100:00"}, {-3, "00:00"},    {NAN, "00:00"},
    };
    for (auto [t, label] : cases) EXPECT_EQ(songs::time_label(t), label) << t;
}

// ---------------------------------------------------------------------------------------------
// The simulator's inspect shows the fields of a live player as the user works it.

// Every `inspect` line of the script's run, as field name -> text.
std::vector<std::map<std::string, std::string>> inspections(const std::string& script) {
    std::ostringstream out, err;
    sim::Options options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    options.quiet = true;
    EXPECT_EQ(sim::run_script(script, "inspect.sim", options, out, err), 0) << err.str();
    std::vector<std::map<std::string, std::string>> shots;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        std::map<std::string, std::string> fields;
        // Inside "fields":{...}, the player's own values are all texts: "name":"value".
        std::size_t at = line.find("\"fields\":{");
        for (std::size_t colon;
             at != std::string::npos && (colon = line.find("\":\"", at)) != std::string::npos;) {
            std::size_t key = line.rfind('"', colon - 1);
            std::size_t end = line.find('"', colon + 3);
            fields[line.substr(key + 1, colon - key - 1)] = line.substr(colon + 3, end - colon - 3);
            at = end;
        }
        shots.push_back(std::move(fields));
    }
    return shots;
}

double num(const std::map<std::string, std::string>& shot, const std::string& field) {
    auto it = shot.find(field);
    if (it == shot.end()) {
        ADD_FAILURE() << "no field " << field;
        return NAN;
    }
    return std::stod(it->second);
}

TEST(PlayerInspect, EveryFieldFollowsWhatTheUserDoes) {
    const auto shots = inspections(
        "display 720 1280 320\nstart rm_main\ntap j7sol\nseconds 2\n"
        "move 300 300\nframe\nmove 310 300\nframe\ninspect oPlayer_Minimalist7sol\n"  // 0
        "down 435 568\nframe\ninspect oPlayer_Minimalist7sol\n"                       // 1 play
        "up 435 568\nframe\ninspect oPlayer_Minimalist7sol\n"                         // 2
        "seconds 1\ninspect oPlayer_Minimalist7sol\n"                                 // 3
        "down 45 569\nframe\ninspect oPlayer_Minimalist7sol\n"                        // 4 loop
        "up 45 569\nframe\ninspect oPlayer_Minimalist7sol\n"                          // 5
        "down 239 533\nframe\ninspect oPlayer_Minimalist7sol\n"                       // 6 bar
        "move 259 533\nframe\ninspect oPlayer_Minimalist7sol\n"                       // 7 drag
        "up 259 533\nframe\ninspect oPlayer_Minimalist7sol\n");                       // 8
    ASSERT_EQ(shots.size(), 9u);
    using Shot = std::map<std::string, std::string>;
    auto expect = [](const Shot& shot,
                     std::initializer_list<std::pair<const char*, const char*>> want) {
        for (auto [field, text] : want) {
            auto it = shot.find(field);
            ASSERT_NE(it, shot.end()) << "no field " << field;
            EXPECT_EQ(it->second, text) << field;
        }
    };

    // Two seconds into song 7 (index 6) on a short phone, the pointer moved 10 units.
    const Shot& playing = shots[0];
    std::string songs;
    for (int n = 1; n <= 19; ++n) songs += (n > 1 ? " lagu" : "lagu") + std::to_string(n);
    expect(playing, {{"current", "6"},
                     {"sound", songs.c_str()},
                     {"play", "1"},
                     {"loop", "0"},
                     {"a0", "0"},
                     {"img_play", "1"},
                     {"img_loop", "0"},
                     {"x_bar", "149"},
                     {"y_bar", "533"},
                     {"size_bar_x", "180"},
                     {"size_bar_y", "0.25"},
                     {"x_btn_play", "435"},
                     {"y_btn_play", "568"},
                     {"x_btn_loop", "45"},
                     {"y_btn_loop", "569"},
                     {"mouse_xprevious", "310"},
                     {"mouse_hspeed", "10"},
                     {"colli_area0", "0"},
                     {"colli_btn_play", "0"},
                     {"colli_btn_loop", "0"}});
    EXPECT_EQ(playing.at("snd").rfind("voice ", 0), 0u) << playing.at("snd");
    const double length = num(playing, "length"), at_two = num(playing, "position");
    EXPECT_GT(length, 60);
    EXPECT_NEAR(at_two, 2.05, 0.02);
    EXPECT_NEAR(num(playing, "btn"), 149 + 180 * at_two / length, 1e-9)
        << "the knob where the song is";
    EXPECT_NEAR(num(playing, "p"), at_two / length, 1e-3) << "as of the frame before";
    const std::set<double> images = {num(playing, "spr_button"), num(playing, "spr_play"),
                                     num(playing, "spr_loop")};
    EXPECT_EQ(images.size(), 3u);
    EXPECT_GE(*images.begin(), 0) << "every image found";

    // A press on the play button: the flag turns at once, its image one frame later; the song
    // then stands still, the paused voice kept.
    expect(shots[1],
           {{"play", "0"}, {"img_play", "1"}, {"colli_btn_play", "1"}, {"mouse_hspeed", "125"}});
    expect(shots[2], {{"play", "0"}, {"img_play", "0"}, {"mouse_hspeed", "0"}});
    EXPECT_EQ(shots[3].at("position"), shots[2].at("position")) << "a second paused";
    EXPECT_EQ(shots[3].at("btn"), shots[2].at("btn"));
    EXPECT_EQ(shots[3].at("snd"), playing.at("snd"));

    // The loop button, the same way.
    expect(shots[4],
           {{"loop", "1"}, {"img_loop", "0"}, {"colli_btn_loop", "1"}, {"colli_btn_play", "0"}});
    expect(shots[5], {{"loop", "1"}, {"img_loop", "1"}});

    // A press halfway along the bar jumps the knob there and starts drag mode; dragging 20 units
    // seeks the song to where the knob stood a frame earlier; lifting ends the drag and the knob
    // follows the song again.
    expect(shots[6], {{"btn", "239"}, {"p", "0.5"}, {"a0", "1"}, {"colli_area0", "1"}});
    expect(shots[7], {{"btn", "259"}, {"p", "0.5"}, {"a0", "1"}, {"mouse_hspeed", "20"}});
    EXPECT_NEAR(num(shots[7], "position"), length / 2, 1e-9);
    expect(shots[8], {{"a0", "0"}, {"mouse_hspeed", "0"}});
    EXPECT_NEAR(num(shots[8], "p"), 110.0 / 180, 1e-12);
    EXPECT_NEAR(num(shots[8], "btn"), 239, 1e-9);

    // On a tall phone the bar and the buttons stand higher.
    const auto tall = inspections(
        "display 1080 2400 420\nstart rm_main\ntap j7sol\ninspect oPlayer_Minimalist7sol\n");
    ASSERT_EQ(tall.size(), 1u);
    expect(tall[0],
           {{"y_bar", "496"}, {"y_btn_play", "530"}, {"y_btn_loop", "531"}, {"x_bar", "149"}});
}

// The documented example: song 4 played 10 s, paused 2 s, moved to 60 s, resumed 5 s. Its WAV
// holds sound, silence, sound.
std::vector<float> read_wav_left(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<float> left;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            for (std::size_t i = at + 8; i + 4 <= at + 8 + size && i + 4 <= bytes.size(); i += 4) {
                std::int16_t sample = 0;
                std::memcpy(&sample, bytes.data() + i, 2);
                left.push_back(static_cast<float>(sample) / 32768.0f);
            }
            break;
        }
        at += 8 + size;
    }
    return left;
}

double rms_between(const std::vector<float>& left, double from, double to) {
    double sum = 0;
    std::size_t n = 0;
    for (auto i = static_cast<std::size_t>(from * 48000);
         i < static_cast<std::size_t>(to * 48000) && i < left.size(); ++i, ++n)
        sum += static_cast<double>(left[i]) * left[i];
    return n == 0 ? -1 : std::sqrt(sum / static_cast<double>(n));
}

TEST(PlayerExample, TheScriptGivesSoundSilenceSound) {
    std::ifstream file(std::string(BRISAMO_SOURCE_DIR) + "/docs/examples/player.sim");
    ASSERT_TRUE(file) << "docs/examples/player.sim cannot be read";
    std::stringstream script;
    script << file.rdbuf();
    sim::Options options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    options.quiet = true;
    options.audio_out = std::string(BRISAMO_BINARY_DIR) + "/player_example.wav";
    std::ostringstream out, err;
    ASSERT_EQ(sim::run_script(script.str(), "player.sim", options, out, err), 0) << err.str();
    // After the seek the one voice is paused at 60 s.
    const std::string key = "\"paused\":true,\"position\":";
    const std::string voices = "\"event\":\"voices\"";
    const std::size_t seek_line = out.str().find(voices, out.str().find(voices) + 1);
    const std::size_t at = out.str().find(key, seek_line);
    ASSERT_NE(at, std::string::npos) << out.str();
    EXPECT_NEAR(std::stod(out.str().substr(at + key.size())), 60, 1e-3);

    std::vector<float> left = read_wav_left(options.audio_out.string());
    ASSERT_GT(left.size(), 17u * 48000);
    EXPECT_GT(rms_between(left, 0.1, 10.0), 0.05);
    EXPECT_EQ(rms_between(left, 10.1, 12.1), 0);
    EXPECT_GT(rms_between(left, 12.2, 17.1), 0.05);
}

// ---------------------------------------------------------------------------------------------
// A long random run on the song pages: random pointer input, mostly on and around the player,
// with the invariant after every frame (the fixture checks it).

TEST(PlayerRandom, KeepsTheInvariantThroughThousandsOfFramesOfRandomInput) {
    PlayerPage page;
    ASSERT_TRUE(page.ok());
    std::mt19937_64 dice(7);
    auto between = [&dice](double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(dice() >> 11) * 0x1.0p-53;
    };
    int pages_opened = 0, frames_with_voice = 0;
    for (int frame = 0; frame < 4000; ++frame) {
        if (page.scene().count("object7sol") == 0) {  // on the list: open a random song
            page.open(1 + static_cast<int>(dice() % 19), dice() % 4 == 0);
            ++pages_opened;
            continue;
        }
        FrameInput input;
        for (int n = static_cast<int>(dice() % 3); n > 0; --n) {
            auto type = static_cast<PointerEvent::Type>(dice() % 3);
            // Mostly the player's row; now and then the whole room, the page's buttons too.
            bool anywhere = dice() % 10 == 0;
            double x = anywhere ? between(-40, 580) : between(30, 600);
            double y = anywhere ? between(-40, 680) : between(515, 580);
            if (!anywhere && dice() % 3 == 0) x = dice() % 2 ? 149 : 0;  // the bar's end, x 0
            input.pointer.push_back({type, x, y});
        }
        page.frame(input);
        if (!page.audio().voices().empty()) ++frames_with_voice;
    }
    EXPECT_GT(pages_opened, 1);
    EXPECT_GT(frames_with_voice, 1000);
}

}  // namespace
}  // namespace brisamo::testing
