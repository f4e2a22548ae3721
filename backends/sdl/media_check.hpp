// Cheap checks of the art files at start-up, so that a missing or damaged file stops the app
// with one line before the window opens, instead of mid-run when the image is first drawn.
// Every PNG's chunks are walked and their CRC-32s compared, which finds a truncated file, random
// bytes or damaged data without decoding; the pixels are decoded when the image is first needed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/media/images.hpp"
#include "engine/media/margins.hpp"

namespace brisamo::sdl {

struct PngSize {
    int width = 0, height = 0;
};

// The size from a PNG's signature and IHDR chunk (its first 24 bytes), or nothing.
std::optional<PngSize> png_size(std::span<const unsigned char> head);

// The CRC-32 that PNG chunks carry (ISO 3309, polynomial 0xEDB88320).
std::uint32_t png_crc32(std::span<const unsigned char> bytes);

// Walks a whole PNG file's chunks from the signature to IEND, checking each chunk's length and
// CRC-32. Returns what is wrong ("truncated", "damaged ... chunk", ...) or an empty string.
std::string png_chunks_fault(std::span<const unsigned char> file);

// media_dir/img/<scale>x/<name>.png for image `image`.
std::filesystem::path art_path(const std::filesystem::path& media_dir, int scale,
                               const std::string& name);

// Checks image `image`'s file at `scale`: present, a PNG whose chunks are intact, and as wide
// as its frames side by side and as tall as one frame at that scale (within a pixel of rounding
// per frame). Returns one line naming the file, or an empty string.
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
