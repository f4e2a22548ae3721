// libFuzzer target: the recording loader on arbitrary bytes. A damaged file must end in one
// clean error line from add_sound, never a crash or a hang; what loads is then played for a few
// frames of 1/60 s, from the start and from a position the input picks, and every mixed sample
// must be a finite number within [-1, 1] and every position within [0, length).
//
// The input's first two bytes choose the playing (looped or not, where to seek); the rest is
// the file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/engine.hpp"
#include "engine/clock.hpp"

namespace brisamo::fuzz {
namespace {

constexpr int frames_per_tick = audio::Engine::sample_rate / frames_per_second;
constexpr int ticks = 12;

void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_ogg: %s\n", what.c_str());
    std::abort();
}

int run_one(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t how = size > 0 ? data[0] : 0;
    const std::uint8_t where = size > 1 ? data[1] : 0;
    const std::size_t skip = std::min<std::size_t>(size, 2);
    std::vector<unsigned char> bytes(data + skip, data + size);

    audio::Engine engine(2);
    const std::string error = engine.add_sound("fuzzed", std::move(bytes), "fuzzed.ogg");
    const audio::Handle sound = engine.sound("fuzzed");
    if (!error.empty()) {
        if (error.find('\n') != std::string::npos) fail("an error of more than one line: " + error);
        if (error.rfind("fuzzed.ogg: ", 0) != 0) fail("an error that does not name the file: " + error);
        if (sound.kind != audio::Handle::Kind::none) fail("a refused file left a sound behind");
        return 0;
    }
    const double length = engine.length(sound);
    if (!(length > 0) || !std::isfinite(length)) fail("a loaded sound of length " + std::to_string(length));

    const audio::Handle voice = engine.start(sound, 5, (how & 1) != 0);
    std::vector<float> out(static_cast<std::size_t>(frames_per_tick * audio::Engine::channels));
    for (int tick = 0; tick < ticks; ++tick) {
        if (tick == ticks / 2) engine.set_position(voice, length * where / 255.0);
        if (tick == ticks / 2 + 1 && (how & 2)) engine.pause(voice);
        if (tick == ticks / 2 + 2 && (how & 2)) engine.resume(voice);
        engine.pump();
        engine.render(out.data(), frames_per_tick);
        for (float x : out)
            if (!(std::fabs(x) <= 1.0f)) fail("a mixed sample of " + std::to_string(x));
        if (engine.is_playing(voice)) {
            const double at = engine.position(voice);
            if (!(at >= 0 && at < length))
                fail("position " + std::to_string(at) + " outside [0, " + std::to_string(length) + ")");
        }
    }
    engine.stop_all();
    return 0;
}

}  // namespace
}  // namespace brisamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return brisamo::fuzz::run_one(data, size);
}
