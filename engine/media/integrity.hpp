// The install's check of itself. The media pipeline (tools/media/build) writes
// media/checksums.txt, every file of the install (manifests, font, art, recordings) with its size
// in bytes and its CRC-32 (checksum.hpp), one a line, `#` starts a comment:
//     path  size  crc32              (path relative to the media folder; crc32: 8 hex digits)
// check_install reads every listed file whole, a block at a time, and compares both, so a
// damaged file is refused with one line before anything uses it, also one whose own checksums
// are intact (Ogg pages, PNG chunks), as a file rewritten by another program may be.
//
// CRC-32 rather than SHA-256: what it guards against is damage (a copy cut short, a bad block, a
// file replaced by mistake), not an attacker, who could rewrite checksums.txt as easily as the
// file, so a cryptographic hash would add nothing without a signature; CRC-32 finds every burst
// of up to 32 bits and any other damage but one in four billion, and costs a fraction of a
// millisecond per megabyte, which matters on a phone's small cores at start-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

// Reads media_dir/checksums.txt and checks every file it lists: "" when all are as listed, else
// one line naming the first file that is not ("missing", "not a regular file", "damaged: ...").
std::string check_install(const std::filesystem::path& media_dir);

// The same one file at a time, for a build whose files arrive after start-up (the web build):
// the list, and one file (media_dir / sum.path) against its line.
std::optional<std::vector<FileSum>> load_checksums(const std::filesystem::path& media_dir,
                                                   std::string& error);
std::string check_file(const std::filesystem::path& media_dir, const FileSum& sum);

}  // namespace brisamo::media
