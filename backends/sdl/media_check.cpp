/*
 * Compares the PNG files of the art with what the manifests say of them, without decoding pixels.
 * The per-file checks work out the expected size at a scale and leave the reading, size and chunk
 * tests to check_png(); the whole-set checks loop over them and stop at the first fault. An empty
 * string means no fault throughout, and no state is kept between calls.
 */
#include "backends/sdl/media_check.hpp"

#include <cmath>

namespace brisamo::sdl {

std::filesystem::path art_path(const std::filesystem::path& media_dir, int scale,
                               const std::string& name) {
    return media::image_path(media_dir, scale, name);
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
    // Size comes before the chunk walk, so a file of the wrong size is reported as that even if
    // its chunks are damaged too.
    if (std::abs(size.width - want_w) > slack_w || std::abs(size.height - want_h) > 1)
        return path.string() + ": " + std::to_string(size.width) + "x" +
               std::to_string(size.height) + " pixels, but " + source + " needs about " +
               std::to_string(std::lround(want_w)) + "x" + std::to_string(std::lround(want_h));
    if (std::string fault = png_chunks_fault(*bytes); !fault.empty())
        return path.string() + ": " + fault;
    return {};
}

}  // namespace

std::string check_image_art(const media::ImageSet& images, int image,
                            const std::filesystem::path& media_dir, int scale) {
    const media::Image& meta = images.at(image);
    // Frames lie side by side and each may round by a pixel: a 100x50 image of 4 frames at scale 2
    // should be 800x100, and widths from 796 to 804 pass.
    return check_png(art_path(media_dir, scale, meta.name), meta.width * scale * meta.frames,
                     meta.height * scale, meta.frames, "images.txt");
}

std::string check_art(const media::ImageSet& images, const std::filesystem::path& media_dir,
                      int scale) {
    for (std::size_t i = 0; i < images.all().size(); ++i)
        if (std::string fault = check_image_art(images, static_cast<int>(i), media_dir, scale);
            !fault.empty())
            return fault;
    return {};
}

std::string check_margin_art(const media::Margins& margins, const media::ImageSet& images,
                             int image, std::string_view side,
                             const std::filesystem::path& media_dir, int scale) {
    // An image beyond the end of the margins list has no continuations, so it passes.
    if (image < 0 || static_cast<std::size_t>(image) >= margins.size()) return {};
    const media::Continuation& c = margins[static_cast<std::size_t>(image)];
    double height = side == "above" ? c.above : c.below;
    if (height <= 0) return {};
    // A continuation of height 120 at scale 2 should be 1080x240, within one pixel each way.
    return check_png(media::margin_path(media_dir, scale, images.at(image).name, side),
                     540.0 * scale, height * scale, 1, "margins.txt");
}

std::string check_margins(const media::Margins& margins, const media::ImageSet& images,
                          const std::filesystem::path& media_dir, int scale) {
    // Entry i of margins belongs to image i; stopping at the shorter list keeps images.at() in
    // range.
    for (std::size_t i = 0; i < margins.size() && i < images.all().size(); ++i)
        for (std::string_view side : {"above", "below"})
            if (std::string fault =
                    check_margin_art(margins, images, static_cast<int>(i), side, media_dir, scale);
                !fault.empty())
                return fault;
    return {};
}

}  // namespace brisamo::sdl
