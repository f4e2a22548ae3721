#include "backends/sdl/media_check.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace brisamo::sdl {

namespace {

std::uint32_t big_endian(std::span<const unsigned char> b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

}  // namespace

std::uint32_t png_crc32(std::span<const unsigned char> bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string png_chunks_fault(std::span<const unsigned char> file) {
    if (!png_size(file)) return "not a PNG image";
    std::size_t at = 8;
    while (true) {
        if (file.size() - at < 12) return "truncated";
        std::uint32_t length = big_endian(file.subspan(at, 4));
        if (length > file.size() - at - 12) return "truncated";
        auto type_and_data = file.subspan(at + 4, 4 + std::size_t{length});
        std::string type(reinterpret_cast<const char*>(type_and_data.data()), 4);
        if (png_crc32(type_and_data) != big_endian(file.subspan(at + 8 + length, 4)))
            return "damaged (bad checksum in a " + type + " chunk)";
        at += 12 + std::size_t{length};
        if (type == "IEND") return {};
    }
}

std::optional<PngSize> png_size(std::span<const unsigned char> head) {
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (head.size() < 24) return std::nullopt;
    for (int i = 0; i < 8; ++i)
        if (head[static_cast<std::size_t>(i)] != signature[i]) return std::nullopt;
    if (big_endian(head.subspan(8, 4)) != 13 || head[12] != 'I' || head[13] != 'H' ||
        head[14] != 'D' || head[15] != 'R')
        return std::nullopt;
    std::uint32_t w = big_endian(head.subspan(16, 4)), h = big_endian(head.subspan(20, 4));
    if (w == 0 || h == 0 || w > 1u << 15 || h > 1u << 15) return std::nullopt;
    return PngSize{static_cast<int>(w), static_cast<int>(h)};
}

std::filesystem::path art_path(const std::filesystem::path& media_dir, int scale,
                               const std::string& name) {
    return media_dir / "img" / (std::to_string(scale) + "x") / (name + ".png");
}

namespace {

// One PNG file: present, of about `want_w` x `want_h` pixels (within `slack_w` and a pixel), its
// chunks intact; what is wrong, or nothing.
std::string check_png(const std::filesystem::path& path, double want_w, double want_h,
                      double slack_w, const char* source) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return path.string() + ": missing";
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto size = png_size(bytes);
    if (!size) return path.string() + ": not a PNG image";
    if (std::abs(size->width - want_w) > slack_w || std::abs(size->height - want_h) > 1)
        return path.string() + ": " + std::to_string(size->width) + "x" +
               std::to_string(size->height) + " pixels, but " + source + " needs about " +
               std::to_string(std::lround(want_w)) + "x" + std::to_string(std::lround(want_h));
    if (std::string fault = png_chunks_fault(bytes); !fault.empty())
        return path.string() + ": " + fault;
    return {};
}

}  // namespace

std::string check_image_art(const media::ImageSet& images, int image,
                            const std::filesystem::path& media_dir, int scale) {
    const media::Image& meta = images.at(image);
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
    if (image < 0 || static_cast<std::size_t>(image) >= margins.size()) return {};
    const media::Continuation& c = margins[static_cast<std::size_t>(image)];
    double height = side == "above" ? c.above : c.below;
    if (height <= 0) return {};
    return check_png(media::margin_path(media_dir, scale, images.at(image).name, side),
                     540.0 * scale, height * scale, 1, "margins.txt");
}

std::string check_margins(const media::Margins& margins, const media::ImageSet& images,
                          const std::filesystem::path& media_dir, int scale) {
    for (std::size_t i = 0; i < margins.size() && i < images.all().size(); ++i)
        for (std::string_view side : {"above", "below"})
            if (std::string fault =
                    check_margin_art(margins, images, static_cast<int>(i), side, media_dir, scale);
                !fault.empty())
                return fault;
    return {};
}

}  // namespace brisamo::sdl
