// The simulator end to end: a script runs the real app and prints the documented trace; bad
// scripts end with one line naming the script line, never with a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/sim/sim.hpp"

namespace brisamo::testing {
namespace {

// Runs whole scripts through the simulator in memory and checks its exit code, trace and error
// text. The run helper turns a script into a SimRun, and lines_with then picks out the trace lines
// that a check is about. Scripts that work must end with code 0 and refused ones with code 2 and
// an exact message. The last two tests call the simulator directly, because they need a media
// folder other than the real one.
struct SimRun {
    int code;
    std::string out, err;
};

// The fixed name test.sim is what error lines start with, so expected messages read
// `test.sim:LINE: ...`. An empty audio_out stands for a run without audio output.
SimRun run(std::string_view script, bool quiet = false, std::filesystem::path audio_out = {}) {
    sim::Options options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    options.quiet = quiet;
    options.audio_out = std::move(audio_out);
    std::ostringstream out, err;
    int code = sim::run_script(script, "test.sim", options, out, err);
    return {code, out.str(), err.str()};
}

// Matches come back in trace order and without their newline, so a whole line can be compared
// exactly. No match gives an empty vector, so callers assert the size before they index.
std::vector<std::string> lines_with(const std::string& text, std::string_view needle) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos) found.push_back(line);
    return found;
}

TEST(Simulator, ScriptFromTheDocsRunsAndTraces) {
    SimRun r = run(R"(# From the home screen to the exit room and back home.
display 720 1280 320
frames 1
tap exitpromo
list
tap o_biru
inspect odoa
)");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto starts = lines_with(r.out, "\"event\":\"room_start\"");
    // `frames 1` ends on frame 1, the first tap changes room in frame 2 and the second in frame 4,
    // so two frames pass from one tap to the next. The last room is still open when the script
    // ends, hence three starts but two ends.
    ASSERT_EQ(starts.size(), 3u) << r.out;
    EXPECT_EQ(starts[0], R"({"frame":0,"event":"room_start","room":"rm_awal"})");
    EXPECT_EQ(starts[1], R"({"frame":2,"event":"room_start","room":"rm_awal1"})");
    EXPECT_EQ(starts[2], R"({"frame":4,"event":"room_start","room":"rm_awal"})");
    EXPECT_EQ(lines_with(r.out, "\"event\":\"room_end\"").size(), 2u);
    // The home room starts twice in this script, so the id in the needle is what narrows the match
    // to one creation. The frame number is left out of the needle.
    EXPECT_EQ(
        lines_with(r.out,
                   R"("event":"create","kind":"exitpromo","id":4,"x":217,"y":545,"depth":-10})")
            .size(),
        1u);
    auto list = lines_with(r.out, "\"event\":\"list\"");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].find(R"("room":"rm_awal1")"), std::string::npos);
    EXPECT_NE(list[0].find(R"("kind":"o_biru")"), std::string::npos);
    auto inspect = lines_with(r.out, "\"event\":\"inspect\"");
    ASSERT_EQ(inspect.size(), 1u);
    // The needle stops after the y value, so whatever follows in the line does not matter.
    EXPECT_NE(inspect[0].find(R"("fields":{"x":15,"y":18)"), std::string::npos) << inspect[0];
}

TEST(Simulator, QuietPrintsOnlyWhatIsAskedFor) {
    SimRun r = run("frames 2\nlist\n", true);
    ASSERT_EQ(r.code, 0) << r.err;
    // Every JSON trace line holds a brace, so a single match shows that room starts and creations
    // were left out as well.
    auto lines = lines_with(r.out, "{");
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the start of the line, which makes this a prefix
    // test.
    EXPECT_EQ(lines[0].rfind(R"({"frame":2,"event":"list")", 0), 0u);
}

TEST(Simulator, BadScriptsEndWithOneLineNamingTheLine) {
    struct Case {
        std::string script, error;
        bool audio_out = false;  // run with --audio-out
    };
    // Both rows that expect this go just past the limit: 22370 seconds at 60 frames a second are
    // 1342200 frames, and 1 + 1342177 frames are 1342178, one too many.
    const std::string too_long =
        "test.sim:2: the run's audio would be more than the 4 GiB a WAV file holds "
        "(1342177 frames at most); run it shorter or without --audio-out\n";
    // Neighbouring rows keep apart errors that look alike: `x` is no number while -3 and 1.5 are
    // numbers outside the rule, and an unknown kind differs from a known kind with no live
    // element.
    const Case cases[] = {
        {"frames 1\nfly away\n", "test.sim:2: unknown command `fly`\n"},
        {"frames x\n", "test.sim:1: frame count must be a number, not `x`\n"},
        {"frames -3\n", "test.sim:1: frame count must be a whole number from 0 to 1000000000\n"},
        {"frames 1.5\n", "test.sim:1: frame count must be a whole number from 0 to 1000000000\n"},
        {"tap nothing_like_it\n", "test.sim:1: no element kind `nothing_like_it`\n"},
        {"tap exitawal\n", "test.sim:1: no live element of kind `exitawal` to tap\n"},
        {"inspect ghost\n", "test.sim:1: no element kind `ghost`\n"},
        {"display 1 2\n", "test.sim:1: usage: display WIDTH HEIGHT DPI\n"},
        {"display 720 1280 nan\n", "test.sim:1: display density must be a number, not `nan`\n"},
        {"display -720 1280 320\n",
         "test.sim:1: display width must be from 0 to 100000, not `-720`\n"},
        {"display 720 1e308 320\n",
         "test.sim:1: display height must be from 0 to 100000, not `1e308`\n"},
        {"display 720 1280 inf\n", "test.sim:1: display density must be a number, not `inf`\n"},
        {"down 1e308 5\n", "test.sim:1: x must be from -1000000 to 1000000, not `1e308`\n"},
        {"move 5 -inf\n", "test.sim:1: y must be a number, not `-inf`\n"},
        {"os windows\n", "test.sim:1: unknown OS kind `windows`\n"},
        {"start rm_nowhere\n", "test.sim:1: no room `rm_nowhere`\n"},
        {"start\nstart\n", "test.sim:2: the app has started already\n"},
        {"down 1\n", "test.sim:1: usage: down X Y\n"},
        {"ads status \"Ready\n", "test.sim:1: unterminated quote\n"},
        {"ads reply =1\n", "test.sim:1: reply field `=1` is not KEY=VALUE\n"},
        {"ads\n",
         "test.sim:1: usage: ads status TEXT | ads banner W H | ads reply KEY=VALUE ...\n"},
        {"gate on\ngate pass\n", "test.sim:2: no parental gate shows to pass\n"},
        {"gate off\ntap o_share\ngate close\n", "test.sim:3: no parental gate shows to close\n"},
        {"gate maybe\n", "test.sim:1: usage: gate on|off|setting|pass|fail|close, not `maybe`\n"},
        {"gate\n", "test.sim:1: usage: gate on|off|setting|pass|fail|close\n"},
        // Refused before the frames run, not written with a size that wraps.
        {"frames 1\nseconds 22370\n", too_long, true},
        {"frames 1\nframes 1342177\n", too_long, true},
    };
    const std::filesystem::path wav =
        std::filesystem::temp_directory_path() / "brisamo-sim-test-refused.wav";
    for (const Case& c : cases) {
        // A file left by an earlier run would fail the check below that a refused script writes
        // none.
        std::filesystem::remove(wav);
        SimRun r = run(c.script, false, c.audio_out ? wav : std::filesystem::path());
        EXPECT_EQ(r.code, 2) << c.script;
        // The whole error text is compared, so a second line or a missing newline fails too.
        EXPECT_EQ(r.err, c.error) << c.script;
        EXPECT_FALSE(std::filesystem::exists(wav)) << c.script;
    }
}

TEST(Simulator, GarbageNeverCrashes) {
    // Every printable byte and a few control bytes, as words in every position of a line.
    std::string junk;
    // The range holds the newline, byte 10, so this junk is two script lines; it also holds the
    // quote and the comment sign. Stopping at 127 keeps each value within a signed char.
    for (int c = 1; c < 128; ++c) junk += static_cast<char>(c);
    for (std::string_view script : {std::string_view(junk), std::string_view("\"\"\n\"\n"),
                                    std::string_view("ads reply \"\"=\"\"\n"),
                                    std::string_view("# only a comment\n"), std::string_view("")}) {
        SimRun r = run(script);
        // Which of the two codes a script gets is left open; only a refusal has to print exactly
        // one line.
        EXPECT_TRUE(r.code == 0 || r.code == 2);
        if (r.code == 2) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
        }
    }
}

TEST(Simulator, MediaThatCannotBeLoadedIsNamed) {
    sim::Options options;
    options.media_dir = "/nonexistent-media";
    std::ostringstream out, err;
    EXPECT_EQ(sim::run_script("frames 1\n", "t.sim", options, out, err), 2);
    EXPECT_EQ(err.str(),
              "t.sim:1: cannot start the app: /nonexistent-media/images.txt: cannot be read\n");
}

TEST(Simulator, AppRefusesToStartWithoutASoundItPlays) {
    // A media folder whose sound list lacks one song: everything else is the real media.
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "brisamo-media-without-lagu5";
    // Leftovers of an interrupted run must go first, since copy_file and create_directory_symlink
    // both throw when their target exists.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path media = BRISAMO_MEDIA_DIR;
    fs::copy_file(media / "images.txt", dir / "images.txt");
    fs::copy_file(media / "words.txt", dir / "words.txt");
    // The link saves copying the audio. BRISAMO_MEDIA_DIR has to be an absolute path here, because
    // a relative link target is resolved from the folder that holds the link.
    fs::create_directory_symlink(media / "snd", dir / "snd");
    std::ifstream in(media / "sounds.txt");
    std::ofstream out(dir / "sounds.txt");
    // The space in the prefix ends the name, so an entry such as `lagu50` would be kept.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("lagu5 ", 0) != 0) out << line << '\n';
    // Closing flushes the list to disk before the simulator reads it; otherwise its last lines
    // could still sit in the buffer and other sounds would seem missing.
    out.close();
    sim::Options options;
    options.media_dir = dir;
    std::ostringstream trace, err;
    EXPECT_EQ(sim::run_script("frames 1\n", "t.sim", options, trace, err), 2);
    EXPECT_EQ(err.str(), "t.sim:1: cannot start the app: missing from the media: sound lagu5\n");
    // remove_all deletes the link itself and does not follow it, so the real sound folder stays
    // untouched.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace brisamo::testing
