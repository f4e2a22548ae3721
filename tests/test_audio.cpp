// The audio engine's operations, positions, looping, voice limit and mixing, on recordings made
// in the test (a sweep, whose every stretch is distinct, so the test can tell which frame of
// the recording is heard) and driven on the virtual clock: pump() then render(800) per frame.
#include "engine/clock.hpp"
#include "tests/test_audio_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace brisamo::audio::testing {
namespace {

// Plays encoded sweeps and tones through an engine one 1/60 s frame at a time, then checks the
// samples, the reported state and the traced events against values worked out in sample frames at
// 48000 per second. Tests build a Rig, add a recording, start voices and step it. The tables of
// queries and operations share prepare(), which puts a Scene into a known state before one action.
// Because a sweep sounds different at each moment, sweep_error() and heard_frame() can turn output
// back into a position and compare it with the one the engine reports.
constexpr double song_seconds = 2.0;

// A sweep of amplitude 0.5 has an RMS near 0.35, so 0.1 leaves ample room. Output that is faint
// but not zero is neither heard nor silent, which lets the tests catch leftovers.
bool heard(const std::vector<float>& out) {
    return rms(out) > 0.1;
}
// Exact zero is demanded, not merely a low level. An empty buffer counts as silent.
bool silent(const std::vector<float>& out) {
    return std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; });
}

// The largest difference between the left channel and the sweep of a sound of `frames`
// frames heard from frame `from` on, wrapping at the end of the sound.
double sweep_error(const std::vector<float>& out, double seconds, std::int64_t from) {
    // Rounded the same way as in sweep(), so the comparison wraps at the frame where the recording
    // really ends.
    const auto frames = std::llround(seconds * rate);
    double worst = 0;
    for (std::size_t n = 0; n < out.size() / 2; ++n)
        worst = std::max(
            worst, std::abs(out[2 * n] -
                            sweep_at(seconds, (from + static_cast<std::int64_t>(n)) % frames)));
    // Returns the worst sample and not an average, so a single click or misplaced stretch fails
    // the test. Callers allow 0.05 because Vorbis coding is lossy.
    return worst;
}

// --- The operation table: each operation on each kind of target. -----------------------------

enum class Target {
    playing_voice,
    paused_voice,
    stopped_voice,
    sound_with_voice,
    sound_with_paused_voice,
    idle_sound
};

// The handles belong to this rig's engine and mean nothing in another. For an idle sound `voice`
// keeps its default value, which the engine answers with position 0.
struct Scene {
    Rig rig;
    Handle sound, voice, target;
};

// Builds the target after six frames of a looped voice (position 0.1 s).
void prepare(Scene& s, Target t) {
    s.sound = s.rig.add("song", ogg(sweep(song_seconds)));
    // A failed ASSERT returns from prepare() only, which is why the function must return void. The
    // calling test goes on with a default target.
    ASSERT_EQ(s.sound.kind, Handle::Kind::sound);
    if (t != Target::idle_sound) {
        s.voice = s.rig.engine.start(s.sound, 0, true);
        s.rig.steps(6);
    }
    // Pausing goes through the voice even when the sound is the target, and comes after the six
    // steps, so the position stays at 6 * 800 / 48000 = 0.1 s.
    if (t == Target::paused_voice || t == Target::sound_with_paused_voice)
        s.rig.engine.pause(s.voice);
    if (t == Target::stopped_voice) s.rig.engine.stop(s.voice);
    // Scenes with a voice come in pairs that differ only in the handle used: the same playing
    // voice is addressed once directly and once through its sound.
    const bool on_voice =
        t == Target::playing_voice || t == Target::paused_voice || t == Target::stopped_voice;
    s.target = on_voice ? s.voice : s.sound;
}

// A paused voice still counts as playing, so both flags can be true. For a sound, `position` is
// the offset where its next voice will start, not where a current voice is.
struct QueryCase {
    Target target;
    bool playing, paused;
    double position, length;
};

// The target prints as its place in the enum: 0 is playing_voice, 5 is idle_sound.
void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << "target " << static_cast<int>(c.target);
}

class AudioQueries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(AudioQueries, ReportTheTarget) {
    const QueryCase& c = GetParam();
    Scene s;
    prepare(s, c.target);
    // The const reference admits only const members, so this test also requires the four queries
    // to be callable without changing the engine.
    const Engine& e = s.rig.engine;
    EXPECT_EQ(e.is_playing(s.target), c.playing);
    EXPECT_EQ(e.is_paused(s.target), c.paused);
    EXPECT_DOUBLE_EQ(e.position(s.target), c.position);
    EXPECT_DOUBLE_EQ(e.length(s.target), c.length);
}

// The stopped voice reports length 0 because its handle no longer names anything, while the idle
// sound still knows its 2 s. The two sound rows read position 0 although their voice stands at
// 0.1.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioQueries,
    ::testing::Values(QueryCase{Target::playing_voice, true, false, 0.1, song_seconds},
                      QueryCase{Target::paused_voice, true, true, 0.1, song_seconds},
                      QueryCase{Target::stopped_voice, false, false, 0, 0},
                      QueryCase{Target::sound_with_voice, true, false, 0, song_seconds},
                      QueryCase{Target::sound_with_paused_voice, true, true, 0, song_seconds},
                      QueryCase{Target::idle_sound, false, false, 0, song_seconds}));

enum class Op { pause, resume, stop, seek };

struct OpCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits only.
    const char* name;
    Target target;
    Op op;
    // After the operation and one more frame:
    bool playing, paused, heard;
    double target_position;  // position of the target
    double voice_position;   // position of the voice (0 when there is none)
};

void PrintTo(const OpCase& c, std::ostream* os) {
    *os << c.name;
}

class AudioOperations : public ::testing::TestWithParam<OpCase> {};

// Applies one operation to a prepared target and runs one frame, so that the mixer has acted on it
// before anything is checked.
TEST_P(AudioOperations, ActAsTheTableSays) {
    const OpCase& c = GetParam();
    Scene s;
    prepare(s, c.target);
    Engine& e = s.rig.engine;
    switch (c.op) {
        case Op::pause:
            e.pause(s.target);
            break;
        case Op::resume:
            e.resume(s.target);
            break;
        case Op::stop:
            e.stop(s.target);
            break;
        case Op::seek:
            // On a voice this moves the playback; on a sound it sets the start offset for later
            // voices and leaves those already playing where they are.
            e.set_position(s.target, 1.0);
            break;
    }
    // The reference points into the rig's own buffer, which the next step() overwrites. The checks
    // below must therefore come before another step.
    const std::vector<float>& out = s.rig.step();
    EXPECT_EQ(e.is_playing(s.target), c.playing);
    EXPECT_EQ(e.is_paused(s.target), c.paused);
    EXPECT_EQ(heard(out), c.heard);
    if (!c.heard) {
        EXPECT_TRUE(silent(out));
    }
    EXPECT_DOUBLE_EQ(e.position(s.target), c.target_position);
    // For voice targets this reads the same handle again. For sound targets it shows what happened
    // to the voice beneath, and with an idle sound the default handle reads 0.
    EXPECT_DOUBLE_EQ(e.position(s.voice), c.voice_position);
    EXPECT_EQ(e.underruns(), 0u);
}

// What one step adds to a playing voice: resuming at 0.1 gives 0.1 + f, or 5600 frames, and
// seeking to 1 gives 1 + f.
constexpr double f = frame_seconds;
// Stopped voices accept each operation and stay stopped at 0. SeekSoundLeavesItsVoice shows the
// two positions apart: the sound reads 1 while its voice simply moves on to 0.1 + f.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioOperations,
    ::testing::Values(
        OpCase{"PausePlaying", Target::playing_voice, Op::pause, true, true, false, 0.1, 0.1},
        OpCase{"ResumePlaying", Target::playing_voice, Op::resume, true, false, true, 0.1 + f,
               0.1 + f},
        OpCase{"StopPlaying", Target::playing_voice, Op::stop, false, false, false, 0, 0},
        OpCase{"SeekPlaying", Target::playing_voice, Op::seek, true, false, true, 1 + f, 1 + f},
        OpCase{"PausePaused", Target::paused_voice, Op::pause, true, true, false, 0.1, 0.1},
        OpCase{"ResumePaused", Target::paused_voice, Op::resume, true, false, true, 0.1 + f,
               0.1 + f},
        OpCase{"StopPaused", Target::paused_voice, Op::stop, false, false, false, 0, 0},
        OpCase{"SeekPaused", Target::paused_voice, Op::seek, true, true, false, 1, 1},
        OpCase{"PauseStopped", Target::stopped_voice, Op::pause, false, false, false, 0, 0},
        OpCase{"ResumeStopped", Target::stopped_voice, Op::resume, false, false, false, 0, 0},
        OpCase{"StopStopped", Target::stopped_voice, Op::stop, false, false, false, 0, 0},
        OpCase{"SeekStopped", Target::stopped_voice, Op::seek, false, false, false, 0, 0},
        OpCase{"PauseSound", Target::sound_with_voice, Op::pause, true, true, false, 0, 0.1},
        OpCase{"ResumeSound", Target::sound_with_paused_voice, Op::resume, true, false, true, 0,
               0.1 + f},
        OpCase{"StopSound", Target::sound_with_voice, Op::stop, false, false, false, 0, 0},
        OpCase{"SeekSoundLeavesItsVoice", Target::sound_with_voice, Op::seek, true, false, true, 1,
               0.1 + f},
        OpCase{"PauseIdleSound", Target::idle_sound, Op::pause, false, false, false, 0, 0},
        OpCase{"StopIdleSound", Target::idle_sound, Op::stop, false, false, false, 0, 0},
        OpCase{"SeekIdleSound", Target::idle_sound, Op::seek, false, false, false, 1, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Positions, seeking, looping. -------------------------------------------------------------

TEST(AudioPositions, CountFramesConsumedAndWrapInFrameSpace) {
    // 1.01 s is 48480 frames: no whole number of app frames, so every wrap lands mid-frame.
    const double seconds = 1.01;
    // Written out instead of computed, so the expected values don't depend on rounding 1.01 *
    // rate.
    const std::int64_t frames = 48480;
    Rig rig;
    Handle v = rig.engine.start(rig.add("loop", ogg(sweep(seconds))), 0, true);
    // 200 frames consume 160000 samples and so pass the end three times. The first wrap is in
    // frame 61: it begins at 48000, plays the last 480 samples and then 320 from the start,
    // leaving the position at 48800 % 48480 = 320.
    for (int n = 1; n <= 200; ++n) {
        const std::int64_t from = (static_cast<std::int64_t>(n - 1) * frame_frames) % frames;
        const std::vector<float>& out = rig.step();
        ASSERT_LT(sweep_error(out, seconds, from), 0.05) << "frame " << n;
        const double expected =
            static_cast<double>((static_cast<std::int64_t>(n) * frame_frames) % frames) / rate;
        ASSERT_DOUBLE_EQ(rig.engine.position(v), expected) << "frame " << n;
        // Strictly less: a looped voice that reaches the end must read as the start, never as the
        // full length.
        ASSERT_LT(rig.engine.position(v), seconds);
    }
    EXPECT_EQ(rig.engine.underruns(), 0u);
}

TEST(AudioPositions, VoiceNotLoopedEndsAtItsLastSample) {
    // 0.51 s = 24480 frames: 30 whole app frames and 480 frames of the 31st.
    Rig rig;
    Handle v = rig.engine.start(rig.add("once", ogg(sweep(0.51))), 10, false);
    // 30 * 800 = 24000 samples, or 0.5 s, so the voice is still alive with 480 left.
    rig.steps(30);
    EXPECT_TRUE(rig.engine.is_playing(v));
    EXPECT_DOUBLE_EQ(rig.engine.position(v), 0.5);
    const std::vector<float>& out = rig.step();
    EXPECT_FALSE(rig.engine.is_playing(v));
    // Three samples near the end are added up because a sine may be close to zero at any one of
    // them. Together they show that the tail was not cut off early.
    EXPECT_GT(std::abs(out[2 * 470]) + std::abs(out[2 * 475]) + std::abs(out[2 * 479]), 0.0f);
    // From sample frame 480 on, nothing may follow. The index is doubled because left and right
    // alternate in the buffer.
    EXPECT_TRUE(std::all_of(out.begin() + 2 * 480, out.end(), [](float x) { return x == 0.0f; }));
    EXPECT_EQ(rig.count("voice_end"), 0);  // reported from the main thread, at the next pump
    // This step's pump() delivers the end that the previous render() reached.
    rig.step();
    ASSERT_EQ(rig.count("voice_end"), 1);
    EXPECT_EQ(rig.events.back().detail, "end");
    // The event carries the time at which the voice ended, 24480 / 48000 s.
    EXPECT_DOUBLE_EQ(rig.events.back().value, 0.51);
}

TEST(AudioPositions, SeekIsHeardFromItsTargetAndReadBackExactly) {
    Rig rig;
    Handle v = rig.engine.start(rig.add("song", ogg(sweep(song_seconds))), 0, true);
    rig.steps(3);
    // The list jumps backward as well as forward and includes times between samples: 0.000123 s is
    // 5.9 frames and must play from frame 6. Even 1.9 s leaves room for a whole app frame before
    // the end, so nothing wraps.
    for (double t : {1.234567, 0.25, 1.9, 0.000123}) {
        rig.engine.set_position(v, t);
        // Compared exactly: until the next render the engine gives back the requested time itself,
        // not the time of the nearest sample. After the step the position counts from the rounded
        // frame.
        EXPECT_EQ(rig.engine.position(v), t);  // before the mixer has run again
        const std::vector<float>& out = rig.step();
        const std::int64_t target = std::llround(t * rate);
        EXPECT_LT(sweep_error(out, song_seconds, target), 0.05) << t;  // nothing from before
        // Needed besides the error limit above. At the sweep's low start, neighbouring samples
        // differ by at most about 0.02, so being one frame off would still pass the 0.05 limit;
        // the best match over 400 frames either side would not.
        EXPECT_EQ(heard_frame(out, song_seconds, target), target) << t;
        EXPECT_DOUBLE_EQ(rig.engine.position(v), static_cast<double>(target + frame_frames) / rate);
    }
    EXPECT_EQ(rig.engine.underruns(), 0u);
}

TEST(AudioPositions, LatestOfSeveralSeeksWins) {
    Rig rig;
    Handle v = rig.engine.start(rig.add("song", ogg(sweep(song_seconds))), 0, true);
    rig.step();
    for (double t : {0.3, 1.7, 0.9, 1.1}) rig.engine.set_position(v, t);  // a drag within a frame
    const std::vector<float>& out = rig.step();
    // 52800 is 1.1 s, the last of the four targets. Sound from an earlier one would be a different
    // stretch of the sweep.
    EXPECT_LT(sweep_error(out, song_seconds, 52800), 0.05);
    EXPECT_DOUBLE_EQ(rig.engine.position(v), 1.1 + frame_seconds);
}

TEST(AudioPositions, SeekWhilePausedMovesAndStaysPaused) {
    Rig rig;
    Handle v = rig.engine.start(rig.add("song", ogg(sweep(song_seconds))), 0, true);
    rig.steps(2);
    rig.engine.pause(v);
    rig.engine.set_position(v, 0.8);
    // Several frames, so that a mixer which consumed audio while paused would show up as a
    // drifting position.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(silent(rig.step()));
        EXPECT_TRUE(rig.engine.is_paused(v));
        EXPECT_EQ(rig.engine.position(v), 0.8);
    }
    rig.engine.resume(v);
    const std::vector<float>& out = rig.step();
    // 0.8 s is frame 38400. Playback resumes at the new place, not at the 1600 frames where the
    // pause began.
    EXPECT_EQ(heard_frame(out, song_seconds, 38400), 38400);
    EXPECT_LT(sweep_error(out, song_seconds, 38400), 0.05);
}

// Targets outside the sound are clamped into [0, length): at or past the end means the last
// sample frame, so a looped voice wraps after one frame and any other voice ends there.
struct ClampCase {
    double target;
    double read_back;  // position right after set_position
    bool looped;
    bool playing_after;     // after one more app frame
    double position_after;  // voice's position after that frame
};

void PrintTo(const ClampCase& c, std::ostream* os) {
    *os << "target " << c.target << (c.looped ? " looped" : "");
}

class AudioClamp : public ::testing::TestWithParam<ClampCase> {};

// The last sample frame of the song, 95999 / 48000 s, just short of 2.
constexpr double last_frame = (song_seconds * rate - 1) / rate;

// Checks one target twice, first as a seek on a running voice and then as a start offset on the
// sound, since both must be limited in the same way.
TEST_P(AudioClamp, VoiceAndStartOffset) {
    const ClampCase& c = GetParam();
    Rig rig;
    Handle s = rig.add("song", ogg(sweep(song_seconds)));
    Handle v = rig.engine.start(s, 0, c.looped);
    rig.step();
    rig.engine.set_position(v, c.target);
    EXPECT_DOUBLE_EQ(rig.engine.position(v), c.read_back);
    rig.step();
    EXPECT_EQ(rig.engine.is_playing(v), c.playing_after);
    EXPECT_DOUBLE_EQ(rig.engine.position(v), c.position_after);

    // The same targets as a start offset.
    rig.engine.set_position(s, c.target);
    EXPECT_DOUBLE_EQ(rig.engine.position(s), c.read_back);
    // Read before any step, so the value is the offset the voice was given and not yet anything
    // played.
    Handle w = rig.engine.start(s, 0, true);
    EXPECT_DOUBLE_EQ(rig.engine.position(w), c.read_back);
    EXPECT_EQ(rig.engine.underruns(), 0u);
}

// From the last frame a looped voice plays one sample and then 799 from the start, hence 799 /
// rate. Without looping it ends, and its handle reads 0. NaN counts as 0. The value 1e300 is far
// too large for a 64-bit frame number, so it must be limited before any conversion.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioClamp,
    ::testing::Values(ClampCase{-1, 0, true, true, frame_seconds},
                      ClampCase{std::nan(""), 0, true, true, frame_seconds},
                      ClampCase{song_seconds, last_frame, true, true, 799.0 / rate},
                      ClampCase{song_seconds + 5, last_frame, true, true, 799.0 / rate},
                      ClampCase{song_seconds, last_frame, false, false, 0},
                      ClampCase{1e300, last_frame, false, false, 0}));

TEST(AudioPositions, StartOffsetIsWhereEveryNextVoiceBegins) {
    Rig rig;
    Handle s = rig.add("song", ogg(sweep(song_seconds)));
    rig.engine.set_position(s, 0.75);
    // The second round shows that starting a voice doesn't use up the offset.
    for (int round = 0; round < 2; ++round) {
        Handle v = rig.engine.start(s, 0, true);
        EXPECT_DOUBLE_EQ(rig.engine.position(v), 0.75);
        const std::vector<float>& out = rig.step();
        EXPECT_EQ(heard_frame(out, song_seconds, 36000), 36000);
        // Without this the second round would hear two voices mixed, and heard_frame() could not
        // match a single place in the sweep.
        rig.engine.stop(v);
    }
    EXPECT_DOUBLE_EQ(rig.engine.position(s), 0.75);
}

TEST(AudioPositions, FirstGranuleNotZeroStillCountsFromZero) {
    // Streams cut from a longer one start with a large granule position; shift every page's.
    const double seconds = 8;
    // Added to the positions in the file only; the expected length and seek targets stay
    // unshifted.
    const std::int64_t shift = 123456;
    std::vector<unsigned char> bytes = ogg(sweep(seconds));
    std::vector<std::int64_t> page_ends;
    for (const Page& p : pages_of(bytes))
        if (std::int64_t g = granule_of(bytes, p); g > 0) {
            // Keeps the position before shifting, since this is the time scale the engine must
            // report and accept.
            page_ends.push_back(g);
            // Also renews the page's checksum, without which the Ogg layer would reject the
            // changed page.
            set_granule(bytes, p, g + shift);
        }
    Rig rig;
    Handle s = rig.add("cut", bytes);
    ASSERT_EQ(s.kind, Handle::Kind::sound);
    // The last page now ends 123456 later, so a length taken from that number alone would come out
    // more than 2.5 s too long.
    EXPECT_DOUBLE_EQ(rig.engine.length(s), seconds);
    Handle v = rig.engine.start(s, 0, false);
    EXPECT_EQ(heard_frame(rig.step(), seconds, 0), 0);
    EXPECT_DOUBLE_EQ(rig.engine.position(v), frame_seconds);
    // Seeks just before each page's end (where the decoding library itself lands too early in
    // such streams) and just after.
    for (std::int64_t end : page_ends)
        for (std::int64_t target : {end - 1000, end - 237, end + 50}) {
            // Leaves out targets without a whole app frame on both sides of the rule: none before
            // the start, and none running past the end. For a page ending at 384000, end - 1000 is
            // tried, but end - 237 is not, as 383763 + 800 passes the end.
            if (target < 0 || target + frame_frames > seconds * rate) continue;
            rig.engine.set_position(v, static_cast<double>(target) / rate);
            ASSERT_EQ(heard_frame(rig.step(), seconds, target), target);
        }
}

// --- Voices: limit, priorities, stale handles, stop all. -------------------------------------

struct LimitCase {
    const char* name;
    std::vector<int> priorities;  // of the voices filling a pool of four, oldest first
    int priority;                 // of the new start
    int replaced;                 // slot taken, -1 for none
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class AudioVoiceLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(AudioVoiceLimit, FullPoolReplacesLowestPriorityNotAboveTheNewOne) {
    const LimitCase& c = GetParam();
    Rig rig(4);
    Handle s = rig.add("song", ogg(sweep(0.5)));
    std::vector<Handle> old;
    // Started in list order, so voice i sits in slot i and `replaced` can serve both as list index
    // and as slot number.
    for (int p : c.priorities) old.push_back(rig.engine.start(s, p, true));
    rig.step();
    Handle fresh = rig.engine.start(s, c.priority, true);
    // A refused start must give a handle that isn't playing, so no separate error has to be
    // checked.
    EXPECT_EQ(rig.engine.is_playing(fresh), c.replaced >= 0);
    for (std::size_t i = 0; i < old.size(); ++i)
        EXPECT_EQ(rig.engine.is_playing(old[i]), static_cast<int>(i) != c.replaced) << i;
    // Four either way: a replacement takes over a slot and a refusal changes nothing.
    EXPECT_EQ(rig.engine.voices().size(), 4u);
    if (c.replaced >= 0) {
        EXPECT_EQ(fresh.index, static_cast<std::uint32_t>(c.replaced));
        // The new voice's start must be the last thing traced, after whatever is reported about
        // the one it replaced.
        EXPECT_EQ(rig.events.back().what, "voice_start");
    }
}

// With {5, 3, 3, 7} and a new 4, the lowest priority is 3, held by slots 1 and 2, and the older,
// slot 1, gives way. In {9, 2, 8, 1} a new 1 takes slot 3, because an equal priority may be
// replaced; a new 0 among tens finds nothing to replace.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioVoiceLimit,
    ::testing::Values(LimitCase{"OldestOfTheLowest", {5, 3, 3, 7}, 4, 1},
                      LimitCase{"EqualPriorityGivesWay", {10, 10, 10, 10}, 10, 0},
                      LimitCase{"LowerNewStartGetsNothing", {10, 10, 10, 10}, 0, -1},
                      LimitCase{"NarrationOverSongs", {0, 10, 0, 10}, 10, 0},
                      LimitCase{"HigherOnesStay", {9, 2, 8, 1}, 1, 3}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AudioVoices, StaleHandleActsOnNothingAfterItsSlotIsReused) {
    Rig rig(1);
    Handle s = rig.add("song", ogg(sweep(song_seconds)));
    Handle old = rig.engine.start(s, 0, true);
    rig.step();
    rig.engine.stop(old);
    Handle now = rig.engine.start(s, 0, true);
    // The rest proves something only if the slot really was reused, which the pool of one voice
    // forces.
    ASSERT_EQ(now.index, old.index);
    rig.step();
    rig.engine.pause(old);
    rig.engine.set_position(old, 1.5);
    rig.engine.stop(old);
    EXPECT_FALSE(rig.engine.is_playing(old));
    EXPECT_DOUBLE_EQ(rig.engine.position(old), 0);
    EXPECT_TRUE(rig.engine.is_playing(now));
    EXPECT_FALSE(rig.engine.is_paused(now));
    // One frame since its start: neither the pause, the seek to 1.5 nor the stop sent through the
    // old handle reached the new voice.
    EXPECT_DOUBLE_EQ(rig.engine.position(now), frame_seconds);

    // Handles that never named anything.
    for (Handle h : {Handle{}, Handle{Handle::Kind::sound, 7, 0},
                     Handle{Handle::Kind::voice, 99, 1}, Handle{Handle::Kind::voice, 0, 0}}) {
        // The last of these handles names slot 0, which is in use here, so it must be told apart
        // from the live voice by its third field alone.
        EXPECT_FALSE(rig.engine.is_playing(h));
        EXPECT_EQ(rig.engine.start(h, 0, true).kind, Handle::Kind::none);
        rig.engine.stop(h);
        rig.engine.set_position(h, 1);
        EXPECT_DOUBLE_EQ(rig.engine.position(h), 0);
    }
    EXPECT_TRUE(rig.engine.is_playing(now));
}

TEST(AudioVoices, StopAllEndsPlayingAndPausedVoicesOfEverySound) {
    Rig rig;
    Handle a = rig.add("a", ogg(sweep(song_seconds)));
    Handle b = rig.add("b", ogg(tone(1, 440, 0.3)));
    Handle v1 = rig.engine.start(a, 0, true);
    // The handle is dropped on purpose: stop_all() must find voices that nobody holds a handle to.
    rig.engine.start(a, 10, false);
    Handle v3 = rig.engine.play_once(b);
    rig.step();
    rig.engine.pause(v1);
    rig.engine.stop_all();
    EXPECT_TRUE(rig.engine.voices().empty());
    EXPECT_FALSE(rig.engine.is_playing(a));
    EXPECT_FALSE(rig.engine.is_playing(v3));
    EXPECT_TRUE(silent(rig.step()));
    // One end for each of the three voices, the paused one included.
    EXPECT_EQ(rig.count("voice_end"), 3);
}

// --- Mixing. -----------------------------------------------------------------------------------

TEST(AudioMixing, MonoGoesToBothChannelsStereoStaysApart) {
    Rig rig;
    std::vector<float> stereo = tone(0.5, 440, 0.4, 2);
    for (std::size_t n = 0; n < stereo.size() / 2; ++n) stereo[2 * n + 1] = 0;  // right silent
    rig.engine.start(rig.add("mono", ogg(tone(0.5, 440, 0.4))), 0, true);
    const std::vector<float> mono_out = rig.step();
    for (std::size_t n = 0; n < mono_out.size() / 2; ++n)
        ASSERT_EQ(mono_out[2 * n], mono_out[2 * n + 1]);
    // The mono voice must go first, or its tone would sound in the right channel too.
    rig.engine.stop_all();
    rig.engine.start(rig.add("stereo", ogg(stereo, 2)), 0, true);
    const std::vector<float>& out = rig.step();
    double left = 0, right = 0;
    for (std::size_t n = 0; n < out.size() / 2; ++n) {
        left += out[2 * n] * out[2 * n];
        right += out[2 * n + 1] * out[2 * n + 1];
    }
    // Compares energies, so the factor of 100 means ten times the amplitude. The right channel
    // isn't required to be zero, as lossy coding may leave a trace there.
    EXPECT_GT(left, 100 * right);
}

TEST(AudioMixing, VoicesAddAndLoudSumsAreClampedNotWrapped) {
    Rig rig;
    Handle quiet = rig.add("quiet", ogg(tone(0.5, 500, 0.2)));
    rig.engine.start(quiet, 0, true);
    // Copied, not held by reference, because the next step() reuses the buffer and `one` is still
    // needed for the comparison.
    const std::vector<float> one = rig.step();
    rig.engine.stop_all();
    // Both voices start afresh at frame 0, so their samples line up with those in `one`. The sum
    // peaks near 0.4, well below the clamp, and must be exactly double up to float rounding.
    rig.engine.start(quiet, 0, true);
    rig.engine.start(quiet, 0, true);
    const std::vector<float> two = rig.step();
    for (std::size_t k = 0; k < one.size(); ++k) ASSERT_NEAR(two[k], 2 * one[k], 1e-6);

    rig.engine.stop_all();
    Handle loud = rig.add("loud", ogg(tone(0.5, 500, 0.9)));
    for (int i = 0; i < 4; ++i) rig.engine.start(loud, 0, true);
    // Four aligned tones of 0.9 would peak at 3.6. Even at its steepest that sum changes by only
    // about 0.24 between neighbouring frames, so the limit of 0.5 below passes a clamped curve but
    // fails one that jumps between +1 and -1.
    const std::vector<float>& out = rig.step();
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 1.0f);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -1.0f);
    // Where the tone rises through full scale the output stays at the top, never flips.
    for (std::size_t n = 1; n < out.size() / 2; ++n)
        ASSERT_LT(std::abs(out[2 * n] - out[2 * n - 2]), 0.5f) << n;
}

TEST(AudioMixing, UnderrunIsCountedWhenRenderFindsNoDecodedAudio) {
    Rig rig;
    Handle v = rig.engine.start(rig.add("song", ogg(sweep(song_seconds))), 0, true);
    std::vector<float> out(2 * frame_frames);
    // Calls render() directly, because step() would pump first and have audio ready.
    rig.engine.render(out.data(), frame_frames);  // no pump since the start
    EXPECT_EQ(rig.engine.underruns(), 1u);
    EXPECT_TRUE(silent(out));
    EXPECT_DOUBLE_EQ(rig.engine.position(v), 0);  // nothing consumed, nothing counted as played
    // Each of these steps pumps before rendering, so the count must stay where it was.
    rig.steps(10);
    EXPECT_EQ(rig.engine.underruns(), 1u);
}

// --- The trace. -------------------------------------------------------------------------------

TEST(AudioTrace, ReportsEveryOperationAndEveryVoiceStartAndEnd) {
    Rig rig;
    Handle s = rig.add("song", ogg(sweep(0.2)));
    Handle v = rig.engine.start(s, 0, false);
    rig.engine.pause(v);
    rig.engine.pause(v);  // already paused: nothing to do, nothing traced
    rig.engine.pause(s);  // every voice of it paused already: the same
    rig.engine.set_position(v, 0.1);
    rig.engine.resume(v);
    rig.steps(7);  // 0.1 s left: six frames' worth, its end reported at the seventh
    // The voice has already ended, yet the operation is still traced, with voice -1 because it was
    // addressed to a sound.
    rig.engine.stop(s);
    rig.engine.stop_all();
    std::vector<std::string> seen;
    // Joins the fields with spaces. An empty detail leaves a space at the end, and stop_all, which
    // has no sound, shows two in a row; the expected strings depend on both.
    for (const Event& e : rig.events)
        seen.push_back(e.what + " " + e.sound + " " + std::to_string(e.voice) + " " + e.detail);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"start song 0 ", "voice_start song 0 ", "pause song 0 ",
                                        "set_position song 0 ", "resume song 0 ",
                                        "voice_end song 0 end", "stop song -1 ", "stop_all  -1 "}));
    // Event 3 is the set_position, after start, voice_start and the one traced pause. Its value is
    // the requested time.
    EXPECT_DOUBLE_EQ(rig.events[3].value, 0.1);
}

}  // namespace
}  // namespace brisamo::audio::testing
