// Reading the media from storage and the install's check of itself: what a safe read refuses
// (directories, FIFOs, devices, files too large) and the reason it names, the CRC-32 against
// the values zlib and the pipeline write, checksums.txt's lines, check_install on a small media
// folder of the test's own, and the byte-order mark in every text file the app reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/checksum.hpp"
#include "engine/media/font.hpp"
#include "engine/media/images.hpp"
#include "engine/media/integrity.hpp"
#include "engine/media/sounds.hpp"
#include "engine/media/storage.hpp"

namespace brisamo::media {
namespace {

namespace fs = std::filesystem;

// Copies the characters into a vector that crc32 can read as a span; passed as a temporary, it
// lives until the end of the calling expression.
std::vector<unsigned char> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// A folder of the test's own under the build folder, emptied for each test.
struct Folder {
    fs::path dir;
    // Clears first as well as last, so files left by a run that was aborted cannot reach this one;
    // remove_all accepts a path that does not exist. Two tests must not share a name, since each
    // would empty the other's folder.
    explicit Folder(const std::string& name)
        : dir(fs::path(BRISAMO_BINARY_DIR) / "test_media_files" / name) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() { fs::remove_all(dir); }
    // Creates the folders in between, so "img/b.png" works in an empty folder. An existing file is
    // truncated and replaced, and the temporary stream closes at the end of its statement, so the
    // bytes are written out before the path is returned.
    fs::path write(const std::string& file, std::string_view text) const {
        fs::create_directories((dir / file).parent_path());
        std::ofstream(dir / file, std::ios::binary) << text;
        return dir / file;
    }
};

TEST(MediaChecksum, IsTheCrc32OfZlibAndPng) {
    EXPECT_EQ(crc32(bytes_of("123456789")), 0xCBF43926u);  // the check value of CRC-32/ISO-HDLC
    EXPECT_EQ(crc32(bytes_of("IEND")), 0xAE426082u);       // every PNG's last four bytes
    EXPECT_EQ(crc32({}), 0u);
    // Every length around the eight-byte steps, whole and in two parts, against a plain
    // bit-at-a-time CRC.
    std::vector<unsigned char> data(67);
    // 37 is odd, so the 67 bytes all differ modulo 256 (11, 48, 85, ...) and a byte skipped or
    // taken out of order changes the sum.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 37 + 11);
    // Lengths 0 to 67 cover zero to eight whole steps of eight bytes, with each remainder from 0
    // to 7.
    for (std::size_t n = 0; n <= data.size(); ++n) {
        // The register starts as all ones and is inverted at the end, so n = 0 gives ~0xFFFFFFFF =
        // 0, the same as the empty input above.
        std::uint32_t slow = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < n; ++i) {
            slow ^= data[i];
            // Takes the lowest bit first, hence the right shift and the bit-reversed polynomial.
            for (int k = 0; k < 8; ++k) slow = (slow & 1) ? 0xEDB88320u ^ (slow >> 1) : slow >> 1;
        }
        const std::span<const unsigned char> whole(data.data(), n);
        EXPECT_EQ(crc32(whole), ~slow) << n;
        // The second argument is the CRC of the bytes already seen. For n = 67 the parts are 22
        // and 45 bytes; for n below 3 the first part is empty and its CRC of 0 must act as a fresh
        // start.
        EXPECT_EQ(crc32(whole.subspan(n / 3), crc32(whole.first(n / 3))), ~slow) << n;
    }
}

TEST(MediaFiles, ReadsRefuseWhatIsNotARegularFileAndNameTheReason) {
    Folder folder("reads");
    const fs::path good = folder.write("good.txt", "one line\n");
    fs::create_directory(folder.dir / "a_directory");
    // An assertion, because without the FIFO its row below would meet a missing path instead.
    ASSERT_EQ(::mkfifo((folder.dir / "a_fifo").c_str(), 0644), 0);
    const fs::path large = folder.write("large.txt", std::string(2000, 'x'));
    struct Case {
        fs::path path;
        std::uint64_t limit;
        ReadError::Kind kind;
        std::string reason;
    };
    // The row with "below" uses a regular file as if it were a folder, which counts as missing.
    // The last row's limit of 1024 appears in the reason as 1 KiB, next to the file's real size.
    const Case cases[] = {
        {good, 100, ReadError::Kind::none, ""},
        {folder.dir / "absent.txt", 100, ReadError::Kind::missing, "missing"},
        {folder.dir / "good.txt" / "below", 100, ReadError::Kind::missing, "missing"},
        {folder.dir / "a_directory", 100, ReadError::Kind::not_regular, "not a regular file"},
        {folder.dir / "a_fifo", 100, ReadError::Kind::not_regular, "not a regular file"},
        {"/dev/zero", 100, ReadError::Kind::not_regular, "not a regular file"},
        {large, 1024, ReadError::Kind::too_large, "larger than 1 KiB (2000 bytes)"},
    };
    for (const Case& c : cases) {
        // A FIFO without a writer would block an ordinary open for ever: the read must return.
        // (On a thread of its own, left behind if it does not, so that the test fails.)
        auto result = std::make_shared<std::promise<std::pair<bool, ReadError>>>();
        auto answer = result->get_future();
        // The thread holds copies of the path and limit and a share of the promise, because it may
        // outlive this loop and the test. A future taken from a promise does not wait in its
        // destructor, as one from std::async would.
        std::thread([result, path = c.path, limit = c.limit] {
            ReadError why;
            const bool read = read_file(path, limit, why).has_value();
            result->set_value({read, why});
        }).detach();
        // Must come before get(), which would wait without a time limit.
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.path;
        auto [ok, why] = answer.get();
        EXPECT_EQ(ok, c.kind == ReadError::Kind::none) << c.path;
        EXPECT_EQ(why.kind, c.kind) << c.path;
        EXPECT_EQ(why.reason, c.reason) << c.path;
    }
    ReadError why;
    auto bytes = read_file(good, 100, why);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "one line\n");
}

TEST(MediaFiles, AFileThatCannotBeReadSaysPermissionDenied) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file (test_faults runs this row as nobody)";
    Folder folder("permission");
    const fs::path locked = folder.write("locked.txt", "x");
    // Takes the mode bits away from the owner too. The folder can still be removed afterwards,
    // since deleting a file needs write permission on its directory, not on the file.
    fs::permissions(locked, fs::perms::none);
    ReadError why;
    EXPECT_FALSE(read_file(locked, 100, why));
    EXPECT_EQ(why.reason, "permission denied");
}

TEST(MediaFiles, ReaderReadsAtAnyOffsetAndStopsAtTheEnd) {
    Folder folder("reader");
    const fs::path file = folder.write("f.bin", "0123456789");
    ReadError why;
    auto reader = open_file(file, why);
    ASSERT_TRUE(reader) << why.reason;
    auto memory =
        memory_reader(std::make_shared<const std::vector<unsigned char>>(bytes_of("0123456789")));
    // The file and memory readers must answer alike: a read across the end is short (offset 8 of
    // 10 gives 2 bytes), and one at or past the end gives 0, not an error.
    for (Reader* r : {reader.get(), memory.get()}) {
        EXPECT_EQ(r->size(), 10u);
        unsigned char buffer[4];
        EXPECT_EQ(r->read_at(3, buffer), 4);
        EXPECT_EQ(std::string(buffer, buffer + 4), "3456");
        EXPECT_EQ(r->read_at(8, buffer), 2);
        EXPECT_EQ(r->read_at(10, buffer), 0);
        EXPECT_EQ(r->read_at(1000, buffer), 0);
    }
}

TEST(MediaIntegrity, ChecksumLinesAreParsedOrNamed) {
    struct Case {
        std::string text;
        std::string error;  // "" where it is accepted
    };
    const Case cases[] = {
        {"# list\nsnd/a.ogg 10 0a1B2c3d\n", ""},
        {"\xEF\xBB\xBFsnd/a.ogg 10 0a1b2c3d\n", ""},
        {"", "c.txt: lists no file"},
        {"snd/a.ogg 10\n", "c.txt:1: expected 'path size crc32' (the CRC-32 as 8 hex digits)"},
        {"snd/a.ogg ten 0a1b2c3d\n",
         "c.txt:1: expected 'path size crc32' (the CRC-32 as 8 hex digits)"},
        {"snd/a.ogg 10 a1b2c3d\n",
         "c.txt:1: expected 'path size crc32' (the CRC-32 as 8 hex digits)"},
        {"snd/a.ogg 10 0a1b2c3g\n",
         "c.txt:1: expected 'path size crc32' (the CRC-32 as 8 hex digits)"},
        {"../a.ogg 10 0a1b2c3d\n", "c.txt:1: '../a.ogg' lies outside the media folder"},
        {"/etc/passwd 10 0a1b2c3d\n", "c.txt:1: '/etc/passwd' lies outside the media folder"},
        {"a 1 00000000\nsnd/../a 1 00000000\n", "c.txt:2: 'snd/../a' is listed twice"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto sums = parse_checksums(c.text, "c.txt", error);
        EXPECT_EQ(sums.has_value(), c.error.empty()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(MediaIntegrity, CheckInstallNamesTheFirstFileThatIsNotAsListed) {
    Folder folder("install");
    folder.write("a.txt", "alpha\n");
    folder.write("img/b.png", "beta");
    const std::string a = "a.txt 6 " + [] {
        char hex[9];
        // Pads with zeros to eight digits, the only width the list's parser accepts; the ninth
        // char holds the terminator.
        std::snprintf(hex, sizeof hex, "%08x", crc32(bytes_of("alpha\n")));
        return std::string(hex);
    }();
    char beta[9];
    std::snprintf(beta, sizeof beta, "%08x", crc32(bytes_of("beta")));
    const std::string b = std::string("img/b.png 4 ") + beta;
    const std::string dir = folder.dir.string();
    struct Case {
        std::string list;
        // Runs after the sound file and the list are written, so the list still describes the
        // undamaged bytes.
        std::function<void()> damage;
        std::string error;
    };
    const Case cases[] = {
        {a + "\n" + b + "\n", [] {}, ""},
        {a + "\n" + b + "\n", [&] { folder.write("img/b.png", "bet"); },
         dir + "/img/b.png: damaged: 3 bytes, but checksums.txt lists 4"},
        {a + "\n" + b + "\n", [&] { folder.write("img/b.png", "BETA"); },
         dir + "/img/b.png: damaged: its CRC-32 is " +
             [] {
                 // "BETA" has the same four bytes of length as "beta", so only the CRC can tell
                 // them apart; "bet" above is caught by its size.
                 char hex[9];
                 std::snprintf(hex, sizeof hex, "%08x", crc32(bytes_of("BETA")));
                 return std::string(hex);
             }() +
             ", but checksums.txt lists " + beta},
        {a + "\nsnd/c.ogg 1 00000000\n", [] {}, dir + "/snd/c.ogg: missing"},
        {a + "\n" + b + "\n",
         [&] {
             // The file has to go first, as a directory cannot be created over it.
             fs::remove(folder.dir / "img/b.png");
             fs::create_directory(folder.dir / "img/b.png");
         },
         dir + "/img/b.png: not a regular file"},
    };
    // Has to precede the loop, which writes checksums.txt.
    EXPECT_EQ(check_install(folder.dir), dir + "/checksums.txt: cannot be read");
    for (const Case& c : cases) {
        folder.write("img/b.png", "beta");
        folder.write("checksums.txt", c.list);
        c.damage();
        EXPECT_EQ(check_install(folder.dir), c.error) << c.list;
        // Removes a file or a directory alike: the last case leaves a directory here, which
        // write() could not open as a file.
        fs::remove_all(folder.dir / "img/b.png");
    }
}

// Every text file the app reads takes a UTF-8 byte-order mark and names a UTF-16 one, rather
// than calling the first line malformed.
TEST(MediaText, EveryManifestTakesAUtf8ByteOrderMarkAndNamesAUtf16One) {
    std::string font = "font 2 28 26 7 33 64 32\n";
    // One line for each printable ASCII code, 95 in all.
    for (int c = 32; c <= 126; ++c) font += "glyph " + std::to_string(c) + " 0 0 4 4 0 -4 10\n";
    const struct {
        const char* name;
        std::string text;
        // Gives the four parsers one signature, reducing each result to whether there is a value;
        // the "f" they are passed is the name that opens the expected message.
        std::function<bool(std::string_view, std::string&)> parse;
    } parsers[] = {
        {"images.txt", "odoa 96 80 0 -1 1\n",
         [](std::string_view t, std::string& e) { return ImageSet::parse(t, "f", e).has_value(); }},
        {"sounds.txt", "lagu1 snd/lagu1.ogg 66.455562\n",
         [](std::string_view t, std::string& e) {
             return parse_sound_list(t, "f", e).has_value();
         }},
        {"font metrics", font,
         [](std::string_view t, std::string& e) { return Font::parse(t, 2, "f", e).has_value(); }},
        {"checksums.txt", "snd/lagu1.ogg 10 0a1b2c3d\n",
         [](std::string_view t, std::string& e) { return parse_checksums(t, "f", e).has_value(); }},
    };
    for (const auto& p : parsers) {
        std::string error;
        // The plain text must pass first, so that a failure on the next line can only come from
        // the mark.
        EXPECT_TRUE(p.parse(p.text, error)) << p.name << ": " << error;
        EXPECT_TRUE(p.parse("\xEF\xBB\xBF" + p.text, error)) << p.name << ": " << error;
        // FF FE is the little-endian UTF-16 mark and also the first half of the UTF-32 one (FF FE
        // 00 00), which is why the message names both.
        EXPECT_FALSE(p.parse("\xFF\xFE" + p.text, error)) << p.name;
        EXPECT_EQ(error,
                  "f: begins with a UTF-16 or UTF-32 byte-order mark; the media's text is UTF-8")
            << p.name;
    }
}

}  // namespace
}  // namespace brisamo::media
