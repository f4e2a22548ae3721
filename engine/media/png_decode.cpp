#include "engine/media/png_decode.hpp"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace brisamo::media {

namespace {

std::uint32_t pixel_bytes(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    const unsigned char bytes[4] = {r, g, b, a};
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

// What each thread keeps from one decode to the next: the decompressor, the joined IDAT data
// (when the file has more than one IDAT chunk) and the inflated rows, each grown to the
// largest image it has held, up to `kept_bytes`. A larger buffer goes back after its decode:
// the main thread decodes a font atlas (768 KiB of rows at 3x) and, on the web, every image,
// and would hold the largest of them resident for the rest of the run.
struct Scratch {
    static constexpr std::size_t kept_bytes = 256 * 1024;
    struct Free {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    std::unique_ptr<libdeflate_decompressor, Free> inflater{libdeflate_alloc_decompressor()};
    std::vector<unsigned char> joined, rows;

    void trim() {
        for (std::vector<unsigned char>* buffer : {&joined, &rows})
            if (buffer->capacity() > kept_bytes) std::vector<unsigned char>().swap(*buffer);
    }
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

unsigned char paeth(unsigned char a, unsigned char b, unsigned char c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes row filter `filter` of `in` into `out` (`n` bytes, `bpp` a pixel), given the row
// above it as already unfiltered (`up`, or null for the first row). False for an unknown one.
bool unfilter(unsigned filter, const unsigned char* in, unsigned char* out, const unsigned char* up,
              std::size_t n, std::size_t bpp) {
    switch (filter) {
        case 0:
            std::memcpy(out, in, n);
            return true;
        case 1:
            for (std::size_t i = 0; i < n; ++i)
                out[i] = static_cast<unsigned char>(in[i] + (i >= bpp ? out[i - bpp] : 0));
            return true;
        case 2:
            for (std::size_t i = 0; i < n; ++i)
                out[i] = static_cast<unsigned char>(in[i] + (up ? up[i] : 0));
            return true;
        case 3:
            for (std::size_t i = 0; i < n; ++i) {
                const unsigned left = i >= bpp ? out[i - bpp] : 0, above = up ? up[i] : 0;
                out[i] = static_cast<unsigned char>(in[i] + (left + above) / 2);
            }
            return true;
        case 4:
            for (std::size_t i = 0; i < n; ++i) {
                const unsigned char left = i >= bpp ? out[i - bpp] : 0, above = up ? up[i] : 0,
                                    corner = up && i >= bpp ? up[i - bpp] : 0;
                out[i] = static_cast<unsigned char>(in[i] + paeth(left, above, corner));
            }
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<PngForm> png_form(std::span<const unsigned char> file) {
    const auto size = png_size(file);
    if (!size || file.size() < 29) return std::nullopt;
    // IHDR's data: width, height, bit depth, colour type, compression, filter method, interlace.
    const unsigned char* ihdr = file.data() + 16;
    const unsigned depth = ihdr[8], colour = ihdr[9];
    if (depth != 8 || (colour != 3 && colour != 6) || ihdr[10] != 0 || ihdr[11] != 0 ||
        ihdr[12] != 0)
        return std::nullopt;
    return PngForm{*size, colour == 3};
}

bool decode_png(std::span<const unsigned char> file, const PngForm& form, unsigned char* pixels,
                std::size_t pitch, PngPalette& palette, std::string& error) {
    // The limits bound the buffers' sizes, whoever calls.
    if (std::string fault = png_size_fault(form.size); !fault.empty()) {
        error = fault;
        return false;
    }
    Scratch& s = scratch();
    struct Trim {
        Scratch& s;
        ~Trim() { s.trim(); }
    } trim{s};
    if (!s.inflater) {
        error = "cannot start decoding (no memory)";
        return false;
    }
    std::span<const unsigned char> plte, trns, idat;
    std::size_t idat_chunks = 0, idat_bytes = 0;
    const unsigned char* idat_end = nullptr;  // one past the data of the IDAT chunk before
    bool idat_apart = false;                  // IDAT chunks not one after the other
    // The first walk finds the chunks and checks them; the IDAT data is joined only when there
    // is more than one chunk of it.
    error = walk_png_chunks(file, [&](const PngChunk& c) -> std::string {
        if (c.type == "PLTE")
            plte = c.data;
        else if (c.type == "tRNS")
            trns = c.data;
        else if (c.type == "IDAT") {
            if (idat_chunks > 0 && c.data.data() - 12 != idat_end) idat_apart = true;
            idat = c.data;
            idat_end = c.data.data() + c.data.size();
            ++idat_chunks;
            idat_bytes += c.data.size();
        }
        return {};
    });
    if (!error.empty()) return false;
    if (idat_apart) {
        error = "damaged (IDAT chunks apart)";
        return false;
    }
    if (form.indexed) {
        if (plte.empty() || plte.size() % 3 != 0 || plte.size() > 768) {
            error = "damaged (no palette, or one of a wrong size)";
            return false;
        }
        palette.fill(0);
        for (std::size_t i = 0; i < plte.size() / 3; ++i)
            palette[i] = pixel_bytes(plte[3 * i], plte[3 * i + 1], plte[3 * i + 2],
                                     i < trns.size() ? trns[i] : 255);
    }
    if (idat_chunks > 1) {
        s.joined.resize(idat_bytes);
        std::size_t at = 0;
        walk_png_chunks(file, [&](const PngChunk& c) -> std::string {
            if (c.type == "IDAT") {
                std::memcpy(s.joined.data() + at, c.data.data(), c.data.size());
                at += c.data.size();
            }
            return {};
        });
        idat = s.joined;
    }
    const std::size_t bpp = static_cast<std::size_t>(form.bytes_per_pixel());
    const std::size_t row = static_cast<std::size_t>(form.size.width) * bpp;
    const std::size_t height = static_cast<std::size_t>(form.size.height);
    s.rows.resize((row + 1) * height);
    if (libdeflate_zlib_decompress(s.inflater.get(), idat.data(), idat.size(), s.rows.data(),
                                   s.rows.size(), nullptr) != LIBDEFLATE_SUCCESS) {
        error = "damaged image data";
        return false;
    }
    for (std::size_t y = 0; y < height; ++y) {
        const unsigned char* in = s.rows.data() + y * (row + 1);
        unsigned char* out = pixels + y * pitch;
        if (!unfilter(in[0], in + 1, out, y > 0 ? out - pitch : nullptr, row, bpp)) {
            error = "damaged image data (row filter " + std::to_string(in[0]) + ")";
            return false;
        }
    }
    return true;
}

}  // namespace brisamo::media
