// libFuzzer target: the image manifest's parser (media::ImageSet::parse, what start-up reads from
// media/images.txt) on arbitrary text. A refusal is one line naming the manifest and the line;
// a manifest it accepts holds finite numbers only (NaN, infinities and overflows refused) and
// gives every image a name it finds again and a press area around its drawing point.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/media/images.hpp"
#include "tools/fuzz/fuzz.hpp"

namespace brisamo::fuzz {
namespace {

void fail(const std::string& what) {
    fuzz::fail("fuzz_images", what);
}

int run_one(const std::uint8_t* data, std::size_t size) {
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
