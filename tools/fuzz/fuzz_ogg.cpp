// libFuzzer target: the recording loader on arbitrary bytes. A damaged file must end in one
// clean error line from add_sound, never a crash or a hang; what loads is then played for a few
// frames of 1/60 s, from the start and from a position the input picks, and every mixed sample
// must be a finite number within [-1, 1] and every position within [0, length).
//
// The input's first two bytes choose the playing (looped or not, where to seek); the rest is
// the file.
//
// The custom mutator: every Ogg page carries a CRC of itself, and libogg drops a page whose CRC
// is wrong, so nearly every plain mutation would only teach the fuzzer about dropped pages. After
// libFuzzer's own mutation the mutator writes every page's CRC anew (and now and then mutates
// only the inside of one page, keeping the page structure), so the mutated bytes reach the
// Vorbis decoder. One mutation in eight keeps its broken CRCs, so dropped pages stay covered.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/engine.hpp"
#include "engine/clock.hpp"
#include "tools/fuzz/fuzz.hpp"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace brisamo::fuzz {
namespace {

constexpr int frames_per_tick = audio::Engine::sample_rate / frames_per_second;
constexpr int ticks = 12;
constexpr std::size_t control_bytes = 2;

void fail(const std::string& what) {
    fuzz::fail("fuzz_ogg", what);
}

// ---- Ogg pages --------------------------------------------------------------------------------

// The page CRC: polynomial 0x04c11db7, not reflected, initial value 0, over the whole page with
// its CRC field taken as zero.
const std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
        table[i] = r;
    }
    return table;
}();

constexpr std::size_t header_size = 27;  // up to the segment count; the segment table follows
constexpr std::size_t crc_at = 22;

struct Page {
    std::size_t start, body, end;  // offsets of the page, its body, and just past it
};

// The pages found from `from` on: a capture pattern "OggS" whose header and body fit in the
// bytes. Bytes between pages are skipped, as libogg skips them.
std::vector<Page> pages(const std::uint8_t* data, std::size_t size, std::size_t from) {
    std::vector<Page> out;
    for (std::size_t at = from; at + header_size <= size;) {
        if (std::memcmp(data + at, "OggS", 4) != 0) {
            ++at;
            continue;
        }
        const std::size_t segments = data[at + 26];
        const std::size_t body = at + header_size + segments;
        if (body > size) break;
        std::size_t length = 0;
        for (std::size_t i = 0; i < segments; ++i) length += data[at + header_size + i];
        if (body + length > size) break;
        out.push_back({at, body, body + length});
        at = body + length;
    }
    return out;
}

void write_crc(std::uint8_t* data, const Page& page) {
    std::memset(data + page.start + crc_at, 0, 4);
    std::uint32_t crc = 0;
    for (std::size_t i = page.start; i < page.end; ++i)
        crc = (crc << 8) ^ crc_table[((crc >> 24) ^ data[i]) & 0xff];
    for (int i = 0; i < 4; ++i)
        data[page.start + crc_at + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// ---- the target -------------------------------------------------------------------------------

int run_one(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t how = size > 0 ? data[0] : 0;
    const std::uint8_t where = size > 1 ? data[1] : 0;
    const std::size_t skip = std::min<std::size_t>(size, control_bytes);
    std::vector<unsigned char> bytes(data + skip, data + size);

    audio::Engine engine(2);
    const std::string error = engine.add_sound("fuzzed", std::move(bytes), "fuzzed.ogg");
    const audio::Handle sound = engine.sound("fuzzed");
    if (!error.empty()) {
        check_error_line("fuzz_ogg", error, "fuzzed.ogg: ");
        if (sound.kind != audio::Handle::Kind::none) fail("a refused file left a sound behind");
        return 0;
    }
    const double length = engine.length(sound);
    if (!(length > 0) || !std::isfinite(length))
        fail("a loaded sound of length " + std::to_string(length));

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
                fail("position " + std::to_string(at) + " outside [0, " + std::to_string(length) +
                     ")");
        }
    }
    engine.stop_all();
    return 0;
}

std::size_t mutate(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed) {
    std::minstd_rand dice(seed);
    std::vector<Page> found = pages(data, size, control_bytes);
    if (!found.empty() && dice() % 2 == 0) {
        // Inside one page only: its segment table and length stay, its body changes.
        const Page& page = found[dice() % found.size()];
        if (page.end > page.body)
            LLVMFuzzerMutate(data + page.body, page.end - page.body, page.end - page.body);
    } else {
        size = LLVMFuzzerMutate(data, size, max_size);
    }
    if (dice() % 8 != 0)
        for (const Page& page : pages(data, size, control_bytes)) write_crc(data, page);
    return size;
}

}  // namespace
}  // namespace brisamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return brisamo::fuzz::run_one(data, size);
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
    return brisamo::fuzz::mutate(data, size, max_size, seed);
}
