// What the app checks of a PNG file without decoding it: its size from the IHDR chunk, and a
// walk over every chunk comparing its CRC-32, which finds a truncated file, random bytes or a
// damaged chunk. The pixels are decoded when an image is first drawn (png_decode.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brisamo::media {

struct PngSize {
    int width = 0, height = 0;
};

// The size from a PNG's signature and IHDR chunk (its first 24 bytes), or nothing when they
// are not a PNG's or a side is 0 or beyond the format's 2^31 - 1.
std::optional<PngSize> png_size(std::span<const unsigned char> head);

// A picture of the media set may have at most this many pixels on a side, and at most
// `png_pixel_limit` in all (64 MiB decoded): checked on the header before anything is decoded.
inline constexpr int png_side_limit = 16384;
inline constexpr std::int64_t png_pixel_limit = std::int64_t{4096} * 4096;

// "" when `size` is within the limits above, else what is wrong ("20000x20000 pixels, more
// than ...").
std::string png_size_fault(PngSize size);

// Reads a picture of the media set whole and safely (storage.hpp), and checks its header: a
// PNG within the limits above. The bytes (and `size`), or nothing, and then `error` is one line
// naming the file ("missing", "not a regular file", "not a PNG image", "20000x20000 pixels,
// ..."). The chunks are left to png_chunks_fault.
std::optional<std::vector<unsigned char>> read_png(const std::filesystem::path& path, PngSize& size,
                                                   std::string& error);

// Walks a whole PNG file's chunks from the signature to IEND, checking each chunk's length and
// CRC-32. Returns what is wrong ("truncated", "damaged ... chunk", ...) or an empty string.
std::string png_chunks_fault(std::span<const unsigned char> file);

// One chunk of a PNG file: its four-letter type and its data.
struct PngChunk {
    std::string_view type;
    std::span<const unsigned char> data;
};

// The same walk, handing each intact chunk to `each` in order (IEND last); `each` returns a
// fault to stop the walk with, or "" to go on. Returns the first fault, or "".
std::string walk_png_chunks(std::span<const unsigned char> file,
                            const std::function<std::string(const PngChunk&)>& each);

}  // namespace brisamo::media
