// libFuzzer target: the image manifest's parser (media::ImageSet::parse, what start-up reads from
// media/images.txt) on arbitrary text, and the app's own PNG reader (media::decode_png) on an
// input that begins as a PNG does. A refusal is one line naming the manifest and the line;
// a manifest it accepts holds finite numbers only (NaN, infinities and overflows refused) and
// gives every image a name it finds again and a press area around its drawing point. A PNG is
// decoded as it stands and again with every chunk's CRC-32 made to fit, so that mutations reach
// the inflating and the row filters: either way the reader decodes it or says why in one line,
// within the pixels it was given, and a second decode gives the same pixels.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/media/checksum.hpp"
#include "engine/media/images.hpp"
#include "engine/media/png_decode.hpp"
#include "tools/fuzz/fuzz.hpp"

namespace brisamo::fuzz {
namespace {

void fail(const std::string& what) {
    fuzz::fail("fuzz_images", what);
}

// Decodes `file` twice when it is of the reader's form; small pictures only, so that each run
// stays fast (the limits themselves are checked by decode_png).
void decode_twice(const std::vector<unsigned char>& file) {
    const auto form = media::png_form(file);
    if (!form) return;
    const std::int64_t pixels = std::int64_t{form->size.width} * form->size.height;
    if (pixels > 1 << 20) return;
    const std::size_t pitch = static_cast<std::size_t>(form->size.width) * form->bytes_per_pixel();
    std::vector<unsigned char> first(pitch * form->size.height), second(first.size(), 0xAB);
    media::PngPalette palette;
    std::string error;
    if (!media::decode_png(file, *form, first.data(), pitch, palette, error)) {
        if (error.empty() || error.find('\n') != std::string::npos)
            fail("a refusal that is not one line: '" + error + "'");
        return;
    }
    if (!error.empty()) fail("a decoded picture with an error: " + error);
    if (!media::decode_png(file, *form, second.data(), pitch, palette, error) || first != second)
        fail("a second decode of the same file gave other pixels");
}

// `file` with every whole chunk's CRC-32 recomputed.
std::vector<unsigned char> checksums_fitted(std::vector<unsigned char> file) {
    std::size_t at = 8;
    while (file.size() - at >= 12) {
        const std::size_t length = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                                   std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (length > file.size() - at - 12) break;
        const std::uint32_t crc = media::crc32(std::span(file).subspan(at + 4, 4 + length));
        for (int k = 0; k < 4; ++k)
            file[at + 8 + length + k] = static_cast<unsigned char>(crc >> (24 - 8 * k));
        at += 12 + length;
    }
    return file;
}

int run_one(const std::uint8_t* data, std::size_t size) {
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
        const std::vector<unsigned char> file(data, data + size);
        decode_twice(file);
        decode_twice(checksums_fitted(file));
        return 0;
    }
    Bytes in(data, size);
    std::string error;
    const auto set = media::ImageSet::parse(in.rest(), "images.txt", error);
    if (!set) {
        check_error_line("fuzz_images", error, "images.txt:");
        return 0;
    }
    for (std::size_t i = 0; i < set->all().size(); ++i) {
        const media::Image& image = set->all()[i];
        if (set->find(image.name) != static_cast<int>(i))
            fail("image `" + image.name + "` is not found at its place");
        for (double v : {image.width, image.height, image.origin_x, image.origin_y})
            if (!std::isfinite(v))
                fail("image `" + image.name + "` has a number that is not finite");
        if (image.frames < 1)
            fail("image `" + image.name + "` has " + std::to_string(image.frames) + " frames");
        // The area where the element is drawn at a few places of the room, its corners included.
        for (double at : {0.0, 270.0, -1.0, 640.0}) {
            const media::Box box = set->area(static_cast<int>(i), at, at);
            if (!(box.left <= box.right && box.top <= box.bottom))
                fail("image `" + image.name + "` has an area turned inside out");
        }
    }
    return 0;
}

}  // namespace
}  // namespace brisamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return brisamo::fuzz::run_one(data, size);
}
