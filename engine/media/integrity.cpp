/*
 * Compares the files of an install with the sizes and CRC-32 values in its list. load_checksums
 * reads the list and parse_checksums turns it into FileSum entries, which check_one compares with
 * the files on disk. check_install does this for the whole list and stops at the first fault,
 * while check_file takes a single entry. The checks return a message, and an empty string means a
 * match.
 */
#include "engine/media/integrity.hpp"

#include <charconv>
#include <cstdio>
#include <memory>
#include <set>

#include "engine/media/checksum.hpp"
#include "engine/media/manifest_text.hpp"
#include "engine/media/storage.hpp"

namespace brisamo::media {

namespace {

// Eight digits with leading zeros, as in checksums.txt, so 0x1a2b prints as 00001a2b; the ninth
// char holds the terminator.
std::string hex(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

constexpr std::size_t block = 256 * 1024;  // a few reads per recording, little memory

// Compares one file with its line; "" when it matches.
std::string check_one(const std::filesystem::path& path, const FileSum& sum,
                      std::span<unsigned char> buffer) {
    ReadError why;
    std::unique_ptr<Reader> file = open_file(path, why);
    if (!file) return path.string() + ": " + why.reason;
    // Comparing the size first spares reading a file that was cut short or has grown, and gives a
    // clearer message than a wrong CRC.
    if (file->size() != sum.size)
        return path.string() + ": damaged: " + std::to_string(file->size()) +
               " bytes, but checksums.txt lists " + std::to_string(sum.size);
    std::uint32_t crc = 0;
    // A read may return fewer bytes than the buffer holds, so both the CRC and the position
    // advance by `got`. A result of 0 has to count as failure, or a file that shrank meanwhile
    // would loop forever. An empty file skips the loop and keeps CRC 0, the CRC-32 of no bytes.
    for (std::uint64_t at = 0; at < sum.size;) {
        const std::int64_t got = file->read_at(at, buffer);
        if (got <= 0) return path.string() + ": cannot be read to its end";
        crc = crc32(buffer.first(static_cast<std::size_t>(got)), crc);
        at += static_cast<std::uint64_t>(got);
    }
    if (crc != sum.crc)
        return path.string() + ": damaged: its CRC-32 is " + hex(crc) +
               ", but checksums.txt lists " + hex(sum.crc);
    return {};
}

}  // namespace

std::optional<std::vector<FileSum>> parse_checksums(std::string_view text, std::string_view origin,
                                                    std::string& error) {
    std::vector<FileSum> out;
    std::set<std::string, std::less<>> seen;
    const bool ok = for_each_line(text, origin, error, [&](std::vector<std::string>& w, const std::string& where) {
        FileSum sum;
        // w[2] exists only when the line has three words; the size test in the condition below
        // keeps the null pointer from being used.
        const char* crc_end = w.size() == 3 ? w[2].data() + w[2].size() : nullptr;
        if (w.size() != 3 || !parse_number(w[1], sum.size) || w[2].size() != 8 ||
            std::from_chars(w[2].data(), crc_end, sum.crc, 16).ptr != crc_end) {
            error = where + "expected 'path size crc32' (the CRC-32 as 8 hex digits)";
            return false;
        }
        if (!inside_media_folder(w[0])) {
            error = where + "'" + w[0] + "' lies outside the media folder";
            return false;
        }
        // Normalising makes `img/a.png` and `img/./a.png` count as the same file; the entry itself
        // keeps the path as written.
        if (!seen.insert(std::filesystem::path(w[0]).lexically_normal().generic_string()).second) {
            error = where + "'" + w[0] + "' is listed twice";
            return false;
        }
        sum.path = w[0];
        out.push_back(std::move(sum));
        return true;
    });
    if (!ok) return std::nullopt;
    // Without this an emptied checksums.txt would pass check_install, which would have nothing to
    // compare.
    if (out.empty()) {
        error = std::string(origin) + ": lists no file";
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<FileSum>> load_checksums(const std::filesystem::path& media_dir,
                                                   std::string& error) {
    const std::filesystem::path list = media_dir / "checksums.txt";
    auto text = read_text_file(list, error);
    if (!text) return std::nullopt;
    return parse_checksums(*text, list.string(), error);
}

// `sum` should come from load_checksums, which refuses paths outside the folder: joining an
// absolute path with `/` would discard media_dir.
std::string check_file(const std::filesystem::path& media_dir, const FileSum& sum) {
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[block]);  // read into, so not zeroed
    return check_one(media_dir / sum.path, sum, {buffer.get(), block});
}

std::string check_install(const std::filesystem::path& media_dir) {
    std::string error;
    auto sums = load_checksums(media_dir, error);
    if (!sums) return error;
    // One buffer serves every file in turn, where calling check_file for each would allocate a new
    // one every time.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[block]);  // read into, so not zeroed
    for (const FileSum& sum : *sums)
        if (std::string fault = check_one(media_dir / sum.path, sum, {buffer.get(), block});
            !fault.empty())
            return fault;
    return {};
}

}  // namespace brisamo::media
