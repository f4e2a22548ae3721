// Faults from outside the app: a damaged install (media files missing, truncated, replaced by
// random bytes, listed wrongly), no audio device, a display resized or rotated while a finger
// drags the knob, and a song looped for a long time. Each must end in defined behaviour: a clear
// one-line error at start-up naming what is wrong, or the app going on unharmed.
//
// The damaged installs are copies of the real media folder in a temporary folder (links to the
// real files, the damaged one written anew), started through headless::Runner::create and
// app::check_media as both backends do, and through the desktop program where this build has it.
// (The desktop program without an audio device is in test_sdl_picture.cpp, which reads its
// screenshots.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "desktop_fixture.hpp"
#include "backends/headless/headless.hpp"
#include "shell/toolkit.hpp"
#include "tools/monkey/monkey.hpp"

namespace brisamo::testing {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& file, const std::vector<unsigned char>& bytes) {
    fs::remove(file);  // the link to the real file, never the file itself
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A media folder of links to the real one; a case damages its copy before the app starts.
class MediaCopy {
public:
    explicit MediaCopy(const std::string& name)
        : dir_(fs::temp_directory_path() / ("brisamo-faults-" + std::to_string(::getpid()) + "-" + name)) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path real = BRISAMO_MEDIA_DIR;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(real)) {
            const fs::path to = dir_ / fs::relative(entry.path(), real);
            if (entry.is_directory()) fs::create_directories(to);
            else fs::create_symlink(entry.path(), to);
        }
    }
    ~MediaCopy() { fs::remove_all(dir_); }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// The damages, each on one file of the copy.
using Damage = std::function<void(const fs::path& file)>;

void remove_file(const fs::path& file) { fs::remove(file); }
void make_empty(const fs::path& file) { write_bytes(file, {}); }
void cut_in_half(const fs::path& file) {
    std::vector<unsigned char> bytes = read_bytes(file);
    bytes.resize(bytes.size() / 2);
    write_bytes(file, bytes);
}
void random_bytes(const fs::path& file) {
    std::vector<unsigned char> bytes(read_bytes(file).size());
    std::mt19937 random(7);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    write_bytes(file, bytes);
}
void flip_a_middle_byte(const fs::path& file) {
    std::vector<unsigned char> bytes = read_bytes(file);
    bytes[bytes.size() / 2] ^= 0x5a;
    write_bytes(file, bytes);
}
// Drops the manifest line that begins with `name` and a space.
Damage drop_line(std::string name) {
    return [name](const fs::path& file) {
        std::ifstream in(file);
        std::ostringstream kept;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(name + " ", 0) != 0) kept << line << "\n";
        in.close();
        const std::string text = kept.str();
        write_bytes(file, {text.begin(), text.end()});
    };
}
Damage append_line(std::string line) {
    return [line](const fs::path& file) {
        std::vector<unsigned char> bytes = read_bytes(file);
        bytes.insert(bytes.end(), line.begin(), line.end());
        write_bytes(file, bytes);
    };
}

struct DamagedInstall {
    const char* name;
    const char* file;    // relative to the media folder
    Damage damage;
    const char* named;   // the error line must name this
    bool headless;       // the headless backend reads this file (it loads no pictures)
};

const DamagedInstall damaged_installs[] = {
    {"sound_list_missing", "sounds.txt", remove_file, "sounds.txt", true},
    {"image_list_missing", "images.txt", remove_file, "images.txt", true},
    {"song_missing", "snd/lagu7.ogg", remove_file, "lagu7.ogg", true},
    {"song_empty", "snd/lagu19.ogg", make_empty, "lagu19.ogg", true},
    {"song_truncated", "snd/lagu7.ogg", cut_in_half, "lagu7.ogg", true},
    {"narration_random_bytes", "snd/soundd3.ogg", random_bytes, "soundd3.ogg", true},
    {"song_one_byte_changed", "snd/lagu2.ogg", flip_a_middle_byte, "lagu2.ogg", true},
    {"song_not_listed", "sounds.txt", drop_line("lagu11"), "lagu11", true},
    {"narration_not_listed", "sounds.txt", drop_line("soundd12"), "soundd12", true},
    {"sound_list_bad_line", "sounds.txt", append_line("lagu20 snd/lagu20.ogg\n"), "sounds.txt", true},
    {"kind_image_not_listed", "images.txt", drop_line("odoa"), "odoa", true},
    {"player_image_not_listed", "images.txt", drop_line("spr_play"), "spr_play", true},
    {"image_list_bad_line", "images.txt", append_line("bintang2 44 x 0 0 1\n"), "images.txt", true},
    {"picture_missing", "img/2x/odoa.png", remove_file, "odoa.png", false},
    {"picture_random_bytes", "img/3x/osolawat.png", random_bytes, "osolawat.png", false},
};

// Pictures whose header is whole but whose image data is cut off. The desktop program checks
// only the headers at start-up, so it starts and quits later, when the picture is first drawn
// (the cover at once, song 3's page art only when that page opens), and libpng writes a line
// of its own to stderr before the program's. Kept apart, disabled, until the program decodes
// every picture before it opens its window.
const DamagedInstall damaged_picture_data[] = {
    {"cover_truncated", "img/2x/obcover.png", cut_in_half, "obcover.png", false},
    {"page_art_truncated", "img/2x/o_3sol.png", cut_in_half, "o_3sol.png", false},
};

void PrintTo(const DamagedInstall& c, std::ostream* out) { *out << c.name; }

class DamagedMedia : public ::testing::TestWithParam<DamagedInstall> {};

// What the headless backend says when it starts on `media`: the empty string when it starts.
std::string headless_start_error(const fs::path& media) {
    headless::RunnerOptions options;
    options.media_dir = media;
    std::string error;
    auto runner = headless::Runner::create(app::kinds(), app::rooms(), options, error);
    if (runner) error = app::check_media(runner->images(), runner->audio());
    return error;
}

TEST_P(DamagedMedia, HeadlessStartUpNamesTheFileInOneLine) {
    const DamagedInstall& c = GetParam();
    if (!c.headless) GTEST_SKIP() << "the headless backend loads no pictures";
    MediaCopy copy(c.name);
    ASSERT_EQ(headless_start_error(copy.dir()), "") << "the undamaged copy must start";
    c.damage(copy.dir() / c.file);
    const std::string error = headless_start_error(copy.dir());
    ASSERT_FALSE(error.empty()) << "the app started on a damaged install";
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
}

TEST_P(DamagedMedia, DesktopProgramExitsWithOneLineNamingTheFile) {
    if (desktop_program().empty()) GTEST_SKIP() << "no desktop program in this build";
    const DamagedInstall& c = GetParam();
    MediaCopy copy(std::string(c.name) + "-sdl");
    c.damage(copy.dir() / c.file);
    const Exit exit = run_desktop({"--media", copy.dir().string(), "--frames", "30"}, "dummy");
    EXPECT_EQ(exit.code, 1);
    const std::vector<std::string> lines = error_lines(exit);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(exit.stderr_lines);
    EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Installs, DamagedMedia, ::testing::ValuesIn(damaged_installs),
                         [](const auto& test) { return std::string(test.param.name); });

class DamagedPictureData : public ::testing::TestWithParam<DamagedInstall> {};

TEST_P(DamagedPictureData, DesktopProgramRefusesItAtStartUpInOneLine) {
    if (desktop_program().empty()) GTEST_SKIP() << "no desktop program in this build";
    const DamagedInstall& c = GetParam();
    MediaCopy copy(std::string(c.name) + "-sdl");
    c.damage(copy.dir() / c.file);
    // One frame: a start-up check must refuse it before the app runs.
    const Exit exit = run_desktop({"--media", copy.dir().string(), "--frames", "1"}, "dummy");
    EXPECT_EQ(exit.code, 1);
    const std::vector<std::string> lines = error_lines(exit);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(exit.stderr_lines);
    EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Installs, DamagedPictureData, ::testing::ValuesIn(damaged_picture_data),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- the app on a real backend, running ----------------------------------------------------

std::unique_ptr<headless::Runner> start_app() {
    headless::RunnerOptions options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    std::string error;
    auto runner = headless::Runner::create(app::kinds(), app::rooms(), options, error);
    EXPECT_TRUE(runner) << error;
    if (runner) runner->start(app::first_room);
    return runner;
}

void tap(headless::Runner& runner, double x, double y) {
    runner.frame({{{PointerEvent::Type::down, x, y}}});
    runner.frame({{{PointerEvent::Type::up, x, y}}});
}

// Taps the songs button, then song `n`'s title button; returns the taps' room positions.
std::vector<std::pair<double, double>> open_song_page(headless::Runner& runner, int n) {
    std::vector<std::pair<double, double>> taps;
    for (const std::string& kind : {std::string("osolawat"), shell::family_name("j#sol", n)}) {
        auto at = runner.scene().press_centre(kind);
        EXPECT_TRUE(at) << "no " << kind << " to press";
        if (!at) return taps;
        tap(runner, at->x, at->y);
        runner.frames(3);
        taps.push_back({at->x, at->y});
    }
    return taps;
}

const Element* player(Scene& scene) {
    for (const Element* e : scene.live())
        if (e->kind->name.rfind("oPlayer_Minimalist", 0) == 0) return e;
    return nullptr;
}

double field(const Element& e, std::string_view name) {
    for (const auto& [key, value] : e.fields->inspect())
        if (key == name) return std::stod(value);
    ADD_FAILURE() << "no field " << name;
    return 0;
}

// The finger stays on the knob while the display turns and resizes under it, every few frames,
// and wanders above and below the bar: the knob follows the finger, the song follows the knob,
// one voice of it sounds, and every invariant holds after every frame.
TEST(DisplayChanges, WhileDraggingTheKnob) {
    const DisplayMetrics displays[] = {
        {720, 1280, 320}, {1280, 720, 320}, {1080, 2400, 420}, {2400, 1080, 420},
        {600, 960, 0},    {1, 1, 1},        {0, 0, 0},
    };
    auto runner = start_app();
    ASSERT_TRUE(runner);
    open_song_page(*runner, 5);
    const Element* p = player(runner->scene());
    ASSERT_TRUE(p);
    const double x_bar = field(*p, "x_bar"), y_bar = field(*p, "y_bar"), size = field(*p, "size_bar_x");
    const double length = field(*p, "length");
    ASSERT_GT(length, 0);

    double x = x_bar + size / 4;
    runner->frame({{{PointerEvent::Type::down, x, y_bar}}});
    for (int step = 0; step < 120; ++step) {
        if (step % 5 == 0) runner->services().metrics = displays[(step / 5) % std::size(displays)];
        // Back and forth along the bar, short of its ends (the left end restarts the song
        // and the right one ends it, both leaving drag mode).
        x = x_bar + size * (0.1 + 0.8 * (0.5 + 0.5 * std::sin(step / 9.0)));
        runner->frame({{{PointerEvent::Type::move, x, y_bar + 30 * std::cos(step / 7.0)}}});
        ASSERT_EQ(monkey::check_invariants(*runner), "") << "step " << step;
        p = player(runner->scene());
        ASSERT_TRUE(p) << "step " << step;
        EXPECT_DOUBLE_EQ(field(*p, "btn"), x) << "step " << step;
    }
    runner->frame({{{PointerEvent::Type::up, x, y_bar}}});
    runner->frames(30);
    ASSERT_EQ(monkey::check_invariants(*runner), "");
    p = player(runner->scene());
    ASSERT_TRUE(p);
    // Released, the knob shows the song's position again, and the song plays on from there.
    EXPECT_NEAR(field(*p, "btn"), x_bar + size * field(*p, "position") / length, 1e-6);
    int voices = 0;
    for (const audio::VoiceInfo& v : runner->audio().voices()) voices += v.sound == "lagu5";
    EXPECT_EQ(voices, 1);
}

// Half an hour each of two songs looped, on the virtual clock (the 24-hour run is the command
// `brisamo-monkey --loop-hours 24`). Two songs of different lengths, so the wraps fall at
// different places within a frame.
TEST(LongRuns, ALoopedSongsPositionStaysExactToTheSample) {
    audio::Engine engine;
    ASSERT_EQ(engine.load_manifest(BRISAMO_MEDIA_DIR), "");
    for (const char* song : {"lagu1", "lagu12"}) {
        const monkey::LoopResult r = monkey::run_looped_song(engine, song, 30L * 60 * 60);
        ASSERT_TRUE(r.ok) << song << ": " << r.violation;
        EXPECT_GT(r.wraps, 5) << song;
        EXPECT_EQ(r.samples_mixed, 30L * 60 * 60 * 800);
        engine.stop_all();
    }
}

}  // namespace
}  // namespace brisamo::testing
