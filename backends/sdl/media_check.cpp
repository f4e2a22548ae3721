#include "backends/sdl/media_check.hpp"

#include <cmath>

namespace brisamo::sdl {

std::filesystem::path art_path(const std::filesystem::path& media_dir, int scale,
                               const std::string& name) {
    return media_dir / "img" / (std::to_string(scale) + "x") / (name + ".png");
}

namespace {

// One PNG file: a regular file that can be read, of about `want_w` x `want_h` pixels (within
// `slack_w` and a pixel), its chunks intact; what is wrong, or nothing.
std::string check_png(const std::filesystem::path& path, double want_w, double want_h,
                      double slack_w, const char* source) {
    std::string error;
    media::PngSize size;
    auto bytes = media::read_png(path, size, error);
    if (!bytes) return error;
    if (std::abs(size.width - want_w) > slack_w || std::abs(size.height - want_h) > 1)
        return path.string() + ": " + std::to_string(size.width) + "x" +
               std::to_string(size.height) + " pixels, but " + source + " needs about " +
               std::to_string(std::lround(want_w)) + "x" + std::to_string(std::lround(want_h));
    if (std::string fault = png_chunks_fault(*bytes); !fault.empty())
        return path.string() + ": " + fault;
    return {};
}

}  // namespace

std::string check_art(const media::ImageSet& images, const std::filesystem::path& media_dir,
                      int scale) {
    for (const media::Image& image : images.all())
        if (std::string fault = check_png(art_path(media_dir, scale, image.name),
                                          image.width * scale * image.frames, image.height * scale,
                                          image.frames, "images.txt");
            !fault.empty())
            return fault;
    return {};
}

std::string check_margins(const media::Margins& margins, const media::ImageSet& images,
                          const std::filesystem::path& media_dir, int scale) {
    for (std::size_t i = 0; i < margins.size() && i < images.all().size(); ++i) {
        const media::Continuation& c = margins[i];
        const std::string& name = images.all()[i].name;
        const std::pair<const char*, double> sides[] = {{"above", c.above}, {"below", c.below}};
        for (const auto& [side, height] : sides) {
            if (height <= 0) continue;
            if (std::string fault = check_png(media::margin_path(media_dir, scale, name, side),
                                              540.0 * scale, height * scale, 1, "margins.txt");
                !fault.empty())
                return fault;
        }
    }
    return {};
}

}  // namespace brisamo::sdl
