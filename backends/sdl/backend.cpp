#include "backends/sdl/backend.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "standins/adservice/adservice.hpp"
#include "engine/audio/engine.hpp"
#include "engine/media/images.hpp"
#include "engine/scene/scene.hpp"
#include "backends/sdl/audio_device.hpp"
#include "backends/sdl/compose.hpp"
#include "backends/sdl/input.hpp"
#include "backends/sdl/media_check.hpp"
#include "backends/sdl/present.hpp"
#include "backends/sdl/renderer.hpp"
#include "backends/sdl/sdl_services.hpp"
#include "backends/sdl/text.hpp"
#include "backends/sdl/timing.hpp"

namespace brisamo::sdl {

static_assert(back_keycode_phone == SDLK_AC_BACK);
static_assert(back_keycode_desktop == SDLK_BACKSPACE);

namespace {

constexpr int window_w_points = 405, window_h_points = 720;
constexpr int steps_per_second = 60;

int fail(const std::string& line) {
    std::fprintf(stderr, "brisamo: %s\n", line.c_str());
    return 1;
}

void set_hints() {
    // One primary pointer: SDL must not make mouse events from touches or touches from the
    // mouse (input.hpp drops them as well, where a platform ignores these hints).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The phone's back key is the app's, never the system's "close the app".
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // SDL keeps the display awake by default; only a phone's keep_awake may do that.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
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
// proportions at the same height; both shrunk to fit a smaller desktop.
void window_size(const Options& options, int& w, int& h) {
    h = window_h_points;
    w = options.device ? static_cast<int>(std::lround(static_cast<double>(h) *
                                                      options.device->width_px /
                                                      options.device->height_px))
                       : window_w_points;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h >= 400 && usable.h < h + 40) {
        double shrink = static_cast<double>(usable.h - 40) / h;
        w = static_cast<int>(std::lround(w * shrink));
        h = static_cast<int>(std::lround(h * shrink));
    }
}

bool save_screenshot(SDL_Renderer* renderer, const std::string& file) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels,
                                   surface->pitch) == 0 &&
              IMG_SavePNG(surface, file.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

// Owns what SDL hands out, so every early return releases it in the right order.
struct Session {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_AudioDeviceID audio = 0;
    bool video = false, image = false;
    ~Session() {
        SDL_DelEventWatch(background_watch, &audio);
        if (audio) SDL_CloseAudioDevice(audio);  // the callback stops before the engine goes
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (image) IMG_Quit();
        if (video) SDL_Quit();
    }
};

// The frame loop's state between steps.
struct Loop {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_AudioDeviceID& audio;  // the session's device; 0 while there is none
    SdlServices& services;
    const std::optional<DeviceSpec>& device;
    PointerFilter pointer;
    KeyFilter keys;
    FrameSkip skip;
    FrameInput input;
    bool quit = false;
    bool textures_lost = false;
    bool audio_device_added = false;

    void refresh_view() {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        float vdpi = 0;
        int display = SDL_GetWindowDisplayIndex(window);
        if (display < 0 || SDL_GetDisplayDPI(display, nullptr, nullptr, &vdpi) != 0) vdpi = 0;
        services.view = make_view(w, h, vdpi, device);
        skip.invalidate();
    }

    void pointer_event(RawPointer raw) {
        if (auto event = pointer.feed(raw, services.view.room)) input.pointer.push_back(*event);
    }

    RawPointer mouse(PointerEvent::Type type, int x, int y, Uint32 which) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        return {RawPointer::Source::mouse, type, SDL_BUTTON_LEFT, which == SDL_TOUCH_MOUSEID,
                points_to_pixels(x, ww, services.view.output_w),
                points_to_pixels(y, wh, services.view.output_h)};
    }

    RawPointer finger(PointerEvent::Type type, const SDL_TouchFingerEvent& f) {
        // Touch positions are fractions of the window.
        return {RawPointer::Source::touch, type, static_cast<std::int64_t>(f.fingerId),
                f.touchId == SDL_MOUSE_TOUCHID, f.x * services.view.output_w,
                f.y * services.view.output_h};
    }

    void handle(const SDL_Event& e) {
        bool phone = services.os_kind() != OsKind::other;
        switch (e.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (phone && audio) SDL_PauseAudioDevice(audio, 1);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        if (phone && audio) SDL_PauseAudioDevice(audio, 0);
                        refresh_view();
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED: refresh_view(); break;
                    default: break;
                }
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
            case SDL_RENDER_TARGETS_RESET: skip.invalidate(); break;
            case SDL_RENDER_DEVICE_RESET:
                textures_lost = true;
                skip.invalidate();
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                pointer_event(mouse(e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Type::down
                                                                   : PointerEvent::Type::up,
                                    e.button.x, e.button.y, e.button.which));
                break;
            case SDL_MOUSEMOTION:
                pointer_event(mouse(PointerEvent::Type::move, e.motion.x, e.motion.y,
                                    e.motion.which));
                break;
            case SDL_FINGERDOWN: pointer_event(finger(PointerEvent::Type::down, e.tfinger)); break;
            case SDL_FINGERMOTION: pointer_event(finger(PointerEvent::Type::move, e.tfinger)); break;
            case SDL_FINGERUP: pointer_event(finger(PointerEvent::Type::up, e.tfinger)); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (keys.feed({e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0}))
                    input.back_key = true;
                break;
            default: break;
        }
    }
};


}  // namespace

int run_app(const Options& options) {
    std::filesystem::path media_dir =
        std::filesystem::path(options.media_dir.empty() ? BRISAMO_MEDIA_DIR : options.media_dir);
    audio::Engine engine;  // outlives the audio device, whose callback renders it
    Session sdl;
    set_hints();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("cannot start the video system: ") + SDL_GetError());
    sdl.video = true;
    sdl.image = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    if (!sdl.image) return fail(std::string("cannot start PNG loading: ") + IMG_GetError());

    // The media load on a second thread while this one makes the window and renderer (the two
    // slowest steps of start-up); the engine is handed back before anything else touches it.
    // A media fault is reported before the first frame and ends the app with exit code 1.
    std::optional<media::ImageSet> images;
    std::string error, media_error;
    std::thread loader([&] {
        images = media::ImageSet::load(media_dir, media_error);
        if (!images) return;
        if (media_error = engine.load_manifest(media_dir); !media_error.empty()) return;
        if (media_error = Scene::validate(app::kinds(), app::rooms(), *images);
            !media_error.empty())
            return;
        if (media_error = app::check_media(*images, engine); !media_error.empty()) return;
        for (int scale : {2, 3})
            if (media_error = check_art(*images, media_dir, scale); !media_error.empty()) return;
    });
    struct Join {
        std::thread& t;
        ~Join() { if (t.joinable()) t.join(); }
    } join{loader};

    int w = 0, h = 0;
    window_size(options, w, h);
    sdl.window = SDL_CreateWindow("Brisamo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdl.window) return fail(std::string("cannot create the window: ") + SDL_GetError());
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!sdl.renderer) return fail(std::string("cannot create a renderer: ") + SDL_GetError());
    SDL_EnableScreenSaver();
    auto text = TextPainter::load(sdl.renderer, media_dir, error);
    loader.join();
    if (!media_error.empty()) return fail(media_error);
    if (!text) return fail(error);
    Renderer renderer(sdl.renderer, *images, media_dir, *text);

    // No audio device is no fault: the app runs silently, and its audio clock goes on (below).
    const bool audio_subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (audio_subsystem) sdl.audio = open_audio_device(engine);
    if (!sdl.audio) SDL_Log("no audio device (%s): the app runs silently", SDL_GetError());
    SDL_AddEventWatch(background_watch, &sdl.audio);

    // The ads facility's stand-in sees the display the app sees (an emulated phone's, too).
    const SdlServices* display_source = nullptr;
    adservice::StandIn ads([&display_source] {
        return display_source ? display_source->display() : DisplayMetrics{};
    });
    ClipboardShare share;
    SdlServices services(ads, share);
    display_source = &services;
    Loop loop{sdl.window, sdl.renderer, sdl.audio, services, options.device, {}, {}, {}, {}};
    loop.refresh_view();

    Scene scene(services, engine, *images, app::kinds(), app::rooms());
    scene.start(app::first_room);
    // --screens: each line flushed as it is written, for a reader watching the running app.
    std::ofstream screens;
    std::string screen;
    if (!options.screens.empty()) {
        screens.open(options.screens, std::ios::app);
        if (!screens) return fail(options.screens + ": cannot be written");
    }
    if (sdl.audio) SDL_PauseAudioDevice(sdl.audio, 0);

    const double ticks_per_step =
        static_cast<double>(SDL_GetPerformanceFrequency()) / steps_per_second;
    double next_step = static_cast<double>(SDL_GetPerformanceCounter());
    long frames = 0;
    bool first_shown = false;
    constexpr int samples_per_step = audio::Engine::sample_rate / steps_per_second;
    std::vector<float> silent_step(static_cast<std::size_t>(samples_per_step * audio::Engine::channels));
    double next_reopen = 0;
    DrawList shown;
    while (!loop.quit) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) loop.handle(event);
        if (loop.quit) break;
        if (loop.textures_lost) {
            // Every texture went with the render device: the art reloads as it is drawn.
            renderer.drop_textures();
            if (error = text->reload(); !error.empty()) return fail(error);
            loop.textures_lost = false;
        }

        double now = static_cast<double>(SDL_GetPerformanceCounter());
        if (now < next_step) {
            Uint32 ms = static_cast<Uint32>((next_step - now) * 1000 / SDL_GetPerformanceFrequency());
            SDL_Delay(std::max<Uint32>(ms, 1));
            continue;
        }
        // After a stall (a dragged window, a slow load) the clock starts afresh instead of
        // running a burst of steps to catch up.
        if (now - next_step > ticks_per_step * 6) next_step = now;
        while (now >= next_step && !scene.ended() && !loop.quit) {
            ++frames;
            for (const Tap& tap : options.taps) {
                if (tap.frame == frames)
                    loop.input.pointer.push_back({PointerEvent::Type::down, tap.x, tap.y});
                if (tap.frame + 1 == frames)
                    loop.input.pointer.push_back({PointerEvent::Type::up, tap.x, tap.y});
            }
            scene.frame(loop.input);
            loop.input = {};
            if (screens.is_open() && app::screen_name(scene) != screen) {
                screen = app::screen_name(scene);
                screens << screen << std::endl;
            }
            if (!sdl.audio) {
                // Without a device the mixer still consumes one step of audio per step, so
                // voices move on and end as they would if they were heard.
                engine.pump();
                engine.render(silent_step.data(), samples_per_step);
            }
            share.tick();
            next_step += ticks_per_step;
            if (options.frames && frames >= options.frames) loop.quit = true;
        }
        engine.pump();
        if (scene.ended()) break;
        if (!sdl.audio && audio_subsystem && (loop.audio_device_added || now >= next_reopen)) {
            loop.audio_device_added = false;
            next_reopen = now + 2.0 * static_cast<double>(SDL_GetPerformanceFrequency());
            if ((sdl.audio = open_audio_device(engine)) != 0) SDL_PauseAudioDevice(sdl.audio, 0);
        }

        DrawList list = compose(scene, share, *text);
        const View& view = services.view;
        PixelList pixels = to_pixels(list, view, *images);
        if (loop.skip.needs_drawing(pixels, view.output_w, view.output_h)) {
            Rgb background = scene.current_room() ? scene.current_room()->background : black;
            if (error = renderer.draw(list, view, background); !error.empty())
                return fail(error);
            SDL_RenderPresent(sdl.renderer);
            loop.skip.shown(std::move(pixels), view.output_w, view.output_h);
            shown = std::move(list);
            if (!first_shown && options.timing)
                std::printf("first_frame_ns %lld\n", static_cast<long long>(wall_clock_ns()));
            first_shown = true;
        }
    }

    if (!options.screenshot.empty()) {
        Rgb background = scene.current_room() ? scene.current_room()->background : black;
        if (error = renderer.draw(shown, services.view, background); !error.empty())
            return fail(error);
        if (!save_screenshot(sdl.renderer, options.screenshot))
            return fail("cannot write the screenshot " + options.screenshot + ": " +
                        SDL_GetError());
    }
    if (options.timing) std::printf("peak_rss_kib %ld\n", peak_rss_kib());
    std::fflush(stdout);
    return 0;
}

}  // namespace brisamo::sdl
