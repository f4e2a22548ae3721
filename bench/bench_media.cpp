// What start-up spends on the media besides drawing: the install's integrity check (every file
// of media/ read and its CRC-32 compared with checksums.txt), the CRC-32 itself, and loading the
// sound list (every recording read once: its pages walked, a CRC-32 per block noted, its headers
// decoded). Each runs on the real media, from the page cache after the first iteration.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "engine/audio/engine.hpp"
#include "engine/media/checksum.hpp"
#include "engine/media/integrity.hpp"

namespace {

using namespace brisamo;

double media_bytes() {
    double total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(BRISAMO_MEDIA_DIR))
        if (entry.is_regular_file() && entry.path().string().find("/src/") == std::string::npos)
            total += static_cast<double>(entry.file_size());
    return total;
}

void BM_CheckInstall(benchmark::State& state) {
    for (auto _ : state) {
        const std::string error = media::check_install(BRISAMO_MEDIA_DIR);
        if (!error.empty()) state.SkipWithError(error.c_str());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(media_bytes() * static_cast<double>(state.iterations())));
}
BENCHMARK(BM_CheckInstall)->Unit(benchmark::kMillisecond);

void BM_Crc32(benchmark::State& state) {
    std::vector<unsigned char> bytes(1 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 131);
    for (auto _ : state) benchmark::DoNotOptimize(media::crc32(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size() * state.iterations()));
}
BENCHMARK(BM_Crc32);

void BM_LoadSoundList(benchmark::State& state) {
    for (auto _ : state) {
        audio::Engine engine;
        const std::string error = engine.load_manifest(BRISAMO_MEDIA_DIR);
        if (!error.empty()) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_LoadSoundList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
