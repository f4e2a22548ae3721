// Faults from outside the app: a damaged install (media files missing, truncated, replaced by
// random bytes, by a directory or a FIFO, unreadable, listed wrongly, with numbers out of range,
// damaged under intact inner checksums), a recording replaced while it plays, no audio device, a
// display resized or rotated while a finger drags the knob, and a song looped for a long time.
// Each must end in defined behaviour: a clear one-line error at start-up naming what is wrong,
// or the app going on unharmed.
//
// The damaged installs are copies of the real media folder in a temporary folder (links to the
// real files, the damaged one written anew), started through headless::Runner::create,
// app::check_media and media::check_install as the simulator does, and through the desktop
// program where this build has it. (The desktop program without an audio device is in
// test_sdl_picture.cpp, which reads its screenshots.)
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app_fixture.hpp"
#include "backends/headless/headless.hpp"
#include "desktop_fixture.hpp"
#include "engine/media/checksum.hpp"
#include "engine/media/integrity.hpp"
#include "shell/toolkit.hpp"
#include "tests/test_audio_fixtures.hpp"
#include "tools/monkey/monkey.hpp"
#include "tools/sim/sim.hpp"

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
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A media folder of links to the real one; a case damages its copy before the app starts.
class MediaCopy {
  public:
    explicit MediaCopy(const std::string& name)
        : dir_(fs::temp_directory_path() /
               ("brisamo-faults-" + std::to_string(::getpid()) + "-" + name)) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path real = BRISAMO_MEDIA_DIR;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(real)) {
            const fs::path to = dir_ / fs::relative(entry.path(), real);
            if (entry.is_directory())
                fs::create_directories(to);
            else
                fs::create_symlink(entry.path(), to);
        }
    }
    ~MediaCopy() { fs::remove_all(dir_); }
    const fs::path& dir() const { return dir_; }

  private:
    fs::path dir_;
};

// The damages, each on one file of the copy.
using Damage = std::function<void(const fs::path& file)>;

void remove_file(const fs::path& file) {
    fs::remove(file);
}
void make_empty(const fs::path& file) {
    write_bytes(file, {});
}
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
// Sets word `index` of the text file's first line that begins with `head` and a blank.
Damage set_word(std::string head, std::size_t index, std::string value) {
    return [=](const fs::path& file) {
        std::ifstream in(file);
        std::ostringstream out;
        bool done = false;
        for (std::string line; std::getline(in, line);) {
            if (!done && line.rfind(head + " ", 0) == 0) {
                std::istringstream words(line);
                std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
                w.at(index) = value;
                line.clear();
                for (const std::string& word : w) line += (line.empty() ? "" : " ") + word;
                done = true;
            }
            out << line << "\n";
        }
        const std::string text = out.str();
        write_bytes(file, {text.begin(), text.end()});
    };
}
void add_byte_order_mark(const fs::path& file) {
    std::vector<unsigned char> bytes = read_bytes(file);
    bytes.insert(bytes.begin(), {0xEF, 0xBB, 0xBF});
    write_bytes(file, bytes);
}
void replace_with_directory(const fs::path& file) {
    fs::remove(file);
    fs::create_directory(file);
}
void replace_with_fifo(const fs::path& file) {
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
}
void unreadable(const fs::path& file) {
    write_bytes(file, read_bytes(file));
    fs::permissions(file, fs::perms::none);
}

// Replaces the first `from` in the file's bytes by `to` (or every one, `all`).
Damage replace_text(std::string from, std::string to, bool all = false) {
    return [=](const fs::path& file) {
        std::vector<unsigned char> bytes = read_bytes(file);
        std::string text(bytes.begin(), bytes.end());
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
            text.replace(at, from.size(), to);
            if (!all) break;
        }
        write_bytes(file, {text.begin(), text.end()});
    };
}
// Keeps the text file's first `count` lines.
Damage keep_lines(int count) {
    return [count](const fs::path& file) {
        std::ifstream in(file);
        std::string kept;
        std::string line;
        for (int n = 0; n < count && std::getline(in, line); ++n) kept += line + "\n";
        in.close();
        write_bytes(file, {kept.begin(), kept.end()});
    };
}
// Two damages at once: `first` on the case's file, `then` on `other` (relative to the media
// folder).
Damage and_on(Damage first, std::string other, Damage then) {
    return [=](const fs::path& file) {
        first(file);
        fs::path media = file.parent_path();
        while (!fs::exists(media / "checksums.txt") && media.has_parent_path() &&
               media != media.parent_path())
            media = media.parent_path();
        then(media / other);
    };
}

// PNG chunks: every chunk's data rewritten by `change` (type, data), its CRC-32 made to fit, so
// that only the install's own checksum can tell.
Damage png_chunk(std::string type, std::function<void(std::vector<unsigned char>&)> change) {
    return [=](const fs::path& file) {
        std::vector<unsigned char> b = read_bytes(file);
        auto be32 = [&](std::size_t at) {
            return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
                   std::uint32_t{b[at + 2]} << 8 | std::uint32_t{b[at + 3]};
        };
        for (std::size_t at = 8; at + 12 <= b.size();) {
            const std::uint32_t length = be32(at);
            if (std::string(b.begin() + static_cast<long>(at) + 4,
                            b.begin() + static_cast<long>(at) + 8) == type) {
                std::vector<unsigned char> data(b.begin() + static_cast<long>(at) + 8,
                                                b.begin() + static_cast<long>(at + 8 + length));
                change(data);
                std::copy(data.begin(), data.end(), b.begin() + static_cast<long>(at) + 8);
                const std::uint32_t crc = media::crc32(std::span(b).subspan(at + 4, 4 + length));
                for (int k = 0; k < 4; ++k)
                    b[at + 8 + length + static_cast<std::size_t>(k)] =
                        static_cast<unsigned char>(crc >> (24 - 8 * k));
            }
            at += 12 + length;
        }
        write_bytes(file, b);
    };
}
Damage png_claims_size(std::uint32_t w, std::uint32_t h) {
    return png_chunk("IHDR", [=](std::vector<unsigned char>& d) {
        for (int k = 0; k < 4; ++k) {
            d[static_cast<std::size_t>(k)] = static_cast<unsigned char>(w >> (24 - 8 * k));
            d[4 + static_cast<std::size_t>(k)] = static_cast<unsigned char>(h >> (24 - 8 * k));
        }
    });
}
const Damage png_pixels_scrambled = png_chunk("IDAT", [](std::vector<unsigned char>& d) {
    for (std::size_t i = d.size() / 3; i < d.size() / 3 + 64 && i < d.size(); ++i) d[i] ^= 0x55;
});

// Ogg pages: every audio page's body replaced by random bytes, or the last page's granule
// position changed, each page's checksum made to fit.
std::vector<unsigned char> with_random_audio_pages(std::vector<unsigned char> b) {
    std::mt19937 random(11);
    const std::vector<audio::testing::Page> pages = audio::testing::pages_of(b);
    for (std::size_t i = 3; i < pages.size(); ++i) {
        for (std::size_t k = 0; k < pages[i].body_len; ++k)
            b[pages[i].start + pages[i].header_len + k] = static_cast<unsigned char>(random());
        audio::testing::fix_checksum(b, pages[i]);
    }
    return b;
}
void ogg_pages_randomised(const fs::path& file) {
    write_bytes(file, with_random_audio_pages(read_bytes(file)));
}
Damage ogg_last_granule(std::int64_t granule) {
    return [=](const fs::path& file) {
        std::vector<unsigned char> b = read_bytes(file);
        audio::testing::set_granule(b, audio::testing::pages_of(b).back(), granule);
        write_bytes(file, b);
    };
}

struct DamagedInstall {
    const char* name;
    const char* file;  // relative to the media folder
    Damage damage;
    const char* named;      // the error line must name this
    bool headless;          // the headless start-up sees it (it loads no pictures, but checks them)
    const char* says = "";  // and, where given, say this
    bool unprivileged = false;  // run as a user whom file permissions stop (not root)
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
    {"sound_list_bad_line", "sounds.txt", append_line("lagu20 snd/lagu20.ogg\n"), "sounds.txt",
     true},
    {"kind_image_not_listed", "images.txt", drop_line("odoa"), "odoa", true},
    {"player_image_not_listed", "images.txt", drop_line("spr_play"), "spr_play", true},
    {"image_list_bad_line", "images.txt", append_line("bintang2 44 x 0 0 1\n"), "images.txt", true},
    {"word_list_missing", "words.txt", remove_file, "words.txt", true},
    {"word_list_bad_line", "words.txt", append_line("od1 arabic 9 1 2\n"), "words.txt", true,
     "expected `image"},
    {"page_without_words", "words.txt", drop_line("od5"), "od5", true, "no arabic words"},
    {"word_after_its_narration", "words.txt", set_word("od12 latin 13", 4, "99"), "soundd12", true},
    {"picture_missing", "img/2x/odoa.png", remove_file, "odoa.png", true},
    {"picture_random_bytes", "img/3x/osolawat.png", random_bytes, "osolawat.png", true},
    // Not files: refused before they are opened, so neither an abort nor a hang.
    {"song_a_directory", "snd/lagu3.ogg", replace_with_directory, "lagu3.ogg", true,
     "not a regular file"},
    {"narration_a_directory", "snd/soundd1.ogg", replace_with_directory, "soundd1.ogg", true,
     "not a regular file"},
    {"picture_a_directory", "img/2x/obcover.png", replace_with_directory, "obcover.png", true,
     "not a regular file"},
    {"song_a_fifo", "snd/lagu3.ogg", replace_with_fifo, "lagu3.ogg", true, "not a regular file"},
    {"picture_unreadable", "img/2x/odoa.png", unreadable, "odoa.png", true, "permission denied",
     true},
    // Damage under intact inner checksums: only the install's own checksums see it.
    {"song_pages_random_with_checksums", "snd/lagu3.ogg", ogg_pages_randomised, "lagu3.ogg", true,
     "CRC-32"},
    {"picture_pixels_damaged_with_checksums", "img/2x/obcover.png", png_pixels_scrambled,
     "obcover.png", true, "CRC-32"},
    {"checksum_list_missing", "checksums.txt", remove_file, "checksums.txt", true},
    {"checksum_list_wrong_crc", "checksums.txt", set_word("snd/lagu1.ogg", 2, "00000000"),
     "lagu1.ogg", true, "CRC-32"},
    // Lengths: the stream against the sound list, and the list's own numbers.
    {"song_last_page_claims_2_62_samples", "snd/lagu3.ogg", ogg_last_granule(std::int64_t{1} << 62),
     "lagu3.ogg", true, "s long"},
    {"song_last_page_claims_1_s", "snd/lagu3.ogg", ogg_last_granule(48000), "lagu3.ogg", true,
     "s long"},
    {"sound_list_length_nan", "sounds.txt", set_word("lagu3", 2, "nan"), "sounds.txt", true},
    {"sound_list_length_wrong", "sounds.txt", set_word("lagu3", 2, "70.000000"), "lagu3.ogg", true,
     "s long"},
    {"sound_list_path_outside", "sounds.txt", set_word("lagu3", 1, "../snd/lagu3.ogg"),
     "sounds.txt", true, "outside the media folder"},
    {"sound_list_dev_zero", "sounds.txt", set_word("lagu3", 1, "/dev/zero"), "sounds.txt", true,
     "outside the media folder"},
    {"image_list_origin_nan", "images.txt", set_word("odoa", 3, "nan"), "images.txt", true,
     "origin_x"},
    {"image_list_origin_huge", "images.txt", set_word("odoa", 4, "1e300"), "images.txt", true,
     "origin_y"},
    {"image_list_byte_order_mark", "images.txt", add_byte_order_mark, "images.txt", true},
    // The font: numbers that overflowed or were taken as they stood, and an atlas too large.
    {"font_glyph_x_at_int_max", "font/font0@2x.txt", set_word("glyph 48", 2, "2147483647"),
     "font0@2x.txt", true},
    {"font_atlas_size_huge", "font/font0@2x.txt", set_word("font 2", 6, "100000"), "font0@2x.txt",
     true},
    {"font_line_height_inf", "font/font0@3x.txt", set_word("font 3", 5, "inf"), "font0@3x.txt",
     true},
    {"font_em_nan", "font/font0@2x.txt", set_word("font 2", 2, "nan"), "font0@2x.txt", true},
    {"font_advance_inf", "font/font0@2x.txt", set_word("glyph 48", 8, "inf"), "font0@2x.txt", true},
    {"font_atlas_png_claims_20000_square", "font/font0@2x.png", png_claims_size(20000, 20000),
     "font0@2x.png", true},
    // A file the checksums leave out would never be checked: the list must name every file.
    {"checksum_list_lacks_a_song", "checksums.txt", drop_line("snd/lagu3.ogg"), "snd/lagu3.ogg",
     true, "does not list"},
    {"checksum_list_lacks_a_noisy_song", "checksums.txt",
     and_on(drop_line("snd/lagu3.ogg"), "snd/lagu3.ogg", ogg_pages_randomised), "snd/lagu3.ogg",
     true, "does not list"},
    {"checksum_list_lacks_a_narration", "checksums.txt", drop_line("snd/soundd2.ogg"),
     "snd/soundd2.ogg", true, "does not list"},
    {"checksum_list_lacks_a_damaged_picture", "checksums.txt",
     and_on(drop_line("img/2x/od1.png"), "img/2x/od1.png", png_pixels_scrambled), "img/2x/od1.png",
     true, "does not list"},
    {"checksum_list_lacks_a_continuation", "checksums.txt",
     drop_line("img/3x/margin/obdoa-below.png"), "obdoa-below.png", true, "does not list"},
    {"checksum_list_lacks_a_font_atlas", "checksums.txt", drop_line("font/font0@6x.png"),
     "font0@6x.png", true, "does not list"},
    {"checksum_list_lacks_the_word_list", "checksums.txt", drop_line("words.txt"), "words.txt",
     true, "does not list"},
    {"checksum_list_cut_after_200_lines", "checksums.txt", keep_lines(200), "checksums.txt", true,
     "does not list"},
    // Bytes that are no text, each named with its file and line, escaped: one printable line.
    {"font_metrics_random_bytes", "font/font0@2x.txt", random_bytes, "font0@2x.txt", true},
    {"image_list_nul_in_a_name", "images.txt",
     replace_text("od1 540", std::string("od1\0x 540", 9)), "images.txt:", true, "NUL"},
    {"sound_list_nul_in_a_path", "sounds.txt",
     replace_text("snd/lagu4.ogg", std::string("snd/lagu4.ogg\0../lagu3.ogg", 26)),
     "sounds.txt:", true, "NUL"},
    {"checksum_list_nul_in_a_path", "checksums.txt",
     replace_text("snd/lagu4.ogg", std::string("snd/lagu4.ogg\0", 14)), "checksums.txt:", true,
     "NUL"},
    {"image_list_cr_line_ends", "images.txt", replace_text("\n", "\r", true), "images.txt", true,
     "CRC-32"},
};

// Pictures whose header is whole but whose image data is cut off: refused at start-up, before
// the first frame (song 3's page art would only be drawn once that page opens).
const DamagedInstall damaged_picture_data[] = {
    {"cover_truncated", "img/2x/obcover.png", cut_in_half, "obcover.png", false},
    {"page_art_truncated", "img/2x/o_3sol.png", cut_in_half, "o_3sol.png", false},
};

void PrintTo(const DamagedInstall& c, std::ostream* out) {
    *out << c.name;
}

class DamagedMedia : public ::testing::TestWithParam<DamagedInstall> {};

// What the headless backend says when it starts on `media`, as the simulator starts it: the
// empty string when it starts.
std::string headless_start_error(const fs::path& media) {
    headless::RunnerOptions options;
    options.media_dir = media;
    std::string error;
    auto runner = headless::Runner::create(app::kinds(), app::rooms(), options, error);
    if (runner) error = app::check_media(runner->images(), runner->audio());
    if (runner && error.empty()) error = media::check_listing(media);
    if (runner && error.empty()) error = media::check_install(media);
    return error;
}

// Runs `what` in a child process that has dropped to the user nobody, where this test runs as
// root; its answer comes back through a pipe.
std::string as_unprivileged(const std::function<std::string()>& what) {
    if (::geteuid() != 0) return what();
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(3);
        const std::string answer = what();
        const ssize_t written = ::write(pipe_ends[1], answer.data(), answer.size());
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 4);
    }
    ::close(pipe_ends[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "the unprivileged child failed";
}

TEST_P(DamagedMedia, HeadlessStartUpNamesTheFileInOneLine) {
    const DamagedInstall& c = GetParam();
    if (!c.headless) GTEST_SKIP() << "the headless backend loads no pictures";
    MediaCopy copy(c.name);
    ASSERT_EQ(headless_start_error(copy.dir()), "") << "the undamaged copy must start";
    c.damage(copy.dir() / c.file);
    const std::string error =
        c.unprivileged ? as_unprivileged([&] { return headless_start_error(copy.dir()); })
                       : headless_start_error(copy.dir());
    ASSERT_FALSE(error.empty()) << "the app started on a damaged install";
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
}

TEST_P(DamagedMedia, DesktopProgramExitsWithOneLineNamingTheFile) {
    if (std::string why = desktop_missing(); !why.empty()) GTEST_SKIP() << why;
    const DamagedInstall& c = GetParam();
    MediaCopy copy(std::string(c.name) + "-sdl");
    c.damage(copy.dir() / c.file);
    const Exit exit =
        run_desktop({"--media", copy.dir().string(), "--frames", "30"}, "dummy", c.unprivileged);
    EXPECT_EQ(exit.code, 1);
    const std::vector<std::string> lines = error_lines(exit);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(exit.stderr_lines);
    EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Installs, DamagedMedia, ::testing::ValuesIn(damaged_installs),
                         [](const auto& test) { return std::string(test.param.name); });

class DamagedPictureData : public ::testing::TestWithParam<DamagedInstall> {};

TEST_P(DamagedPictureData, DesktopProgramRefusesItAtStartUpInOneLine) {
    if (std::string why = desktop_missing(); !why.empty()) GTEST_SKIP() << why;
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

// Installs that are sound although they differ from the pipeline's files: each changed file
// and a checksum list that fits it. Both backends start and run.
struct SoundVariant {
    const char* name;
    const char* file;
    Damage change;
};

const SoundVariant sound_variants[] = {
    {"image_list_byte_order_mark", "images.txt", add_byte_order_mark},
    {"sound_list_byte_order_mark", "sounds.txt", add_byte_order_mark},
    {"font_metrics_byte_order_mark", "font/font0@3x.txt", add_byte_order_mark},
    {"checksum_list_byte_order_mark", "checksums.txt", add_byte_order_mark},
};

void PrintTo(const SoundVariant& c, std::ostream* out) {
    *out << c.name;
}

// Writes the copy's checksums.txt anew for the files it lists, as the pipeline would.
void refresh_checksums(const fs::path& media) {
    std::vector<unsigned char> list = read_bytes(media / "checksums.txt");
    std::string error;
    auto sums = media::parse_checksums({reinterpret_cast<const char*>(list.data()), list.size()},
                                       "checksums.txt", error);
    ASSERT_TRUE(sums) << error;
    std::string text;
    for (const media::FileSum& sum : *sums) {
        const std::vector<unsigned char> bytes = read_bytes(media / sum.path);
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", media::crc32(bytes));
        text += sum.path + " " + std::to_string(bytes.size()) + " " + crc + "\n";
    }
    write_bytes(media / "checksums.txt", {text.begin(), text.end()});
}

class SoundInstalls : public ::testing::TestWithParam<SoundVariant> {};

TEST_P(SoundInstalls, StartOnBothBackends) {
    const SoundVariant& c = GetParam();
    MediaCopy copy(c.name);
    c.change(copy.dir() / c.file);
    if (std::string(c.file) != "checksums.txt") refresh_checksums(copy.dir());
    EXPECT_EQ(headless_start_error(copy.dir()), "");
    if (std::string why = desktop_missing(); !why.empty())
        GTEST_SKIP() << "the desktop half: " << why;
    const Exit exit = run_desktop({"--media", copy.dir().string(), "--frames", "30"}, "dummy");
    EXPECT_EQ(exit.code, 0);
    EXPECT_TRUE(error_lines(exit).empty()) << ::testing::PrintToString(exit.stderr_lines);
}

INSTANTIATE_TEST_SUITE_P(Installs, SoundInstalls, ::testing::ValuesIn(sound_variants),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- files the programs write ----------------------------------------------------------------

// A folder on a file system of its own, 64 KiB, filled to a few KiB short of full (a tmpfs;
// mounting one needs root, without it there is none).
class FullDisk {
  public:
    FullDisk() : dir_(fs::temp_directory_path() / ("brisamo-full-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
        mounted_ =
            ::geteuid() == 0 &&
            std::system(
                ("mount -t tmpfs -o size=64k tmpfs " + dir_.string() + " 2>/dev/null").c_str()) ==
                0;
        if (mounted_) write_bytes(dir_ / "fill", std::vector<unsigned char>(56 * 1024, 1));
    }
    ~FullDisk() {
        if (mounted_) (void)std::system(("umount " + dir_.string()).c_str());
        fs::remove_all(dir_);
    }
    bool mounted() const { return mounted_; }
    const fs::path& dir() const { return dir_; }
    // What the folder holds beside the fill.
    std::vector<std::string> left() const {
        std::vector<std::string> out;
        for (const fs::directory_entry& e : fs::directory_iterator(dir_))
            if (e.path().filename() != "fill") out.push_back(e.path().filename().string());
        return out;
    }

  private:
    fs::path dir_;
    bool mounted_ = false;
};

// Every file a program writes is written whole or not at all: a full disk or a device that
// takes nothing is one line naming the file and a failing exit, and no partial file is left.
TEST(OutputFaults, AFullDiskIsOneLineAndLeavesNothingPartial) {
    FullDisk disk;
    if (disk.mounted()) {
        // The simulator's mixed audio, a WAV far larger than the room left.
        std::ostringstream out, err;
        sim::Options options;
        options.media_dir = BRISAMO_MEDIA_DIR;
        options.audio_out = (disk.dir() / "song.wav").string();
        EXPECT_EQ(sim::run_script("tap osolawat\nframes 3\ntap j1sol\nseconds 4\n", "full.sim",
                                  options, out, err),
                  2);
        EXPECT_EQ(err.str(), "full.sim: " + options.audio_out.string() +
                                 ": cannot be written (write: No space left on device)\n");
        EXPECT_EQ(disk.left(), std::vector<std::string>{});
    }
    if (desktop_program().empty()) GTEST_SKIP() << "no desktop program in this build";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string named;
        bool needs_disk;
    };
    const std::string shot = (disk.dir() / "shot.png").string();
    const Case cases[] = {
        {"screenshot_on_a_full_disk", {"--screenshot", shot}, shot + ": cannot be written", true},
        {"screen_list_on_dev_full",
         {"--screens", "/dev/full"},
         "/dev/full: cannot be written",
         false},
        {"screenshot_on_dev_full",
         {"--screenshot", "/dev/full"},
         "/dev/full: cannot be written",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_disk && !disk.mounted()) continue;
        std::vector<std::string> args = {"--frames", "20"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Exit exit = run_desktop(args, "dummy");
        EXPECT_EQ(exit.code, 1);
        const std::vector<std::string> lines = error_lines(exit);
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(exit.stderr_lines);
        EXPECT_EQ(lines[0].find("brisamo: " + c.named), 0u) << lines[0];
        if (c.needs_disk) {
            EXPECT_EQ(disk.left(), std::vector<std::string>{});
        }
    }
}

// ---- too little memory -----------------------------------------------------------------------

// The desktop program with its address space capped at sizes where start-up, the first frames
// or the song page run out: never an abort or an uncaught exception, at most one line of its
// own beside what the system's graphics libraries print, and exit 1 when it stops. (A GL driver
// that aborts inside itself, as Mesa's llvmpipe does at a few hundred MiB, is beyond the app.)
TEST(OutOfMemory, IsOneLineOfTheAppsOwnAndExit1) {
    if (desktop_program().empty()) GTEST_SKIP() << "no desktop program in this build";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any cap leaves";
#endif
    int stopped = 0;
    for (const int mib : {30, 40, 45, 50, 60, 80}) {
        SCOPED_TRACE(std::to_string(mib) + " MiB");
        const Exit exit = run_desktop({"--frames", "60", "--tap", "40,300@5"}, "dummy", false,
                                      "prlimit --as=" + std::to_string(mib << 20));
        // The graphics and PNG libraries say what they could not get, lines of their own
        // ("libEGL warning: ...", "libpng error: ..."); the rest is the app's.
        std::vector<std::string> own;
        for (const std::string& line : error_lines(exit))
            if (!line.empty() && line.rfind("lib", 0) != 0) own.push_back(line);
        ASSERT_TRUE(exit.code == 0 || exit.code == 1)
            << exit.code << ::testing::PrintToString(exit.stderr_lines);
        if (exit.code == 0) {
            EXPECT_EQ(own, std::vector<std::string>{});
            continue;
        }
        ++stopped;
        ASSERT_EQ(own.size(), 1u) << ::testing::PrintToString(exit.stderr_lines);
        EXPECT_EQ(own[0].rfind("brisamo: ", 0), 0u) << own[0];
        EXPECT_TRUE(own[0].find("not enough memory") != std::string::npos ||
                    own[0].find("Out of memory") != std::string::npos ||
                    own[0].find("cannot create") != std::string::npos)
            << own[0];
    }
    EXPECT_GT(stopped, 0) << "no cap was tight enough to test anything";
}

// Under X11 a capped address space fails inside the GL driver while the renderer is made, and
// Xlib's own error handler ends the process with exit(1) after its lines: the app's line naming
// the video driver still comes, one of its own.
TEST(OutOfMemory, AnX11RendererThatCannotBeMadeIsOneLineOfTheAppsOwn) {
    if (desktop_program().empty()) GTEST_SKIP() << "no desktop program in this build";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any cap leaves";
#endif
    if (std::system("command -v xvfb-run >/dev/null") != 0) GTEST_SKIP() << "no xvfb-run";
    const Exit exit = run_desktop(
        {"--frames", "30"}, "dummy", false,
        "env SDL_VIDEODRIVER=x11 xvfb-run -a prlimit --as=" + std::to_string(150 << 20));
    ASSERT_EQ(exit.code, 1) << ::testing::PrintToString(exit.stderr_lines);
    std::vector<std::string> own;
    for (const std::string& line : error_lines(exit))
        if (line.rfind("brisamo: ", 0) == 0) own.push_back(line);
    ASSERT_EQ(own.size(), 1u) << ::testing::PrintToString(exit.stderr_lines);
    EXPECT_NE(own[0].find("the video driver x11"), std::string::npos) << own[0];
}

// ---- the app on a real backend, running ----------------------------------------------------

// Taps the songs button, then song `n`'s title button; returns the taps' room positions.
std::vector<std::pair<double, double>> open_song_page(headless::Runner& runner, int n) {
    std::vector<std::pair<double, double>> taps;
    for (const std::string& kind : {std::string("osolawat"), shell::family_name("j#sol", n)}) {
        auto at = runner.scene().press_centre(kind);
        EXPECT_TRUE(at) << "no " << kind << " to press";
        if (!at) return taps;
        tap_at(runner, at->x, at->y);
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

int voices_of(headless::Runner& runner, const std::string& sound) {
    int n = 0;
    for (const audio::VoiceInfo& v : runner.audio().voices()) n += v.sound == sound;
    return n;
}

// Song 3 replaced on storage while its voice plays, by a file of the same size whose audio pages
// are noise under intact page checksums: written over in place (the voice's open file changes
// under it), or renamed over it (a new file at its path; the open one stays as it was). Nothing
// but the recording checked at start-up is ever heard: written over, the voice plays what it
// had decoded and ends with one line; renamed over, it plays the original on, and the song's
// next voice (a press at the bar's left end restarts it) ends at once with one line. Each is
// run beside an app on the intact media, whose audio it must match sample for sample until it
// falls silent.
TEST(RecordingReplaced, WhilePlayingItEndsCleanlyInsteadOfPlayingNoise) {
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "renamed over" : "written over in place");
        MediaCopy copy(rename ? "replaced-renamed" : "replaced-in-place");
        const fs::path song = copy.dir() / "snd/lagu3.ogg";
        const std::vector<unsigned char> original = read_bytes(song);
        write_bytes(song, original);  // a file of the copy's own, not a link to the real one
        auto intact = start_app(BRISAMO_MEDIA_DIR, true), hurt = start_app(copy.dir(), true);
        ASSERT_TRUE(intact && hurt);
        for (headless::Runner* r : {intact.get(), hurt.get()}) {
            open_song_page(*r, 3);
            r->frames(60);
            ASSERT_EQ(voices_of(*r, "lagu3"), 1);
        }
        const std::vector<unsigned char> noise = with_random_audio_pages(original);
        ASSERT_EQ(noise.size(), original.size());
        if (rename) {
            const fs::path fresh = copy.dir() / "snd/lagu3.new";
            write_bytes(fresh, noise);
            fs::rename(fresh, song);
        } else {
            std::ofstream out(song, std::ios::binary | std::ios::in | std::ios::out);
            out.write(reinterpret_cast<const char*>(noise.data()),
                      static_cast<std::streamsize>(noise.size()));
        }
        const std::size_t replaced_at = hurt->mixed().size();
        intact->frames(30);
        hurt->frames(30);
        if (rename) {
            EXPECT_EQ(hurt->audio_faults().size(), 0u) << "the open file is still the original";
            const Element* p = player(hurt->scene());
            ASSERT_TRUE(p);
            for (headless::Runner* r : {intact.get(), hurt.get()})
                tap_at(*r, field(*p, "x_bar"), field(*p, "y_bar"));
        }
        intact->frames(90);
        hurt->frames(90);

        ASSERT_EQ(hurt->audio_faults().size(), 1u)
            << ::testing::PrintToString(hurt->audio_faults());
        const std::string& line = hurt->audio_faults()[0];
        EXPECT_NE(line.find("lagu3.ogg: damaged: changed on storage"), std::string::npos) << line;
        EXPECT_EQ(voices_of(*hurt, "lagu3"), 0);
        EXPECT_EQ(voices_of(*intact, "lagu3"), 1);
        const std::vector<float>& a = intact->mixed();
        const std::vector<float>& b = hurt->mixed();
        ASSERT_EQ(a.size(), b.size());
        std::size_t same = 0;
        while (same < a.size() && a[same] == b[same]) ++same;
        EXPECT_GT(same, replaced_at) << "what was decoded before the replacement plays on";
        EXPECT_TRUE(std::all_of(b.begin() + static_cast<long>(same), b.end(), [](float x) {
            return x == 0.0f;
        })) << "after its end the voice is silent, not noise";
        EXPECT_LT(same, a.size()) << "the voice did end";
    }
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
    const double x_bar = field(*p, "x_bar"), y_bar = field(*p, "y_bar"),
                 size = field(*p, "size_bar_x");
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

// Song 3's page art replaced by another valid picture (song 1's, the same size) once the
// desktop program has checked its install: when the page opens the picture read is not the one
// checked, and the program ends with one line naming it, instead of drawing the wrong one.
TEST(PictureReplaced, AfterStartUpItIsRefusedNotShown) {
    if (desktop_program().empty()) GTEST_SKIP() << "no desktop program in this build";
    MediaCopy copy("picture-replaced");
    auto app = start_app();
    ASSERT_TRUE(app);
    const auto taps = open_song_page(*app, 3);  // the songs button's and song 3's title's places
    ASSERT_EQ(taps.size(), 2u);
    const std::pair<double, double> songs = taps[0], title = taps[1];
    const fs::path screens = copy.dir() / "screens.txt";
    auto at = [](double x, double y, int frame) {
        return std::to_string(x) + "," + std::to_string(y) + "@" + std::to_string(frame);
    };
    // The song list after 1 s, the page after 4 s: long after the install's check.
    Exit exit;
    std::thread program([&] {
        exit = run_desktop({"--media", copy.dir().string(), "--frames", "300", "--screens",
                            screens.string(), "--tap", at(songs.first, songs.second, 60), "--tap",
                            at(title.first, title.second, 240)},
                           "dummy");
    });
    for (int i = 0; i < 200 && (!fs::exists(screens) || fs::file_size(screens) == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the first frame's checks done
    for (int scale : media::art_scales) {
        const fs::path art = media::image_path(copy.dir(), scale, "o_3sol");
        const fs::path other = fs::path(art).replace_extension(".new");
        write_bytes(other, read_bytes(media::image_path(copy.dir(), scale, "o_1sol")));
        fs::rename(other, art);
    }
    program.join();
    EXPECT_EQ(exit.code, 1);
    const std::vector<std::string> lines = error_lines(exit);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(exit.stderr_lines);
    EXPECT_NE(lines[0].find("o_3sol.png: damaged: changed on storage since start-up"),
              std::string::npos)
        << lines[0];
}

// A device that is open but hardly plays (SDL's disk driver asked to wait a second between
// buffers, as a sound server that went away or has just come back and does not play yet): the
// song keeps its place with the frames, as with a device that plays, instead of standing still.
TEST(AudioDeviceStalled, TheSongKeepsItsPlace) {
    if (desktop_program().empty()) GTEST_SKIP() << "no desktop program in this build";
    auto app = start_app();
    ASSERT_TRUE(app);
    const auto taps = open_song_page(*app, 3);  // the songs button's and song 3's title's places
    ASSERT_EQ(taps.size(), 2u);
    const std::pair<double, double> songs = taps[0], title = taps[1];
    auto at = [](double x, double y, int frame) {
        return std::to_string(x) + "," + std::to_string(y) + "@" + std::to_string(frame);
    };
    // The program's --timing tells where each voice stands at the end (stdout, which the
    // desktop fixture drops).
    const fs::path out =
        fs::temp_directory_path() / ("brisamo-stalled-" + std::to_string(::getpid()) + ".txt");
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk "
        "SDL_DISKAUDIOFILE=/dev/null "
        "SDL_DISKAUDIODELAY=1000 timeout 60 " +
        desktop_program().string() + " --frames 600 --timing --tap " +
        at(songs.first, songs.second, 10) + " --tap " + at(title.first, title.second, 30) + " >" +
        out.string() + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream timing(out);
    double seconds = -1;
    for (std::string key, sound; timing >> key;)
        if (key == "voice" && timing >> sound && sound == "lagu3") timing >> seconds;
    fs::remove(out);
    // The song's voice starts in frame 32 (the title's press is released in frame 31): 568
    // frames of it, 9.47 s, by the end of frame 600.
    EXPECT_NEAR(seconds, 568.0 / 60, 0.5);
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
