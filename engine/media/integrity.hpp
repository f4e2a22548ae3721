// The install's check of itself. The media pipeline (tools/media/build) writes
// media/checksums.txt, every file of the install (manifests, font, art, recordings) with its size
// in bytes and its CRC-32 (checksum.hpp), one a line, `#` starts a comment:
//     path  size  crc32              (path relative to the media folder; crc32: 8 hex digits)
// A file is compared with its line by size and CRC-32, so a damaged file is refused with one
// line before anything uses it, also one whose own checksums are intact (Ogg pages, PNG chunks),
// as a file rewritten by another program may be.
//
// The check goes file by file (Checksums), so that each file can be checked where it is first
// read and the rest later: the SDL start-up checks the files of the first screen as it decodes
// them and every other after its first frame (backends/sdl/media_check.hpp), and a build whose
// media arrive after start-up can check each as it comes. check_install checks them all at once.
//
// CRC-32 rather than SHA-256: what it guards against is damage (a copy cut short, a bad block, a
// file replaced by mistake), not an attacker, who could rewrite checksums.txt as easily as the
// file, so a cryptographic hash would add nothing without a signature; CRC-32 finds every burst
// of up to 32 bits and any other damage but one in four billion, and costs a fraction of a
// millisecond per megabyte, which matters on a phone's small cores at start-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brisamo::media {

struct FileSum {
    std::string path;  // relative to the media folder
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// Parses checksums.txt's text. On a malformed line, returns nothing and sets `error` to one line
// naming `origin` and the line number.
std::optional<std::vector<FileSum>> parse_checksums(std::string_view text, std::string_view origin,
                                                    std::string& error);

// checksums.txt of one media folder, read once. Every member is const: any thread may use it.
class Checksums {
public:
    // Reads media_dir/checksums.txt; nothing, and `error` says why, when it cannot be read or
    // parsed.
    static std::optional<Checksums> load(const std::filesystem::path& media_dir, std::string& error);
    Checksums(std::filesystem::path media_dir, std::vector<FileSum> files);

    const std::filesystem::path& media_dir() const { return media_dir_; }
    const std::vector<FileSum>& files() const { return files_; }  // in the list's order
    // The line of `file` (relative to the media folder, as written or with `..` and `.` in it),
    // or nullptr where the list has none.
    const FileSum* find(std::string_view file) const;

    // "" when a file of `size` bytes and CRC-32 `crc` is as `sum` lists it, else one line
    // naming the file ("damaged: ...").
    std::string compare(const FileSum& sum, std::uint64_t size, std::uint32_t crc) const;
    // The same for the whole of file `file`'s bytes, read already; "" too where the list does
    // not have the file.
    std::string compare(std::string_view file, std::span<const unsigned char> bytes) const;
    // Reads the listed file, a block of `buffer` at a time, and compares it: "" or one line
    // ("missing", "not a regular file", "damaged: ...").
    std::string check(const FileSum& sum, std::span<unsigned char> buffer) const;

private:
    std::filesystem::path media_dir_;
    std::vector<FileSum> files_;
    std::map<std::string, std::size_t, std::less<>> index_;  // normal path -> files_
};

// Reads media_dir/checksums.txt and checks every file it lists: "" when all are as listed, else
// one line naming the first file that is not ("missing", "not a regular file", "damaged: ...").
std::string check_install(const std::filesystem::path& media_dir);

}  // namespace brisamo::media
