// The checks of the art files, so that a missing or damaged file stops the app with one line
// before it is used, instead of being drawn as garbage or not at all. A PNG is read safely
// (engine/media/storage.hpp), its size compared with its manifest, its chunks walked with their
// CRC-32s compared (which finds a truncated file, random bytes or a damaged chunk without
// decoding), and the whole file compared with its line of checksums.txt (which finds the rest,
// engine/media/integrity.hpp). The renderer reads every file it decodes this way (read_art,
// read_margin_art); the install's check after the first frame (install_check.hpp) checks the
// others the same way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/checksum.hpp"
#include "engine/media/images.hpp"
#include "engine/media/integrity.hpp"
#include "engine/media/margins.hpp"
#include "engine/media/png.hpp"

namespace brisamo::sdl {

using media::png_chunks_fault;
using media::png_size;
using media::PngSize;

// The CRC-32 that PNG chunks carry (ISO 3309, polynomial 0xEDB88320).
inline std::uint32_t png_crc32(std::span<const unsigned char> bytes) { return media::crc32(bytes); }

// media_dir/img/<scale>x/<name>.png for image `image`.
std::filesystem::path art_path(const std::filesystem::path& media_dir, int scale,
                               const std::string& name);

// The file of image `image` at `scale`, read whole and checked: a regular file, a PNG whose
// chunks are intact, as wide as its frames side by side and as tall as one frame at that scale
// (within a pixel of rounding per frame), and as checksums.txt lists it where `sums` is given
// and lists it. Its bytes, or nothing and `error` is one line naming the file.
std::optional<std::vector<unsigned char>> read_art(const media::ImageSet& images, int image,
                                                   const std::filesystem::path& media_dir,
                                                   int scale, const media::Checksums* sums,
                                                   std::string& error);
// The same for one side ("above" or "below") of a backdrop's continuations at `scale`: the room's
// width and the height margins.txt gives. Nothing, and no error, where the backdrop has none
// on that side.
std::optional<std::vector<unsigned char>> read_margin_art(const media::Margins& margins,
                                                          const media::ImageSet& images, int image,
                                                          std::string_view side,
                                                          const std::filesystem::path& media_dir,
                                                          int scale, const media::Checksums* sums,
                                                          std::string& error);

// Every image's file at `scale` read as read_art reads it (without checksums); the first fault, or
// an empty string.
std::string check_art(const media::ImageSet& images, const std::filesystem::path& media_dir,
                      int scale);

// The same for every backdrop's continuations at `scale`.
std::string check_margins(const media::Margins& margins, const media::ImageSet& images,
                          const std::filesystem::path& media_dir, int scale);

}  // namespace brisamo::sdl
