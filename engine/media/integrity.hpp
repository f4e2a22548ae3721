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
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/images.hpp"
#include "engine/media/margins.hpp"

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

// Whether checksums.txt lists every file the manifests (images.txt, words.txt, margins.txt,
// sounds.txt) and the font name, so that no file escapes check_install by not being listed: ""
// when it does, else one line naming the first file it does not list (or the manifest that
// cannot be read).
std::string check_listing(const std::filesystem::path& media_dir);

// Every file of the install that the app reads, relative to the media folder and in the order a
// fault among them is told: the manifests, the font's metrics and atlas at every scale, every
// image's art and every backdrop's continuations at every art scale, and the recordings (paths
// as sounds.txt gives them).
std::vector<std::string> install_files(const ImageSet& images, const Margins& margins,
                                       std::span<const std::string> recordings);

// The install's checksums by file, for a check of a file's bytes where they are read: the list
// is complete by construction (unlisted_file at start-up), so every read can be checked.
class Listing {
  public:
    Listing(std::filesystem::path media_dir, const std::vector<FileSum>& sums);
    // The line of `file` (relative to the media folder, in any spelling lexically_normal
    // agrees with), or nullptr when the list does not name it.
    const FileSum* find(std::string_view file) const;
    // "" when the list names every one of `files`; else one line naming checksums.txt and the
    // first file it does not list.
    std::string unlisted_file(std::span<const std::string> files) const;
    // "" when `bytes`, just read from `path` (media_dir / a listed file), are the bytes the list
    // gives for it; else one line naming the file. A file the list does not name is refused.
    std::string check_bytes(const std::filesystem::path& path,
                            std::span<const unsigned char> bytes) const;
    const std::filesystem::path& media_dir() const { return media_dir_; }

  private:
    std::filesystem::path media_dir_;
    std::map<std::string, FileSum, std::less<>> by_file_;
};

// The same one file at a time, for a build whose files arrive after start-up (the web build):
// the list, and one file (media_dir / sum.path) against its line.
std::optional<std::vector<FileSum>> load_checksums(const std::filesystem::path& media_dir,
                                                   std::string& error);
std::string check_file(const std::filesystem::path& media_dir, const FileSum& sum);

}  // namespace brisamo::media
