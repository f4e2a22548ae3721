#include "backends/sdl/media_check.hpp"

#include <cmath>

namespace brisamo::sdl {

std::filesystem::path art_path(const std::filesystem::path& media_dir, int scale,
                               const std::string& name) {
    return media_dir / "img" / (std::to_string(scale) + "x") / (name + ".png");
}

std::string check_art(const media::ImageSet& images, const std::filesystem::path& media_dir,
                      int scale) {
    for (const media::Image& image : images.all()) {
        std::filesystem::path path = art_path(media_dir, scale, image.name);
        std::string error;
        media::PngSize size;
        auto bytes = media::read_png(path, size, error);
        if (!bytes) return error;
        double want_w = image.width * scale * image.frames, want_h = image.height * scale;
        if (std::abs(size.width - want_w) > image.frames || std::abs(size.height - want_h) > 1)
            return path.string() + ": " + std::to_string(size.width) + "x" +
                   std::to_string(size.height) + " pixels, but images.txt needs about " +
                   std::to_string(std::lround(want_w)) + "x" + std::to_string(std::lround(want_h));
        if (std::string fault = png_chunks_fault(*bytes); !fault.empty())
            return path.string() + ": " + fault;
    }
    return {};
}

}  // namespace brisamo::sdl
