// The audio engine's cost: mixing a streamed stereo song and a mono narration against
// libvorbisfile decoding the same two streams alone, a seek in a four-minute song (held in memory
// and streamed from a file), the heap a playing song takes, and how long render() and the main
// thread's hold of the lock take while the main thread starts and stops 16 voices beside the
// audio device's thread. The recordings are made here with libvorbisenc: a chord with vibrato
// over a little noise, so the encoder spends a song-like bit rate on them.
#include "engine/audio/engine.hpp"
#include "engine/audio/vorbis_encode.hpp"
#include "engine/audio/vorbis_stream.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace brisamo::audio;

constexpr int rate = Engine::sample_rate;
constexpr int frame_frames = 800;  // one app frame

std::vector<unsigned char> make_recording(double seconds, int channels) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> pcm(frames * static_cast<std::size_t>(channels));
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    const double notes[] = {220, 277.18, 329.63, 440};
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / rate;
        for (int c = 0; c < channels; ++c) {
            double s = 0;
            for (double f : notes)
                s += 0.12 * std::sin(2 * std::numbers::pi * f * (t + 0.002 * c) +
                                     0.3 * std::sin(2 * std::numbers::pi * 5 * t));
            pcm[n * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<float>(s) + noise(random);
        }
    }
    return encode_vorbis(pcm, channels, rate, 0.5f);
}

const std::vector<unsigned char>& song() {  // 30 s, stereo
    static const std::vector<unsigned char> bytes = make_recording(30, 2);
    return bytes;
}
const std::vector<unsigned char>& narration() {  // 20 s, mono
    static const std::vector<unsigned char> bytes = make_recording(20, 1);
    return bytes;
}
const std::vector<unsigned char>& long_song() {  // 4 min, stereo
    static const std::vector<unsigned char> bytes = make_recording(240, 2);
    return bytes;
}

// Real-time factor: seconds of audio produced per second of wall time.
void count_audio(benchmark::State& state, double frames_per_iteration) {
    state.counters["x_realtime"] =
        benchmark::Counter(frames_per_iteration * static_cast<double>(state.iterations()) / rate,
                           benchmark::Counter::kIsRate);
}

// The headless path on one core: every app frame pumps (decodes ahead) and renders 800 frames.
void BM_MixSongAndNarration(benchmark::State& state) {
    Engine engine;
    engine.add_sound("song", song(), "song");
    engine.add_sound("narration", narration(), "narration");
    engine.start(engine.sound("song"), 0, true);
    engine.start(engine.sound("narration"), 10, true);
    std::vector<float> out(2 * frame_frames);
    for (auto _ : state) {
        engine.pump();
        engine.render(out.data(), frame_frames);
        benchmark::DoNotOptimize(out.data());
    }
    count_audio(state, frame_frames);
    state.counters["underruns"] = static_cast<double>(engine.underruns());
}
BENCHMARK(BM_MixSongAndNarration);

// The same two streams decoded by libvorbisfile alone, 800 frames of each per iteration.
void BM_DecodeAloneSongAndNarration(benchmark::State& state) {
    VorbisReader readers[2];
    readers[0].open(song());
    readers[1].open(narration());
    for (auto _ : state) {
        for (VorbisReader& r : readers) {
            int left = frame_frames;
            while (left > 0) {
                float** pcm = nullptr;
                int link = 0;
                long got = ov_read_float(&r.file(), &pcm, left, &link);
                if (got <= 0) {
                    ov_pcm_seek(&r.file(), 0);
                    continue;
                }
                benchmark::DoNotOptimize(pcm[0][0]);
                left -= static_cast<int>(got);
            }
        }
    }
    count_audio(state, frame_frames);
}
BENCHMARK(BM_DecodeAloneSongAndNarration);

double median_microseconds(std::vector<double>& seconds) {
    if (seconds.empty()) return 0;
    std::nth_element(seconds.begin(), seconds.begin() + static_cast<long>(seconds.size() / 2),
                     seconds.end());
    return seconds[seconds.size() / 2] * 1e6;
}

// The four-minute song written to a file of its own, which lives as long as the benchmark.
struct SongFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("bench-audio-" + std::to_string(::getpid()) + ".ogg");
    SongFile() {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(long_song().data()),
                   static_cast<std::streamsize>(long_song().size()));
    }
    ~SongFile() { std::filesystem::remove(path); }
    Engine::Opener opener() const {
        return [file = path](brisamo::media::ReadError& why) {
            return brisamo::media::open_file(file, why);
        };
    }
};

// Seeks to random places in the engine's sound "song" as the player makes them: set_position,
// then the next pump() carries it out (repositions the decoder and decodes the first
// pump_frames of the voice's ring again).
void seek_at_random(benchmark::State& state, Engine& engine) {
    Handle v = engine.start(engine.sound("song"), 0, true);
    engine.pump();
    std::mt19937 random(3);
    std::uniform_real_distribution<double> anywhere(0, 239);
    std::vector<double> times;
    for (auto _ : state) {
        const double target = anywhere(random);
        auto begin = std::chrono::steady_clock::now();
        engine.set_position(v, target);
        engine.pump();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    state.counters["median_us"] = median_microseconds(times);
}

void BM_SeekInFourMinuteSong(benchmark::State& state) {
    Engine engine;
    engine.add_sound("song", long_song(), "song");
    seek_at_random(state, engine);
}
BENCHMARK(BM_SeekInFourMinuteSong);

// The same seeks in the same song streamed from a file, as the app's recordings are: every
// block a seek reads comes from storage and is checked against its CRC-32.
void BM_SeekInFourMinuteSongFromFile(benchmark::State& state) {
    const SongFile file;
    Engine engine;
    if (std::string error = engine.add_sound("song", file.opener(), file.path.string());
        !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    seek_at_random(state, engine);
}
BENCHMARK(BM_SeekInFourMinuteSongFromFile);

// The seek alone in libvorbisfile, then the first app frame's 800 frames decoded.
void BM_SeekOnlyThenOneFrame(benchmark::State& state) {
    VorbisReader reader;
    reader.open(long_song());
    std::mt19937 random(3);
    std::uniform_int_distribution<std::int64_t> anywhere(0, 239LL * rate);
    std::vector<float> out(2 * frame_frames);
    std::vector<double> times;
    for (auto _ : state) {
        const std::int64_t target = anywhere(random);
        auto begin = std::chrono::steady_clock::now();
        reader.seek(target);
        reader.read_stereo(out.data(), frame_frames);
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    state.counters["median_us"] = median_microseconds(times);
}
BENCHMARK(BM_SeekOnlyThenOneFrame);

double heap_bytes() {
    return static_cast<double>(mallinfo2().uordblks);
}

// The heap a playing song takes, counted by the allocator: the engine itself (with every voice
// slot's ring, made with it), the sound as the app loads it, from a file (its length, format
// and one CRC-32 per block of the file) and one voice of it (the decoder's state and its block
// buffer).
void BM_PlayingSongMemory(benchmark::State& state) {
    const SongFile file;
    for (auto _ : state) {
        const double before_engine = heap_bytes();
        auto engine = std::make_unique<Engine>();
        const double empty_engine = heap_bytes() - before_engine;
        const double before_sound = heap_bytes();
        engine->add_sound("song", file.opener(), "song");
        const double sound = heap_bytes() - before_sound;
        const double before_voice = heap_bytes();
        engine->start(engine->sound("song"), 0, true);
        std::vector<float> out(2 * frame_frames);
        for (int i = 0; i < 120; ++i) {
            engine->pump();
            engine->render(out.data(), frame_frames);
        }
        const double voice =
            heap_bytes() - before_voice - static_cast<double>(out.capacity() * sizeof(float));
        state.counters["compressed_KiB"] = static_cast<double>(long_song().size()) / 1024;
        state.counters["sound_KiB"] = sound / 1024;
        state.counters["voice_KiB"] = voice / 1024;
        state.counters["ring_KiB_each"] = 2.0 * Engine::ring_frames * sizeof(float) / 1024;
        state.counters["empty_engine_KiB"] = empty_engine / 1024;
    }
}
BENCHMARK(BM_PlayingSongMemory)->Iterations(1);

// The audio device's thread beside the main thread, 10,000 callbacks of 256 frames (5.3 ms of
// audio, a phone's buffer), one every 0.5 ms, while the main thread starts 16 voices, pumps them
// over a few frames, stops all audio and starts again. The figures are the longest render() and
// the longest hold of the lock by the main thread; each render() that found the lock taken
// (and rendered silence) is counted as a miss. The device thread asks for the scheduling a
// real audio thread gets (SCHED_FIFO), as far as the system allows.
void BM_RenderBesideTheMainThread(benchmark::State& state) {
    constexpr int callbacks = 10000, callback_frames = 256, voices = 16;
    for (auto _ : state) {
        Engine engine(voices);
        engine.add_sound("song", song(), "song");
        engine.add_sound("narration", narration(), "narration");
        const Handle sounds[] = {engine.sound("song"), engine.sound("narration")};
        std::atomic<bool> done{false};
        std::vector<double> renders;
        renders.reserve(callbacks);
        bool realtime = false;
        std::thread device([&] {
            sched_param param{};
            param.sched_priority = sched_get_priority_min(SCHED_FIFO);
            realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
            std::vector<float> out(2 * callback_frames);
            auto next = std::chrono::steady_clock::now();
            for (int n = 0; n < callbacks; ++n) {
                next += std::chrono::microseconds(500);
                std::this_thread::sleep_until(next);
                const auto begin = std::chrono::steady_clock::now();
                engine.render(out.data(), callback_frames);
                renders.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin)
                        .count());
            }
            done = true;
        });
        long stops = 0;
        while (!done) {
            for (int v = 0; v < voices; ++v) engine.start(sounds[v % 2], 0, true);
            for (int frame = 0; frame < 4 && !done; ++frame) {
                engine.pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            engine.stop_all();
            ++stops;
        }
        device.join();
        std::sort(renders.begin(), renders.end());
        const Engine::LockStats lock = engine.lock_stats();
        state.counters["render_longest_us"] = renders.back() * 1e6;
        state.counters["render_p999_us"] = renders[renders.size() * 999 / 1000] * 1e6;
        state.counters["render_median_us"] = renders[renders.size() / 2] * 1e6;
        state.counters["lock_held_longest_us"] = lock.longest_hold_seconds * 1e6;
        state.counters["render_misses"] = static_cast<double>(lock.render_misses);
        state.counters["stops_of_all_audio"] = static_cast<double>(stops);
        state.counters["device_thread_fifo"] = realtime ? 1 : 0;
    }
}
BENCHMARK(BM_RenderBesideTheMainThread)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
