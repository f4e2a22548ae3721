// The same input gives the same run, byte for byte: a script's trace and mixed audio, and a
// monkey seed's fingerprints of both, are the same when run again. (Comparing one machine's
// run against another's uses the same two: sim::run_script's output and WAV, and
// monkey::Result's digests.)
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/monkey/monkey.hpp"
#include "tools/sim/sim.hpp"

namespace brisamo::testing {
namespace {

struct SimRun {
    int code = -1;
    std::string trace, errors, wav;
};

SimRun run(const std::string& script, const std::string& wav_path) {
    sim::Options options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    options.audio_out = wav_path;
    std::ostringstream out, err;
    SimRun r;
    r.code = sim::run_script(script, "determinism.sim", options, out, err);
    r.trace = out.str();
    r.errors = err.str();
    std::ifstream file(wav_path, std::ios::binary);
    r.wav.assign(std::istreambuf_iterator<char>(file), {});
    return r;
}

std::string file_text(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Every room and screen, a song dragged and walked on, a prayer replayed, the store links,
// sharing, the back key, the ads service's replies, and an interstitial shown on leaving the
// songs room and closed by its close control (at 486, -106 in room units on this display).
constexpr const char* walk = R"(display 720 1280 320
start
ads delay 3
frames 30
tap osolawat
frames 40
tap o_mainsol
tap j3sol
seconds 2
down 200 533
move 260 533
frame
up 260 533
frame
tap next3sol
seconds 1
tap object7sol
ads reply id=9817 type=interstitial_load loaded=1
frames 2
tap object34sol
seconds 6
down 486 -106
frame
up 486 -106
frame
display 1080 2400 420
frames 2
tap odoa
tap ojd4
seconds 2
tap oulangd4
seconds 1
tap object394
tap exitawal
tap exitpromo
tap o_share
tap oedukasi
tap object254
tap o_biru
frames 10
back
list
)";

TEST(Determinism, AScriptRunTwiceGivesTheSameTraceAndAudio) {
    const std::string examples = std::string(BRISAMO_SOURCE_DIR) + "/docs/examples/";
    const std::pair<std::string, std::string> scripts[] = {
        {"walk", walk},
        {"player.sim", file_text(examples + "player.sim")},
        {"prayer.sim", file_text(examples + "prayer.sim")},
    };
    const std::string wav = std::string(BRISAMO_BINARY_DIR) + "/determinism_";
    for (const auto& [name, script] : scripts) {
        SCOPED_TRACE(name);
        ASSERT_GT(script.size(), 100u) << "the script";
        SimRun first = run(script, wav + "1.wav");
        SimRun second = run(script, wav + "2.wav");
        ASSERT_EQ(first.code, 0) << first.errors;
        ASSERT_EQ(second.code, 0) << second.errors;
        EXPECT_GT(std::count(first.trace.begin(), first.trace.end(), '\n'), 50)
            << "a trace of some length";
        EXPECT_TRUE(first.trace == second.trace) << "the traces differ";
        ASSERT_GT(first.wav.size(), 48000u * 4) << "at least a second of audio";
        EXPECT_NE(first.wav.find_first_not_of('\0', 44), std::string::npos) << "all silent";
        EXPECT_TRUE(first.wav == second.wav) << "the mixed audio differs";
    }
}

TEST(Determinism, AMonkeySeedRunTwiceGivesTheSameFingerprints) {
    auto fingerprints = [](std::uint64_t seed) {
        monkey::Options options;
        options.seed = seed;
        options.frames = 6000;
        options.media_dir = BRISAMO_MEDIA_DIR;
        options.digest = true;
        monkey::Result result = monkey::run(options);
        EXPECT_TRUE(result.ok) << result.violation;
        return std::pair{result.trace_digest, result.audio_digest};
    };
    const auto first = fingerprints(21), again = fingerprints(21), other = fingerprints(22);
    EXPECT_EQ(first, again);
    EXPECT_NE(first.first, other.first) << "the trace's fingerprint does not see the run";
    EXPECT_NE(first.second, other.second) << "the audio's fingerprint does not see the run";
}

}  // namespace
}  // namespace brisamo::testing
