// Cheap checks of the art files at start-up, so that a missing or damaged file stops the app
// with one line before the window opens, instead of mid-run when the image is first drawn.
// Every PNG is read safely (engine/media/storage.hpp), its size compared with its manifest and
// its chunks walked with their CRC-32s compared, which finds a truncated file, random bytes or a
// damaged chunk without decoding; the install's own checksums (engine/media/integrity.hpp) find
// the rest. The pixels are decoded when the image is first needed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "engine/media/checksum.hpp"
#include "engine/media/images.hpp"
#include "engine/media/margins.hpp"
#include "engine/media/png.hpp"

namespace brisamo::sdl {

using media::png_chunks_fault;
using media::png_size;
using media::PngSize;

// The CRC-32 that PNG chunks carry (ISO 3309, polynomial 0xEDB88320).
inline std::uint32_t png_crc32(std::span<const unsigned char> bytes) {
    return media::crc32(bytes);
}

// media_dir/img/<scale>x/<name>.png for image `image`.
std::filesystem::path art_path(const std::filesystem::path& media_dir, int scale,
                               const std::string& name);

// Checks image `image`'s file at `scale`: a regular file, a PNG whose chunks are intact, and
// as wide as its frames side by side and as tall as one frame at that scale (within a pixel of
// rounding per frame). Returns one line naming the file, or an empty string.
std::string check_image_art(const media::ImageSet& images, int image,
                            const std::filesystem::path& media_dir, int scale);
// check_image_art for every image; the first fault.
std::string check_art(const media::ImageSet& images, const std::filesystem::path& media_dir,
                      int scale);

// The same for one side ("above" or "below") of a backdrop's continuations at `scale`: the file
// present, intact, the room's width and its height in margins.txt at that scale; nothing to
// check where the backdrop has no continuation on that side.
std::string check_margin_art(const media::Margins& margins, const media::ImageSet& images,
                             int image, std::string_view side,
                             const std::filesystem::path& media_dir, int scale);
// check_margin_art for every side of every backdrop; the first fault.
std::string check_margins(const media::Margins& margins, const media::ImageSet& images,
                          const std::filesystem::path& media_dir, int scale);

}  // namespace brisamo::sdl
