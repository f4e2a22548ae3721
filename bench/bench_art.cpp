// The art's decoders side by side: every 2x image and continuation of the install, read into
// memory first, decoded to a surface by the app's own reader (engine/media/png_decode.hpp) and by
// SDL_image, as decode_art would take them (palette images stay 8-bit in both). Milliseconds of
// CPU for the whole set.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "engine/media/png_decode.hpp"
#include "engine/media/storage.hpp"

namespace {

namespace fs = std::filesystem;

const std::vector<std::vector<unsigned char>>& art() {
    static const auto files = [] {
        std::vector<std::vector<unsigned char>> out;
        for (const char* folder : {"img/2x", "img/2x/margin"})
            for (const auto& entry : fs::directory_iterator(fs::path(BRISAMO_MEDIA_DIR) / folder)) {
                if (entry.path().extension() != ".png") continue;
                brisamo::media::ReadError why;
                auto bytes = brisamo::media::read_file(entry.path(),
                                                       brisamo::media::picture_file_limit, why);
                if (bytes && brisamo::media::png_form(*bytes)) out.push_back(std::move(*bytes));
            }
        return out;
    }();
    return files;
}

void BM_DecodeArtOwnReader(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& file : art()) {
            const auto form = brisamo::media::png_form(file);
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
                0, form->size.width, form->size.height, form->indexed ? 8 : 32,
                form->indexed ? SDL_PIXELFORMAT_INDEX8 : SDL_PIXELFORMAT_RGBA32);
            brisamo::media::PngPalette palette;
            std::string error;
            if (!brisamo::media::decode_png(file, *form, static_cast<unsigned char*>(s->pixels),
                                            static_cast<std::size_t>(s->pitch), palette, error))
                state.SkipWithError(error.c_str());
            SDL_FreeSurface(s);
        }
    }
    state.counters["images"] = static_cast<double>(art().size());
}
BENCHMARK(BM_DecodeArtOwnReader)->Unit(benchmark::kMillisecond);

void BM_DecodeArtSdlImage(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& file : art()) {
            SDL_Surface* s =
                IMG_Load_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
            if (!s) state.SkipWithError(IMG_GetError());
            SDL_FreeSurface(s);
        }
    }
    state.counters["images"] = static_cast<double>(art().size());
}
BENCHMARK(BM_DecodeArtSdlImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
