// A canonical 44-byte RIFF header followed by little-endian 16-bit samples.
#include "engine/audio/wav.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/media/storage.hpp"

namespace brisamo::audio {

namespace {

// Builds a whole WAV file in a byte vector and hands it to storage in one call. The small helpers
// append values low byte first by shifting, so the result does not depend on the machine's byte
// order. The size limit is tested before any size is computed.
void put16(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void put_tag(std::vector<unsigned char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

std::string write_wav(const std::filesystem::path& path, std::span<const float> samples) {
    constexpr std::uint32_t rate = 48000;
    constexpr std::uint32_t channels = 2;
    constexpr std::uint32_t bytes_per_sample = 2;
    if (samples.size() / channels > wav_max_frames)
        return path.string() + ": " + std::to_string(samples.size() / channels) +
               " frames of audio are more than a WAV file holds (" +
               std::to_string(wav_max_frames) + ")";
    // Cannot wrap after the test above: at most 1073741814 frames give 4294967256 bytes, and
    // adding 36 still fits in 32 bits.
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size()) * bytes_per_sample;
    std::vector<unsigned char> out;
    out.reserve(44 + data_bytes);
    put_tag(out, "RIFF");
    put32(out, 36 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, channels);
    put32(out, rate);
    put32(out, rate * channels * bytes_per_sample);
    put16(out, channels * bytes_per_sample);
    put16(out, 8 * bytes_per_sample);
    put_tag(out, "data");
    put32(out, data_bytes);
    for (float s : samples) {
        // NaN is replaced first because clamp would pass it through, and lround has no defined
        // result for it.
        float clamped = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends in range: 1.0 gives 32767, -1.0 gives -32767, and 0.5
        // rounds from 16383.5 to 16384.
        auto v = static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
        put16(out, static_cast<std::uint16_t>(v));
    }
    return media::write_whole_file(path, out);
}

}  // namespace brisamo::audio
