#include "backends/sdl/desktop.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/audio_device.hpp"
#include "backends/sdl/front_end.hpp"
#include "backends/sdl/sdl_services.hpp"
#include "backends/sdl/start.hpp"
#include "backends/sdl/timing.hpp"
#include "engine/audio/engine.hpp"
#include "engine/frame_loop.hpp"
#include "engine/media/storage.hpp"
#include "engine/scene/scene.hpp"
#include "engine/text/error_line.hpp"
#include "standins/adservice/adservice.hpp"

namespace brisamo::sdl {

namespace {

constexpr int window_w_points = 405, window_h_points = 720;
constexpr double reopen_seconds = 2;  // how often a missing audio output is looked for

int fail(const std::string& line) {
    text::print_error_line("brisamo", line);
    return 1;
}

// A phone going to the background must fall silent at once, before the main loop runs again:
// SDL delivers these events through a watch, on the thread that raises them.
int background_watch(void* user, SDL_Event* event) {
    auto device = *static_cast<SDL_AudioDeviceID*>(user);
    if (device == 0) return 0;
    if (event->type == SDL_APP_WILLENTERBACKGROUND) SDL_PauseAudioDevice(device, 1);
    if (event->type == SDL_APP_DIDENTERFOREGROUND) SDL_PauseAudioDevice(device, 0);
    return 0;
}

// The window's first size in points: the default portrait window, or the emulated phone's
// proportions at the same height; both shrunk to fit a smaller desktop. With --real-size, the
// phone's own pixels, whatever the desktop (a window of 1 pixel a point: under Xvfb).
void window_size(const Options& options, int& w, int& h) {
    if (options.real_size && options.device) {
        w = options.device->width_px;
        h = options.device->height_px;
        return;
    }
    h = window_h_points;
    w = options.device
            ? static_cast<int>(std::lround(static_cast<double>(h) * options.device->width_px /
                                           options.device->height_px))
            : window_w_points;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h >= 400 && usable.h < h + 40) {
        double shrink = static_cast<double>(usable.h - 40) / h;
        w = static_cast<int>(std::lround(w * shrink));
        h = static_cast<int>(std::lround(h * shrink));
    }
}

double display_density(SDL_Window* window) {
    float vdpi = 0;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetDisplayDPI(display, nullptr, nullptr, &vdpi) != 0) return 0;
    return vdpi;
}

double seconds_now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// An SDL stream that PNG saving writes into memory, so that the file is written whole, or not
// at all, by write_whole_file.
struct MemoryOut {
    std::vector<unsigned char> bytes;
    Sint64 at = 0;

    static MemoryOut& of(SDL_RWops* rw) {
        return *static_cast<MemoryOut*>(rw->hidden.unknown.data1);
    }
    static size_t write(SDL_RWops* rw, const void* from, size_t size, size_t count) {
        MemoryOut& m = of(rw);
        const std::size_t n = size * count;
        if (m.bytes.size() < static_cast<std::size_t>(m.at) + n)
            m.bytes.resize(static_cast<std::size_t>(m.at) + n);
        std::memcpy(m.bytes.data() + m.at, from, n);
        m.at += static_cast<Sint64>(n);
        return count;
    }
    static Sint64 seek(SDL_RWops* rw, Sint64 offset, int whence) {
        MemoryOut& m = of(rw);
        const Sint64 base = whence == RW_SEEK_SET   ? 0
                            : whence == RW_SEEK_CUR ? m.at
                                                    : static_cast<Sint64>(m.bytes.size());
        if (base + offset < 0) return -1;
        return m.at = base + offset;
    }
    static Sint64 size(SDL_RWops* rw) { return static_cast<Sint64>(of(rw).bytes.size()); }
    static int close(SDL_RWops* rw) {
        SDL_FreeRW(rw);
        return 0;
    }
};

// The shown frame as a PNG file; "" or one line naming the file and the fault.
std::string save_screenshot(SDL_Renderer* renderer, const std::string& file) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return "cannot make the screenshot " + file + ": " + SDL_GetError();
    MemoryOut png;
    SDL_RWops* out = SDL_AllocRW();
    bool made = out != nullptr;
    if (out) {
        out->write = MemoryOut::write;
        out->seek = MemoryOut::seek;
        out->size = MemoryOut::size;
        out->close = MemoryOut::close;
        out->hidden.unknown.data1 = &png;
        made = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels,
                                    surface->pitch) == 0 &&
               IMG_SavePNG_RW(surface, out, 1) == 0;
    }
    SDL_FreeSurface(surface);
    if (!made) return "cannot make the screenshot " + file + ": " + SDL_GetError();
    return media::write_whole_file(file, png.bytes);
}

// What the desktop itself does with an event beside the front end: quitting, pausing on a
// phone's minimised window, an audio output going away or coming.
struct DesktopEvents {
    SDL_AudioDeviceID& audio;
    bool phone = false;
    bool quit = false;
    bool audio_device_added = false;

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_WINDOWEVENT:
                if (!phone || !audio) break;
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) SDL_PauseAudioDevice(audio, 1);
                if (e.window.event == SDL_WINDOWEVENT_RESTORED) SDL_PauseAudioDevice(audio, 0);
                break;
            case SDL_AUDIODEVICEREMOVED:
                // The output went away (headphones unplugged, a USB or Bluetooth device lost):
                // the app goes on silently and reopens a device when one is there again.
                if (!e.adevice.iscapture && audio && e.adevice.which == audio) {
                    SDL_CloseAudioDevice(audio);
                    audio = 0;
                }
                break;
            case SDL_AUDIODEVICEADDED:
                if (!e.adevice.iscapture) audio_device_added = true;
                break;
            default:
                break;
        }
    }
};

}  // namespace

namespace {

int run(const AppDefinition& app, const Options& options) {
#ifdef __GLIBC__
    // Every thread's allocations from the one heap. glibc gives each new thread a heap of its
    // own (up to eight per core) and keeps what was freed in it after the thread has ended: the
    // media loader's, the decode workers' and the install check's heaps would each stay
    // resident. Set before any thread is started: it holds for the heaps made after it.
    mallopt(M_ARENA_MAX, 1);
#endif
    audio::Engine engine;  // outlives the audio device, whose callback renders it
    Started sdl;
    if (std::string error = start_sdl(sdl); !error.empty()) return fail(error);
    StartPlan plan;
    plan.media_dir = options.media_dir;
    if (plan.media_dir.empty()) {
        char* program_dir = SDL_GetBasePath();
        if (!program_dir)
            return fail(std::string("cannot find the program's folder: ") + SDL_GetError());
        plan.media_dir = installed_media_dir(program_dir);
        SDL_free(program_dir);
    }
    window_size(options, plan.window_w, plan.window_h);
    plan.renderer_flags = SDL_RENDERER_PRESENTVSYNC;
    plan.load_beside_window = true;
    {
        // The window's pixels are its points here (a desktop that doubles them draws at
        // another scale, and the art decoded ahead is simply not used).
        View guess = make_view(plan.window_w, plan.window_h, 0, options.device);
        plan.first_art_scale = art_scale(guess.room.scale);
        PixelRect room = rect_pixels(0, 0, room_width, room_height, guess.room);
        plan.first_art_margins = room.y > 0 || room.y + room.h < guess.output_h;
    }
    if (std::string error = start_app(app, plan, engine, sdl); !error.empty()) return fail(error);
    if (options.whole_frames) sdl.renderer->draw_whole_frames();
    // Start-up read only what the first frame needs. The install is whole from the start: the
    // files start-up read are checked now, what the first frame draws and plays before that
    // frame, and everything else right after it, before the second frame runs.
    MediaLater& install = *sdl.media;
    if (std::string error = install.start_up_files_arrived(engine); !error.empty())
        return fail(error);
    SDL_AddEventWatch(background_watch, &sdl.audio);
    struct Unwatch {
        SDL_AudioDeviceID* audio;
        ~Unwatch() { SDL_DelEventWatch(background_watch, audio); }
    } unwatch{&sdl.audio};

    // The ads facility's stand-in sees the display the app sees (an emulated phone's, too).
    const SdlServices* display_source = nullptr;
    adservice::StandIn ads([&display_source] {
        return display_source ? display_source->display() : DisplayMetrics{};
    });
    ClipboardShare share;
    SdlServices services(ads, share, app.openable_urls);
    services.gate = options.gate;
    display_source = &services;

    Scene scene(services, engine, *sdl.images, app.kinds, app.rooms);
    SdlFrontEnd front(sdl, scene, share, services.view, display_density, options.device);
    scene.start(app.first_room);
    if (sdl.audio) SDL_PauseAudioDevice(sdl.audio, 0);

    // --screens: each line flushed as it is written, for a reader watching the running app.
    std::ofstream screens;
    std::string screen;
    if (!options.screens.empty() && app.screen_name) {
        screens.open(options.screens, std::ios::app);
        if (!screens) return fail(options.screens + ": cannot be written");
    }

    DesktopEvents events{sdl.audio, services.os_kind() != OsKind::other};
    FrameLoop loop;
    loop.start(seconds_now());
    double next_reopen = 0;
    UnderrunBursts underruns;
    DeviceWatch device;
    std::string screens_fault;  // --screens could not be written: the app ends with it
    while (!events.quit) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            events.handle(event);
            front.handle(event);
        }
        if (events.quit) break;

        double now = seconds_now();
        if (!loop.due(now)) {
            SDL_Delay(std::max<Uint32>(static_cast<Uint32>(loop.until_due(now) * 1000), 1));
            continue;
        }
        loop.run_due(now, [&] {
            const long frame = front.frames() + 1;
            for (const Tap& tap : options.taps) {
                if (tap.frame == frame)
                    front.input().push({PointerEvent::Type::down, tap.x, tap.y});
                if (tap.frame + tap.hold == frame)
                    front.input().push({PointerEvent::Type::up, tap.x, tap.y});
            }
            front.frame(sdl.audio != 0);
            // A device the app paused (a phone's minimised window) is silent by intent: the
            // song stands still with it.
            const bool playing =
                sdl.audio && SDL_GetAudioDeviceStatus(sdl.audio) == SDL_AUDIO_PLAYING;
            front.mix_silently(device.unheard_frames(playing, audio_callbacks()));
            if (screens.is_open() && app.screen_name(scene) != screen) {
                screen = app.screen_name(scene);
                if (!(screens << screen << std::endl)) {  // a full disk, /dev/full
                    screens_fault = options.screens + ": cannot be written";
                    events.quit = true;
                }
            }
            if (options.frames && frame >= options.frames) events.quit = true;
            return !scene.ended() && !events.quit;
        });
        engine.pump();
        if (std::string line = underruns.update(engine.underruns(), now); !line.empty())
            SDL_Log("%s", line.c_str());
        if (scene.ended()) break;
        if (!sdl.audio && sdl.audio_subsystem &&
            (events.audio_device_added || now >= next_reopen)) {
            events.audio_device_added = false;
            next_reopen = now + reopen_seconds;
            if ((sdl.audio = open_audio_device(engine)) != 0) SDL_PauseAudioDevice(sdl.audio, 0);
        }

        // What the first frame draws and plays, checked before it is shown.
        if (front.shown_count() == 0)
            for (const std::string& file : install.missing(
                     front.core().draw_list(), art_scale(front.view().room.scale), engine))
                if (std::string error = install.arrived(file, engine); !error.empty())
                    return fail(error);
        const long shown_before = front.shown_count();
        if (std::string error = front.show(); !error.empty()) return fail(error);
        if (front.shown_count() == 1 && shown_before == 0) {
            if (options.timing)
                std::printf("first_frame_ns %lld\nfirst_frame_cpu_ns %lld\n",
                            static_cast<long long>(wall_clock_ns()),
                            static_cast<long long>(process_cpu_ns()));
            // The first frame is on screen: the rest of the install now, before another frame
            // runs (so before another screen is built or another recording plays), side by
            // side on the cores the main thread leaves.
            const int cores = static_cast<int>(std::thread::hardware_concurrency());
            if (std::string error = install.all_arrived(engine, std::clamp(cores - 1, 1, 4));
                !error.empty())
                return fail(error);
#ifdef __GLIBC__
            // What start-up, the first frame (the GL driver's shader compiles among it) and the
            // check have freed lies amid the heap, where glibc keeps it resident: back to the
            // system with it, rather than for as long as the first screen stays (the renderer
            // does the same on each screen change).
            malloc_trim(0);
#endif
        }
    }

    if (!screens_fault.empty()) return fail(screens_fault);
    if (!options.screenshot.empty()) {
        if (std::string error = front.render_again(); !error.empty()) return fail(error);
        if (std::string error = save_screenshot(sdl.sdl_renderer, options.screenshot);
            !error.empty())
            return fail(error);
    }
    if (options.timing)
        std::printf(
            "peak_rss_kib %ld\naudio_underruns %llu\naudio_render_misses %llu\nframes_over_layer "
            "%llu\n",
            peak_rss_kib(), static_cast<unsigned long long>(engine.underruns()),
            static_cast<unsigned long long>(engine.lock_stats().render_misses),
            static_cast<unsigned long long>(sdl.renderer->frames_over_layer()));
    if (options.timing)  // where each voice stands at the end, in seconds
        for (const audio::VoiceInfo& voice : engine.voices())
            std::printf("voice %s %.3f\n", voice.sound.c_str(), voice.position);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int run_desktop(const AppDefinition& app, const Options& options) {
    return text::exit_code_reporting_memory("brisamo", [&] { return run(app, options); });
}

}  // namespace brisamo::sdl
