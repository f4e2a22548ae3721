// libFuzzer target: the sound list's reader (audio::Engine::load_manifest, what start-up reads
// from media/sounds.txt) on arbitrary text. The text is written as sounds.txt into a media folder
// made for the process, which holds two short recordings, snd/tone.ogg and snd/stereo.ogg, for
// the lines to name. A refusal is one line; nothing crashes, hangs or throws.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/engine.hpp"
#include "engine/audio/vorbis_encode.hpp"
#include "tools/fuzz/fuzz.hpp"

namespace brisamo::fuzz {
namespace {

namespace fs = std::filesystem;

void fail(const std::string& what) {
    fuzz::fail("fuzz_sounds", what);
}

void write_file(const fs::path& path, const void* bytes, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    if (!out) fail("cannot write " + path.string());
}

// The process's media folder, removed when the process ends. The path is never destroyed: a
// function-local static would be destroyed before the exit handler that reads it (handlers run
// in the reverse order of their registration, and the static's destructor is registered after
// the handler, once the lambda returns), and the folder would stay behind.
const fs::path& media_dir() {
    static const fs::path& dir = []() -> const fs::path& {
        std::string pattern = (fs::temp_directory_path() / "brisamo-fuzz-sounds-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) fail("cannot make a media folder");
        const fs::path& made = *new fs::path(pattern);
        fs::create_directory(made / "snd");
        for (auto [name, seconds, channels] :
             {std::tuple{"tone.ogg", 1.0, 1}, {"stereo.ogg", 0.5, 2}}) {
            std::vector<float> samples(
                static_cast<std::size_t>(seconds * audio::Engine::sample_rate) * channels);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<float>(0.1 * std::sin(0.05 * i));
            const auto ogg =
                audio::encode_vorbis(samples, channels, audio::Engine::sample_rate, 0.0f);
            if (ogg.empty()) fail("cannot encode a recording");
            write_file(made / "snd" / name, ogg.data(), ogg.size());
        }
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(media_dir(), ec);
        });
        return made;
    }();
    return dir;
}

int run_one(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = media_dir();
    write_file(dir / "sounds.txt", data, size);
    audio::Engine engine(2);
    const std::string error = engine.load_manifest(dir);
    if (!error.empty()) {
        if (error.find('\n') != std::string::npos) fail("an error of more than one line: " + error);
        return 0;
    }
    return 0;
}

}  // namespace
}  // namespace brisamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return brisamo::fuzz::run_one(data, size);
}
