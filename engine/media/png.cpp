/*
 * Checks a PNG's container without decoding pixels. png_size judges the first 24 bytes alone; the
 * chunk walk begins with that test, then steps through the file by chunk lengths, checking CRC-32s
 * up to IEND. read_png stops after the header and the size limits, so damage further in shows only
 * when its caller runs the walk. The spans a walk hands out point into the caller's bytes and last
 * only as long as those.
 */
#include "engine/media/png.hpp"

#include "engine/media/checksum.hpp"
#include "engine/media/storage.hpp"

namespace brisamo::media {

namespace {

std::uint32_t big_endian(std::span<const unsigned char> b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

// "a IDAT chunk", or "a chunk" when the type is not four letters (the line must stay one line).
std::string chunk_name(std::string_view type) {
    for (char c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return "a chunk";
    return "a " + std::string(type) + " chunk";
}

}  // namespace

std::string walk_png_chunks(std::span<const unsigned char> file,
                            const std::function<std::string(const PngChunk&)>& each) {
    if (!png_size(file)) return "not a PNG image";
    std::size_t at = 8;
    while (true) {
        // A chunk takes 12 bytes besides its data: length, type and CRC, 4 each. `at` never passes
        // the file's end, as png_size asked for 24 bytes and the next test bounds every step, so
        // the subtraction cannot wrap.
        if (file.size() - at < 12) return "truncated";
        std::uint32_t length = big_endian(file.subspan(at, 4));
        // Compared with what is left rather than added to `at`: with 100 bytes and `at` 33, a
        // length of 55 passes and 56 does not.
        if (length > file.size() - at - 12) return "truncated";
        auto type_and_data = file.subspan(at + 4, 4 + std::size_t{length});
        const std::string_view type(reinterpret_cast<const char*>(type_and_data.data()), 4);
        // The CRC covers the type and the data, but not the length.
        if (crc32(type_and_data) != big_endian(file.subspan(at + 8 + length, 4)))
            return "damaged (bad checksum in " + chunk_name(type) + ")";
        if (std::string fault = each({type, type_and_data.subspan(4)}); !fault.empty())
            return fault;
        at += 12 + std::size_t{length};
        if (type == "IEND") return {};
    }
}

std::string png_chunks_fault(std::span<const unsigned char> file) {
    return walk_png_chunks(file, [](const PngChunk&) { return std::string(); });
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
    // The upper bound is the largest 32-bit int, so the casts below keep the value.
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return std::nullopt;
    return PngSize{static_cast<int>(w), static_cast<int>(h)};
}

std::string png_size_fault(PngSize size) {
    const std::string pixels = std::to_string(size.width) + "x" + std::to_string(size.height);
    if (size.width > png_side_limit || size.height > png_side_limit)
        return pixels + " pixels, more than " + std::to_string(png_side_limit) + " on a side";
    // 16384x1024 is exactly the limit of 16777216 and passes; 16384x1025 is refused.
    if (std::int64_t{size.width} * size.height > png_pixel_limit)
        return pixels + " pixels, more than " + std::to_string(png_pixel_limit) + " in all";
    return {};
}

std::optional<std::vector<unsigned char>> read_png(const std::filesystem::path& path, PngSize& size,
                                                   std::string& error) {
    ReadError why;
    auto bytes = read_file(path, picture_file_limit, why);
    if (!bytes) {
        error = path.string() + ": " + why.reason;
        return std::nullopt;
    }
    auto header = png_size(*bytes);
    if (!header) {
        error = path.string() + ": not a PNG image";
        return std::nullopt;
    }
    if (std::string fault = png_size_fault(*header); !fault.empty()) {
        error = path.string() + ": " + fault;
        return std::nullopt;
    }
    // Set only once every check has passed; on failure the caller's `size` is untouched.
    size = *header;
    return bytes;
}

}  // namespace brisamo::media
