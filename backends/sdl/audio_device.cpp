/*
 * SDL's audio thread pulls samples from the engine through the callback, which also counts the
 * requests for other threads to read.
 */
#include "backends/sdl/audio_device.hpp"

#include <algorithm>
#include <atomic>

namespace brisamo::sdl {

namespace {

// Never reset, so the count runs on from one device to the next.
std::atomic<std::uint64_t> callbacks{0};

void audio_callback(void* user, Uint8* stream, int bytes) {
    callbacks.fetch_add(1, std::memory_order_relaxed);
    auto* engine = static_cast<audio::Engine*>(user);
    auto* out = reinterpret_cast<float*>(stream);
    int frames = bytes / static_cast<int>(sizeof(float) * audio::Engine::channels);
    // A 16384-byte request, at 8 bytes a stereo frame, is rendered as two runs of 1024.
    while (frames > 0) {
        int n = std::min(frames, audio_buffer_frames);
        engine->render(out, n);
        out += n * audio::Engine::channels;
        frames -= n;
    }
}

}  // namespace

std::uint64_t audio_callbacks() {
    return callbacks.load(std::memory_order_relaxed);
}

SDL_AudioDeviceID open_audio_device(audio::Engine& engine) {
    SDL_AudioSpec want{}, have{};
    want.freq = audio::Engine::sample_rate;
    want.format = AUDIO_F32SYS;
    want.channels = audio::Engine::channels;
    want.samples = audio_buffer_frames;
    want.callback = audio_callback;
    want.userdata = &engine;
    // Allowing no changes makes SDL convert for the hardware, so the callback's float stereo
    // arithmetic holds on any device.
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

}  // namespace brisamo::sdl
