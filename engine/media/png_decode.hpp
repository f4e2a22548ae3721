// The app's own PNG reader, for the form the media pipeline writes: 8 bits a sample, a palette
// (with or without tRNS alpha) or RGBA, not interlaced. The chunks are walked as png.hpp walks
// them (every CRC-32 checked), the IDAT data joined and inflated at once with libdeflate into
// a buffer each thread reuses (one of a large image is let go after it), and the rows
// unfiltered straight into the caller's pixels. Any other form is left to the caller's general
// loader, which decodes it as before.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/media/png.hpp"

namespace brisamo::media {

// What a PNG holds, from its header alone, when it is of the form above.
struct PngForm {
    PngSize size;
    bool indexed = false;  // 1 byte a pixel, an index into the palette; else 4 bytes, R G B A

    int bytes_per_pixel() const { return indexed ? 1 : 4; }
};

// The form of `file` when this reader decodes it; nothing for any other PNG (another bit
// depth or colour type, interlaced) or bytes that are not a PNG.
std::optional<PngForm> png_form(std::span<const unsigned char> file);

// Each palette index's pixel: its four bytes R, G, B, A in memory order. The alpha is tRNS's
// entry (255 past its end); an index past the palette's end is transparent black.
using PngPalette = std::array<std::uint32_t, 256>;

// Decodes `file`, whose form png_form gave, into `pixels`: `form.size.height` rows of
// `form.size.width * form.bytes_per_pixel()` bytes, `pitch` bytes apart; `palette` gets the
// palette of an indexed image. True, or false and `error` says what is wrong ("damaged (bad
// checksum in a IDAT chunk)", "damaged image data", "no palette", ...).
bool decode_png(std::span<const unsigned char> file, const PngForm& form, unsigned char* pixels,
                std::size_t pitch, PngPalette& palette, std::string& error);

}  // namespace brisamo::media
