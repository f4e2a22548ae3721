// The bare SDL2 program the desktop app is measured against: it opens the same window (405 x 720
// points, resizable, high-DPI), the same renderer (vsync) and the same audio device (48 kHz
// stereo float, 1024 frames), streams one song (media/snd/lagu1.ogg, looped) with libvorbisfile
// straight from the audio callback, and draws one image, the cover, scaled to the window, with a
// bar of the song's progress over it, presented every frame at 60 frames a second. It has no
// scene, no media set, no mixer and no frame skipping: whatever the app costs beyond it is the
// app's own.
//   brisamo_baseline [--frames N] [--timing] [--media DIR] [--window WxH]
// --window opens a window of W x H points instead (1080x2400: a phone's real pixels under Xvfb,
// beside the app's --device 1080x2400@420 --real-size).
#include <SDL.h>
#include <SDL_image.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backends/sdl/timing.hpp"

namespace {

// The song as the audio callback streams it: decoded a packet at a time, mono or stereo to
// stereo, from the start again at its end.
struct Song {
    OggVorbis_File file{};
    int channels = 1;
    ogg_int64_t length = 0;              // frames
    std::atomic<ogg_int64_t> played{0};  // frames handed to the device, for the bar
};

void stream(void* user, Uint8* bytes, int size) {
    auto& song = *static_cast<Song*>(user);
    auto* out = reinterpret_cast<float*>(bytes);
    int left = size / static_cast<int>(2 * sizeof(float));
    while (left > 0) {
        float** pcm = nullptr;
        int link = 0;
        long got = ov_read_float(&song.file, &pcm, left, &link);
        if (got <= 0) {
            if (got == 0 && ov_pcm_seek(&song.file, 0) == 0) continue;
            std::memset(out, 0, static_cast<std::size_t>(left) * 2 * sizeof(float));
            return;
        }
        const float* right = pcm[song.channels > 1 ? 1 : 0];
        for (long i = 0; i < got; ++i) {
            *out++ = pcm[0][i];
            *out++ = right[i];
        }
        left -= static_cast<int>(got);
        song.played += got;
    }
}

}  // namespace

int main(int argc, char** argv) {
    long frames = 0;
    bool timing = false;
    std::string media = BRISAMO_MEDIA_DIR;
    int window_w = 405, window_h = 720;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--timing")
            timing = true;
        else if (arg == "--frames" && i + 1 < argc)
            frames = std::atol(argv[++i]);
        else if (arg == "--media" && i + 1 < argc)
            media = argv[++i];
        else if (arg == "--window" && i + 1 < argc &&
                 std::sscanf(argv[++i], "%dx%d", &window_w, &window_h) == 2 && window_w >= 100 &&
                 window_h >= 100 && window_w <= 10000 && window_h <= 10000)
            continue;
        else {
            std::fprintf(stderr, "brisamo_baseline: unknown argument `%s`\n", arg.c_str());
            return 1;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "brisamo_baseline: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    SDL_Window* window =
        SDL_CreateWindow("Brisamo baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         window_w, window_h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    std::string image = media + "/img/2x/obcover.png";
    SDL_Texture* texture = renderer ? IMG_LoadTexture(renderer, image.c_str()) : nullptr;
    if (!texture) {
        std::fprintf(stderr, "brisamo_baseline: %s\n", SDL_GetError());
        return 1;
    }
    Song song;
    std::string song_file = media + "/snd/lagu1.ogg";
    if (ov_fopen(song_file.c_str(), &song.file) != 0) {
        std::fprintf(stderr, "brisamo_baseline: %s: not an Ogg Vorbis file\n", song_file.c_str());
        return 1;
    }
    song.channels = ov_info(&song.file, -1)->channels;
    song.length = ov_pcm_total(&song.file, -1);
    SDL_AudioDeviceID audio = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{}, have{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = stream;
        want.userdata = &song;
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audio) SDL_PauseAudioDevice(audio, 0);
    }

    const double ticks_per_frame = static_cast<double>(SDL_GetPerformanceFrequency()) / 60;
    double next = static_cast<double>(SDL_GetPerformanceCounter());
    bool quit = false;
    for (long frame = 1; !quit && (frames == 0 || frame <= frames); ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) quit = true;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        SDL_Rect dst{0, (h - w * 640 / 540) / 2, w, w * 640 / 540};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        // The bar: the played part of the song across the bottom of the room.
        double done =
            song.length > 0 ? static_cast<double>(song.played % song.length) / song.length : 0;
        SDL_Rect bar{dst.x, dst.y + dst.h * 9 / 10, static_cast<int>(dst.w * done),
                     std::max(1, dst.h / 100)};
        SDL_SetRenderDrawColor(renderer, 255, 140, 0, 255);
        SDL_RenderFillRect(renderer, &bar);
        SDL_RenderPresent(renderer);
        if (frame == 1 && timing)
            std::printf("first_frame_ns %lld\nfirst_frame_cpu_ns %lld\n",
                        static_cast<long long>(brisamo::sdl::wall_clock_ns()),
                        static_cast<long long>(brisamo::sdl::process_cpu_ns()));
        // The same pacing as the app's loop: 60 frames a second even where vsync does not wait.
        next += ticks_per_frame;
        double now = static_cast<double>(SDL_GetPerformanceCounter());
        if (now < next)
            SDL_Delay(static_cast<Uint32>((next - now) * 1000 / SDL_GetPerformanceFrequency()));
    }
    if (timing) std::printf("peak_rss_kib %ld\n", brisamo::sdl::peak_rss_kib());
    if (audio) SDL_CloseAudioDevice(audio);
    ov_clear(&song.file);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    IMG_Quit();
    SDL_Quit();
    return 0;
}
