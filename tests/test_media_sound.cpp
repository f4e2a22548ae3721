// The committed recordings: media/sounds.txt lists every narration and song once, each file is
// a mono 48 kHz Ogg Vorbis stream whose length matches the manifest, lengths are plausible and
// keep clear of whole seconds (the song player's end test compares whole seconds), and the
// files fit the size budget. Reads the files' bytes only; no audio library is involved.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace brisamo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

const fs::path media_dir = BRISAMO_MEDIA_DIR;
constexpr double rate = 48000.0;
constexpr double whole_second_margin = 0.05;

struct Entry {
    std::string name;
    std::string file;
    double length = 0;
    int line = 0;
};

// Reads media/sounds.txt; a malformed line is a test failure naming the line.
std::vector<Entry> read_manifest() {
    std::vector<Entry> entries;
    std::ifstream in(media_dir / "sounds.txt");
    EXPECT_TRUE(in) << (media_dir / "sounds.txt") << ": cannot open";
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        std::istringstream fields(text);
        Entry e;
        std::string extra;
        if (!(fields >> e.name)) continue;  // blank or comment
        e.line = number;
        const bool ok = static_cast<bool>(fields >> e.file >> e.length) && !(fields >> extra);
        EXPECT_TRUE(ok) << "sounds.txt:" << number << ": expected 'name file length_seconds'";
        if (ok) entries.push_back(e);
    }
    return entries;
}

Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), {}};
}

std::uint64_t little_endian(const Bytes& b, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | b[at + static_cast<std::size_t>(i)];
    return value;
}

// Checks the first Ogg page: capture pattern, start-of-stream flag, and a first packet that is
// a Vorbis identification header for one channel at 48 kHz. Empty when all is well.
std::string vorbis_header_error(const Bytes& b) {
    if (b.size() < 28 || std::string(b.begin(), b.begin() + 4) != "OggS")
        return "no Ogg page at the start";
    if ((b[5] & 0x02) == 0) return "first page does not begin the stream";
    const std::size_t segments = b[26];
    const std::size_t body = 27 + segments;
    if (segments == 0 || b.size() < body + 30) return "first page too short for a Vorbis header";
    if (b[body] != 0x01 || std::string(b.begin() + static_cast<long>(body) + 1,
                                       b.begin() + static_cast<long>(body) + 7) != "vorbis")
        return "first packet is not a Vorbis identification header";
    if (little_endian(b, body + 7, 4) != 0) return "unknown Vorbis version";
    if (b[body + 11] != 1) return "channels " + std::to_string(b[body + 11]) + ", expected 1";
    if (const auto hz = little_endian(b, body + 12, 4); hz != 48000)
        return "sample rate " + std::to_string(hz) + ", expected 48000";
    return "";
}

// Walks every page by its segment table and returns the last page's granule position, which
// for a Vorbis stream starting at 0 is its exact sample count; nullopt if a page is cut off.
std::optional<std::uint64_t> final_granule(const Bytes& b) {
    std::size_t at = 0;
    std::optional<std::uint64_t> granule;
    while (at < b.size()) {
        if (b.size() - at < 27 || std::string(b.begin() + static_cast<long>(at),
                                              b.begin() + static_cast<long>(at) + 4) != "OggS")
            return std::nullopt;
        const std::size_t segments = b[at + 26];
        if (b.size() - at < 27 + segments) return std::nullopt;
        std::size_t size = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) size += b[at + 27 + i];
        if (b.size() - at < size) return std::nullopt;
        granule = little_endian(b, at + 6, 8);
        at += size;
    }
    return granule;
}

bool is_narration(const std::string& name) {
    return name.starts_with("soundd");
}

TEST(MediaSound, ManifestListsEveryNarrationAndSongOnce) {
    std::set<std::string> expected;
    for (int n = 1; n <= 12; ++n) expected.insert("soundd" + std::to_string(n));
    for (int n = 1; n <= 19; ++n) expected.insert("lagu" + std::to_string(n));
    std::map<std::string, int> seen;
    for (const Entry& e : read_manifest()) ++seen[e.name];
    for (const auto& [name, count] : seen) {
        EXPECT_TRUE(expected.contains(name)) << name << " is not one of the app's sounds";
        EXPECT_EQ(count, 1) << name << " is listed " << count << " times";
    }
    for (const std::string& name : expected)
        EXPECT_TRUE(seen.contains(name)) << name << " is missing";
}

TEST(MediaSound, EveryFileIsMonoVorbisAt48kWhoseLengthMatchesTheManifest) {
    const std::vector<Entry> entries = read_manifest();
    ASSERT_FALSE(entries.empty());
    for (const Entry& e : entries) {
        SCOPED_TRACE("sounds.txt:" + std::to_string(e.line) + " " + e.name);
        const Bytes bytes = read_bytes(media_dir / e.file);
        if (bytes.empty()) {
            ADD_FAILURE() << e.file << ": missing or empty";
            continue;
        }
        EXPECT_EQ(vorbis_header_error(bytes), "");
        const auto samples = final_granule(bytes);
        if (!samples) {
            ADD_FAILURE() << e.file << ": a page is cut off";
            continue;
        }
        // Three decimals at least, so the listed length is within half a millisecond.
        EXPECT_NEAR(static_cast<double>(*samples) / rate, e.length, 0.0005);
    }
}

TEST(MediaSound, LengthsArePlausibleAndKeepClearOfWholeSeconds) {
    struct Range {
        double min, max;
    };
    const Range narration{3, 40}, song{60, 120};
    for (const Entry& e : read_manifest()) {
        SCOPED_TRACE(e.name);
        const Range r = is_narration(e.name) ? narration : song;
        EXPECT_GE(e.length, r.min);
        EXPECT_LE(e.length, r.max);
        // A song whose length is a whole second never ends with loop off, so every sound keeps
        // at least 0.05 s from one.
        const double fraction = e.length - std::floor(e.length);
        EXPECT_GE(fraction, whole_second_margin);
        EXPECT_LE(fraction, 1 - whole_second_margin);
    }
}

TEST(MediaSound, FilesFitTheSizeBudget) {
    constexpr std::uintmax_t mib = 1024 * 1024;
    std::uintmax_t narrations = 0, songs = 0;
    for (const Entry& e : read_manifest()) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(media_dir / e.file, error);
        if (error) {
            ADD_FAILURE() << e.file << ": " << error.message();
            continue;
        }
        (is_narration(e.name) ? narrations : songs) += size;
    }
    EXPECT_LE(narrations, 3 * mib / 2);
    EXPECT_LE(songs, 19 * mib / 2);
}

// The checks above must see the faults they are for: each case damages a real file one way.
TEST(MediaSound, ChecksRejectDamagedFiles) {
    const Bytes good = read_bytes(media_dir / "snd" / "soundd1.ogg");
    ASSERT_GT(good.size(), 100u);
    ASSERT_EQ(vorbis_header_error(good), "");
    ASSERT_TRUE(final_granule(good).has_value());
    const std::size_t id = 27 + good[26];  // first packet
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, unsigned char>> patches;  // byte offset, new value
        const char* header_error;
    };
    const Case cases[] = {
        {"not Ogg", {{0, 'X'}}, "no Ogg page at the start"},
        {"no start-of-stream flag", {{5, 0x00}}, "first page does not begin the stream"},
        {"not a Vorbis packet", {{id, 0x03}}, "first packet is not a Vorbis identification header"},
        {"stereo", {{id + 11, 2}}, "channels 2, expected 1"},
        {"44.1 kHz", {{id + 12, 0x44}, {id + 13, 0xac}}, "sample rate 44100, expected 48000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        for (const auto& [at, value] : c.patches) bad[at] = value;
        EXPECT_EQ(vorbis_header_error(bad), c.header_error);
    }
    EXPECT_FALSE(final_granule(Bytes(good.begin(), good.end() - 10)).has_value())
        << "cut-off last page";
    EXPECT_NE(vorbis_header_error(Bytes(good.begin(), good.begin() + 40)), "")
        << "file ends in the header";
}

}  // namespace
}  // namespace brisamo
