// Fixtures for the audio tests: recordings of known content made in the test itself (a sweep
// whose every stretch differs from every other, so the heard time can be measured; a steady
// tone), an engine driven on the virtual clock, and a recorder of its trace.
#pragma once

#include "engine/audio/engine.hpp"
#include "engine/audio/vorbis_encode.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace brisamo::audio::testing {

constexpr int rate = Engine::sample_rate;
constexpr int frame_frames = 800;  // one app frame of 1/60 s

// A mono sweep from f0 to f1 Hz over `seconds`: the value at frame n is known exactly.
inline double sweep_at(double seconds, std::int64_t n, double f0 = 300, double f1 = 3000) {
    const double t = static_cast<double>(n) / rate;
    const double phase = 2 * std::numbers::pi * (f0 * t + (f1 - f0) * t * t / (2 * seconds));
    return 0.5 * std::sin(phase);
}

inline std::vector<float> sweep(double seconds) {
    std::vector<float> out(static_cast<std::size_t>(std::llround(seconds * rate)));
    for (std::size_t n = 0; n < out.size(); ++n)
        out[n] = static_cast<float>(sweep_at(seconds, static_cast<std::int64_t>(n)));
    return out;
}

inline std::vector<float> tone(double seconds, double hz, double amplitude, int channels = 1) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<float> out(frames * static_cast<std::size_t>(channels));
    for (std::size_t n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            out[n * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz *
                                                        static_cast<double>(n) / rate));
    return out;
}

inline std::vector<unsigned char> ogg(const std::vector<float>& samples, int channels = 1) {
    return encode_vorbis(samples, channels, rate, 0.9f);
}

inline double rms(const std::vector<float>& stereo) {
    double sum = 0;
    for (float s : stereo) sum += static_cast<double>(s) * s;
    return stereo.empty() ? 0 : std::sqrt(sum / static_cast<double>(stereo.size()));
}

// Which frame of a sweep of `seconds` the left channel of `stereo` begins with: the shift
// within ±`window` frames of `guess` at which the sweep matches best.
inline std::int64_t heard_frame(const std::vector<float>& stereo, double seconds,
                                std::int64_t guess, int window = 400) {
    const std::size_t frames = stereo.size() / 2;
    std::int64_t best = guess;
    double best_error = 1e300;
    for (std::int64_t shift = guess - window; shift <= guess + window; ++shift) {
        if (shift < 0) continue;
        double error = 0;
        for (std::size_t n = 0; n < frames; ++n) {
            double d = stereo[2 * n] - sweep_at(seconds, shift + static_cast<std::int64_t>(n));
            error += d * d;
        }
        if (error < best_error) {
            best_error = error;
            best = shift;
        }
    }
    return best;
}

// An engine on the virtual clock: every step() is one app frame, pump() then render(800).
struct Rig {
    Engine engine;
    std::vector<Event> events;
    std::vector<float> last;  // the last frame's samples

    explicit Rig(int voices = Engine::default_voice_count) : engine(voices) {
        engine.set_listener([this](const Event& e) { events.push_back(e); });
    }

    Handle add(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::string error = engine.add_sound(name, bytes, name + ".ogg");
        if (!error.empty()) return {};
        return engine.sound(name);
    }

    const std::vector<float>& step() {
        last.assign(2 * frame_frames, 0.0f);
        engine.pump();
        engine.render(last.data(), frame_frames);
        return last;
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) step();
    }

    int count(const std::string& what) const {
        int n = 0;
        for (const Event& e : events) n += e.what == what;
        return n;
    }
};

}  // namespace brisamo::audio::testing

#include <ogg/ogg.h>

namespace brisamo::audio::testing {

// Where each Ogg page of a file lies, for tests that damage or rewrite pages.
struct Page {
    std::size_t start = 0;
    std::size_t header_len = 0;
    std::size_t body_len = 0;
};

inline std::vector<Page> pages_of(const std::vector<unsigned char>& bytes) {
    std::vector<Page> out;
    std::size_t at = 0;
    while (at + 27 <= bytes.size()) {
        const std::size_t segments = bytes[at + 26];
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
        out.push_back({at, 27 + segments, body});
        at += 27 + segments + body;
    }
    return out;
}

inline void fix_checksum(std::vector<unsigned char>& bytes, const Page& p) {
    ogg_page page{bytes.data() + p.start, static_cast<long>(p.header_len),
                  bytes.data() + p.start + p.header_len, static_cast<long>(p.body_len)};
    ogg_page_checksum_set(&page);
}

inline std::int64_t granule_of(const std::vector<unsigned char>& bytes, const Page& p) {
    std::int64_t g = 0;
    for (int i = 7; i >= 0; --i) g = (g << 8) | bytes[p.start + 6 + static_cast<std::size_t>(i)];
    return g;
}

inline void set_granule(std::vector<unsigned char>& bytes, const Page& p, std::int64_t g) {
    for (int i = 0; i < 8; ++i)
        bytes[p.start + 6 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(g >> (8 * i));
    fix_checksum(bytes, p);
}

// Marks every packet that begins on page `index` as a header packet (its first bit set), which
// the decoder refuses as audio, and fixes the page's checksum: the file stays intact as Ogg,
// but that stretch of audio cannot be decoded.
inline void spoil_packets(std::vector<unsigned char>& bytes, std::size_t index) {
    const Page p = pages_of(bytes)[index];
    const bool continued = (bytes[p.start + 5] & 1) != 0;
    std::size_t offset = p.start + p.header_len;
    bool packet_start = !continued;
    for (std::size_t i = 0; i < p.header_len - 27; ++i) {
        const std::size_t lace = bytes[p.start + 27 + i];
        if (packet_start && lace > 0) bytes[offset] |= 1;
        offset += lace;
        packet_start = lace < 255;
    }
    fix_checksum(bytes, p);
}

}  // namespace brisamo::audio::testing
