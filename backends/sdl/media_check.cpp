#include "backends/sdl/media_check.hpp"

#include <cmath>

namespace brisamo::sdl {

std::filesystem::path art_path(const std::filesystem::path& media_dir, int scale,
                               const std::string& name) {
    return media_dir / "img" / (std::to_string(scale) + "x") / (name + ".png");
}

namespace {

// One PNG file, `file` in the media folder: a regular file that can be read, of about `want_w` x
// `want_h` pixels (within `slack_w` and a pixel), its chunks intact, and as `sums` lists it; its
// bytes, or nothing and `error` says what is wrong.
std::optional<std::vector<unsigned char>> read_png(const std::filesystem::path& media_dir,
                                                   const std::filesystem::path& file,
                                                   double want_w, double want_h, double slack_w,
                                                   const char* source, const media::Checksums* sums,
                                                   std::string& error) {
    const std::filesystem::path path = media_dir / file;
    media::PngSize size;
    auto bytes = media::read_png(path, size, error);
    if (!bytes) return std::nullopt;
    if (std::abs(size.width - want_w) > slack_w || std::abs(size.height - want_h) > 1) {
        error = path.string() + ": " + std::to_string(size.width) + "x" +
                std::to_string(size.height) + " pixels, but " + source + " needs about " +
                std::to_string(std::lround(want_w)) + "x" + std::to_string(std::lround(want_h));
        return std::nullopt;
    }
    if (std::string fault = png_chunks_fault(*bytes); !fault.empty()) {
        error = path.string() + ": " + fault;
        return std::nullopt;
    }
    if (sums && !(error = sums->compare(file.generic_string(), *bytes)).empty()) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::vector<unsigned char>> read_art(const media::ImageSet& images, int image,
                                                   const std::filesystem::path& media_dir,
                                                   int scale, const media::Checksums* sums,
                                                   std::string& error) {
    const media::Image& meta = images.at(image);
    return read_png(media_dir, art_path({}, scale, meta.name),
                    meta.width * scale * meta.frames, meta.height * scale, meta.frames,
                    "images.txt", sums, error);
}

std::optional<std::vector<unsigned char>> read_margin_art(const media::Margins& margins,
                                                          const media::ImageSet& images, int image,
                                                          std::string_view side,
                                                          const std::filesystem::path& media_dir,
                                                          int scale, const media::Checksums* sums,
                                                          std::string& error) {
    error.clear();
    if (image < 0 || static_cast<std::size_t>(image) >= margins.size()) return std::nullopt;
    const media::Continuation& c = margins[static_cast<std::size_t>(image)];
    const double height = side == "above" ? c.above : c.below;
    if (height <= 0) return std::nullopt;
    return read_png(media_dir, media::margin_path({}, scale, images.at(image).name, side),
                    540.0 * scale, height * scale, 1, "margins.txt", sums, error);
}

std::string check_art(const media::ImageSet& images, const std::filesystem::path& media_dir,
                      int scale) {
    std::string error;
    for (std::size_t i = 0; i < images.all().size(); ++i)
        if (!read_art(images, static_cast<int>(i), media_dir, scale, nullptr, error)) return error;
    return {};
}

std::string check_margins(const media::Margins& margins, const media::ImageSet& images,
                          const std::filesystem::path& media_dir, int scale) {
    std::string error;
    for (std::size_t i = 0; i < margins.size() && i < images.all().size(); ++i)
        for (std::string_view side : {"above", "below"})
            if (!read_margin_art(margins, images, static_cast<int>(i), side, media_dir, scale,
                                 nullptr, error) &&
                !error.empty())
                return error;
    return {};
}

}  // namespace brisamo::sdl
