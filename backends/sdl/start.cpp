#include "backends/sdl/start.hpp"

#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>

#include "backends/sdl/audio_device.hpp"
#include "engine/media/integrity.hpp"
#include "engine/scene/scene.hpp"
#include "engine/text/error_line.hpp"

namespace brisamo::sdl {

namespace {

// Xlib's default error handler ends the process with exit(1) when the GL driver cannot make its
// context (as when memory runs out), and SDL never returns to say so: the libraries' own lines
// would be all there is. While the renderer is being made, an exit from inside it still leaves
// one line of the app's own, naming the video driver. (Set and read on the main thread only.)
char ended_inside[256] = "";

void say_where_it_ended() {
    if (ended_inside[0]) std::fprintf(stderr, "brisamo: %s\n", ended_inside);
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

// What start-up reads and checks of the media: the manifests, the app's kinds and rooms against
// them, the app's own media check and the install's checksums; the art and the recordings are
// left to out.media, which checks each file before it is used. Returns one line on a fault.
std::string load_media(const AppDefinition& app, const StartPlan& plan, audio::Engine& engine,
                       Started& out) {
    const std::filesystem::path& media_dir = plan.media_dir;
    std::string error;
    out.images = media::ImageSet::load(media_dir, error);
    if (!out.images) return error;
    out.margins = media::load_margins(media_dir, *out.images, error);
    if (!out.margins) return error;
    if (error = engine.load_manifest(media_dir, audio::Engine::Recordings::later); !error.empty())
        return error;
    if (error = Scene::validate(app.kinds, app.rooms, *out.images); !error.empty()) return error;
    if (app.check_media && !(error = app.check_media(*out.images, engine)).empty()) return error;
    auto sums = media::load_checksums(media_dir, error);
    if (!sums) return error;
    out.media.emplace(*out.images, *out.margins, media_dir, engine, *sums);
    return out.media->unlisted();
}

// Only what a starting layout may ask of the services before anything runs: the display.
struct LayoutServices final : Services, AdsService {
    DisplayMetrics display() const override { return {}; }
    OsKind os_kind() const override { return OsKind::other; }
    void keep_awake() override {}
    void open_url(std::string_view) override {}
    void share_text(std::string_view) override {}
    void log(std::string_view) override {}
    AdsService& ads() override { return *this; }
    void initialise(std::string_view, std::string_view) override {}
    void request_interstitial() override {}
    std::string interstitial_status() override { return {}; }
    void show_interstitial() override {}
    double banner_width() override { return 0; }
    double banner_height() override { return 0; }
    void move_banner(double, double) override {}
    void add_banner(std::string_view, int, double, double) override {}
};

// The first room's art, decoded while the window and the renderer are made (after the media
// loaded without a fault): the images of the kinds its layout places, on a scene of its own
// that starts nothing.
void decode_first_art(const AppDefinition& app, const StartPlan& plan, audio::Engine& engine,
                      Started& out) {
    if (plan.first_art_scale <= 0) return;
    LayoutServices services;
    Scene scene(services, engine, *out.images, app.kinds, app.rooms);
    out.first_art = Renderer::decode_first_art(
        *out.images, *out.margins, plan.media_dir, out.media->listing(), plan.first_art_scale,
        scene.placed_images(app.first_room), plan.first_art_margins);
}

}  // namespace

Started::~Started() {
    if (audio) SDL_CloseAudioDevice(audio);  // the callback stops before the engine goes
    renderer.reset();
    text.reset();
    if (sdl_renderer) SDL_DestroyRenderer(sdl_renderer);
    if (window) SDL_DestroyWindow(window);
    if (image) IMG_Quit();
    if (video) SDL_Quit();
}

std::string start_sdl(Started& out) {
    set_hints();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return std::string("cannot start the video system: ") + SDL_GetError();
    out.video = true;
    out.image = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    if (!out.image) return std::string("cannot start PNG loading: ") + IMG_GetError();
    return {};
}

std::string start_app(const AppDefinition& app, const StartPlan& plan, audio::Engine& engine,
                      Started& out) {
    // A recording found damaged while it plays ends its voice with one line, as a start-up
    // fault would be reported.
    engine.set_fault_log([](const std::string& line) { text::print_error_line("brisamo", line); });
    // A device's main thread shares the phone's cores with whatever else runs: the rings start
    // as deep as they go, so that a stall of up to 1.37 s is never heard.
    engine.keep_ahead(audio::Engine::ring_frames);
    // The engine is handed back to this thread before anything else touches it.
    std::string media_error, error;
    std::thread loader;
    auto load = [&](bool beside_window) {
        try {
            media_error = load_media(app, plan, engine, out);
            if (media_error.empty() && beside_window) decode_first_art(app, plan, engine, out);
        } catch (const std::bad_alloc& e) {  // told on the loader thread as on the main thread
            media_error = std::string("not enough memory: ") + e.what();
        }
    };
    if (plan.load_beside_window) {
        try {
            loader = std::thread(load, true);
        } catch (const std::system_error&) {  // no thread to be had: one after the other
        }
    }
    if (!loader.joinable())
        if (load(false); !media_error.empty()) return media_error;
    struct Join {
        std::thread& t;
        ~Join() {
            if (t.joinable()) t.join();
        }
    } join{loader};

    out.window = SDL_CreateWindow("Brisamo", plan.window_x, plan.window_y, plan.window_w,
                                  plan.window_h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!out.window) return std::string("cannot create the window: ") + SDL_GetError();
    static const bool said = std::atexit(say_where_it_ended) == 0;
    if (said) {
        const char* driver = SDL_GetCurrentVideoDriver();
        std::snprintf(ended_inside, sizeof ended_inside,
                      "the video driver %s ended the program while the renderer was being made "
                      "(not enough memory?)",
                      driver ? driver : "(none)");
    }
    out.sdl_renderer = SDL_CreateRenderer(out.window, -1, plan.renderer_flags);
    ended_inside[0] = '\0';
    if (!out.sdl_renderer) {
        const char* driver = SDL_GetCurrentVideoDriver();
        return std::string("cannot create a renderer with the video driver ") +
               (driver ? driver : "(none)") + ": " + SDL_GetError();
    }
    SDL_EnableScreenSaver();
    // The font's atlases too are sampled nearest on the software renderer (renderer.hpp).
    if (software_renderer(out.sdl_renderer)) SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    out.text = TextPainter::load(out.sdl_renderer, plan.media_dir, error);
    if (loader.joinable()) loader.join();
    if (!media_error.empty()) return media_error;
    if (!out.text) return error;
    out.text->check_reads_against(out.media->listing());
    out.renderer = std::make_unique<Renderer>(out.sdl_renderer, *out.images, *out.margins,
                                              plan.media_dir, *out.text, out.media->listing());
    out.renderer->take_first_art(std::move(out.first_art));

    out.audio_subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (out.audio_subsystem) out.audio = open_audio_device(engine);
    if (!out.audio) SDL_Log("no audio device (%s): the app runs silently", SDL_GetError());
    return {};
}

}  // namespace brisamo::sdl
