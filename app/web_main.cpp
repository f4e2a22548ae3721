// The web app: the desktop's SDL backend (renderer, text, input filters, view fitting, frame
// skipping, ads stand-in) driven by the browser. The browser owns the loop, so instead of the
// desktop's blocking loop one step() runs per animation frame (emscripten_set_main_loop): it
// takes SDL's events, runs the scene's logic 60 times a second on a fixed clock, pumps the
// audio engine and draws when the picture changed. Media come preloaded into /media.
//
// The page (web/) adds what only a page has: the start screen until the first tap where the
// browser needs a gesture before audio, the history entry that stands for the back key, and
// the notices of the first frame and of the app's end. brisamo_state() is a read-only view of
// the app for the page's tests: room, elements, voices, drawn texts, what the services did.
#include <SDL.h>
#include <SDL_image.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "standins/adservice/adservice.hpp"
#include "engine/audio/engine.hpp"
#include "engine/media/images.hpp"
#include "engine/media/integrity.hpp"
#include "engine/scene/scene.hpp"
#include "backends/sdl/audio_device.hpp"
#include "backends/sdl/compose.hpp"
#include "backends/sdl/input.hpp"
#include "backends/sdl/media_check.hpp"
#include "backends/sdl/present.hpp"
#include "backends/sdl/renderer.hpp"
#include "backends/sdl/text.hpp"
#include "backends/sdl/web/host.hpp"
#include "backends/sdl/web/web_services.hpp"

namespace brisamo::web {

namespace {

using sdl::PointerFilter;
using sdl::RawPointer;

constexpr double step_ms = 1000.0 / 60;
// An animation frame that comes a little early still runs its step: a 60 Hz display's frames
// jitter around 16.7 ms, and a strict comparison would alternate between zero and two steps.
constexpr double early_ms = step_ms / 4;
const std::filesystem::path media_dir = "/media";

// A hidden page falls silent at once: the browser stops the animation frames of a hidden page,
// so the loop would not see the event until the page is shown again. SDL raises it from the
// page's visibilitychange handler, through this watch.
int visibility_watch(void* user, SDL_Event* event) {
    auto device = *static_cast<SDL_AudioDeviceID*>(user);
    if (device == 0 || event->type != SDL_WINDOWEVENT) return 0;
    if (event->window.event == SDL_WINDOWEVENT_HIDDEN) SDL_PauseAudioDevice(device, 1);
    if (event->window.event == SDL_WINDOWEVENT_SHOWN) SDL_PauseAudioDevice(device, 0);
    return 0;
}

std::string json_text(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string json_number(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

struct WebApp {
    audio::Engine engine;
    std::optional<media::ImageSet> images;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl_renderer = nullptr;
    SDL_AudioDeviceID audio = 0;
    std::unique_ptr<sdl::TextPainter> text;
    std::unique_ptr<sdl::Renderer> renderer;
    const WebServices* display_source = nullptr;
    adservice::StandIn ads{[this] {
        return display_source ? display_source->display() : DisplayMetrics{};
    }};
    WebShare share;
    WebServices services{ads, share};
    std::unique_ptr<Scene> scene;

    PointerFilter pointer;
    sdl::KeyFilter keys;
    sdl::FrameSkip skip;
    FrameInput input;
    double next_step = 0;
    long steps = 0, drawn = 0;
    bool first_shown = false, finished = false;
    std::string json;  // the last state handed to the page

    std::string start();
    void refresh_view();
    void handle(const SDL_Event& e);
    void step();
    void draw();
    void finish();
    const std::string& state();
};

WebApp* the_app = nullptr;

std::string WebApp::start() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return std::string("cannot start the video system: ") + SDL_GetError();
    if (!(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG))
        return std::string("cannot start PNG loading: ") + IMG_GetError();

    std::string error;
    images = media::ImageSet::load(media_dir, error);
    if (!images) return error;
    if (error = engine.load_manifest(media_dir); !error.empty()) return error;
    if (error = Scene::validate(app::kinds(), app::rooms(), *images); !error.empty()) return error;
    if (error = app::check_media(*images, engine); !error.empty()) return error;
    for (int scale : {2, 3})
        if (error = sdl::check_art(*images, media_dir, scale); !error.empty()) return error;
    if (error = media::check_install(media_dir); !error.empty()) return error;
    engine.set_fault_log([](const std::string& line) { std::fprintf(stderr, "brisamo: %s\n", line.c_str()); });

    // The page sizes the canvas with CSS (the whole viewport); a resizable high-density window
    // makes SDL give it as many pixels as the device has and follow every resize.
    window = SDL_CreateWindow("Brisamo", 0, 0, 360, 640,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return std::string("cannot create the window: ") + SDL_GetError();
    sdl_renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!sdl_renderer) return std::string("cannot create a renderer: ") + SDL_GetError();
    text = sdl::TextPainter::load(sdl_renderer, media_dir, error);
    if (!text) return error;
    renderer = std::make_unique<sdl::Renderer>(sdl_renderer, *images, media_dir, *text);

    // No audio is no fault: the app runs silently.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) audio = sdl::open_audio_device(engine);
    if (!audio) std::fprintf(stderr, "no audio (%s): the app runs silently\n", SDL_GetError());
    SDL_AddEventWatch(visibility_watch, &audio);

    display_source = &services;
    refresh_view();
    scene = std::make_unique<Scene>(services, engine, *images, app::kinds(), app::rooms());
    scene->start(app::first_room);
    if (audio) SDL_PauseAudioDevice(audio, 0);
    return {};
}

void WebApp::refresh_view() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_renderer, &w, &h);
    // A dp is a CSS pixel: 160 dots per inch at a device pixel ratio of 1.
    services.view = sdl::make_view(w, h, 160.0 * emscripten_get_device_pixel_ratio(), {});
    skip.invalidate();
}

void WebApp::handle(const SDL_Event& e) {
    auto feed = [this](RawPointer raw) {
        if (auto event = pointer.feed(raw, services.view.room)) input.pointer.push_back(*event);
    };
    auto mouse = [this](PointerEvent::Type type, int x, int y, Uint32 which) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        return RawPointer{RawPointer::Source::mouse, type, SDL_BUTTON_LEFT,
                          which == SDL_TOUCH_MOUSEID,
                          sdl::points_to_pixels(x, ww, services.view.output_w),
                          sdl::points_to_pixels(y, wh, services.view.output_h)};
    };
    auto finger = [this](PointerEvent::Type type, const SDL_TouchFingerEvent& f) {
        // Touch positions are fractions of the canvas.
        return RawPointer{RawPointer::Source::touch, type, static_cast<std::int64_t>(f.fingerId),
                          f.touchId == SDL_MOUSE_TOUCHID, f.x * services.view.output_w,
                          f.y * services.view.output_h};
    };
    using T = PointerEvent::Type;
    switch (e.type) {
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) pointer.reset();
            refresh_view();
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // A lost WebGL context: every texture is gone, the art reloads as it is drawn.
            renderer->drop_textures();
            if (std::string error = text->reload(); !error.empty()) brisamo_host_failed(error.c_str());
            skip.invalidate();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT)
                feed(mouse(e.type == SDL_MOUSEBUTTONDOWN ? T::down : T::up, e.button.x,
                           e.button.y, e.button.which));
            break;
        case SDL_MOUSEMOTION: feed(mouse(T::move, e.motion.x, e.motion.y, e.motion.which)); break;
        case SDL_FINGERDOWN: feed(finger(T::down, e.tfinger)); break;
        case SDL_FINGERMOTION: feed(finger(T::move, e.tfinger)); break;
        case SDL_FINGERUP: feed(finger(T::up, e.tfinger)); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (keys.feed({e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0}))
                input.back_key = true;
            break;
        default: break;
    }
}

void WebApp::step() {
    if (finished) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    for (int n = brisamo_host_take_back(); n > 0; --n) input.back_key = true;

    double now = emscripten_get_now();
    if (!brisamo_host_started() || steps == 0) {
        // Before the first tap the room's first frame stands still under the start screen.
        if (steps == 0) {
            scene->frame({});
            steps = 1;
        }
        input = {};
        next_step = now + step_ms;
    } else {
        // After a stall (a hidden page, a slow load) the clock starts afresh instead of running
        // a burst of steps to catch up.
        if (now - next_step > step_ms * 6) next_step = now;
        while (now + early_ms >= next_step && !scene->ended()) {
            scene->frame(input);
            input = {};
            share.tick();
            ++steps;
            next_step += step_ms;
        }
    }
    engine.pump();
    if (scene->ended()) return finish();
    draw();
}

void WebApp::draw() {
    DrawList list = sdl::compose(*scene, share, *text);
    const sdl::View& view = services.view;
    sdl::PixelList pixels = sdl::to_pixels(list, view, *images);
    if (!skip.needs_drawing(pixels, view.output_w, view.output_h)) return;
    Rgb background = scene->current_room() ? scene->current_room()->background : black;
    if (std::string error = renderer->draw(list, view, background); !error.empty()) {
        std::fprintf(stderr, "brisamo: %s\n", error.c_str());
        brisamo_host_failed(error.c_str());
        finished = true;
        emscripten_cancel_main_loop();
        return;
    }
    SDL_RenderPresent(sdl_renderer);
    skip.shown(std::move(pixels), view.output_w, view.output_h);
    ++drawn;
    if (!first_shown) brisamo_host_first_frame();
    first_shown = true;
}

// The app ended (the exit room's quit button, the back key on the home screen): silence, and
// the page shows its end screen.
void WebApp::finish() {
    finished = true;
    engine.stop_all();
    if (audio) SDL_PauseAudioDevice(audio, 1);
    emscripten_cancel_main_loop();
    brisamo_host_ended();
}

const std::string& WebApp::state() {
    const sdl::View& view = services.view;
    int css_w = 0, css_h = 0;
    if (window) SDL_GetWindowSize(window, &css_w, &css_h);
    double px_per_css = css_w > 0 ? view.output_w / static_cast<double>(css_w) : 1;
    const Room* room = scene ? scene->current_room() : nullptr;
    std::string& s = json;
    s = "{\"room\":" + json_text(room ? room->name : "");
    s += ",\"ended\":" + std::string(scene && scene->ended() ? "true" : "false");
    s += ",\"steps\":" + std::to_string(steps) + ",\"drawn\":" + std::to_string(drawn);
    s += ",\"os\":" + json_text(os_kind_name(services.os_kind()));
    s += ",\"display\":{\"width_px\":" + json_number(view.metrics.width_px) +
         ",\"height_px\":" + json_number(view.metrics.height_px) +
         ",\"vdpi\":" + json_number(view.metrics.vdpi) + "}";
    // The room in CSS pixels of the page: room (x, y) is at (ox + x * scale, oy + y * scale).
    s += ",\"fit\":{\"scale\":" + json_number(view.room.scale / px_per_css) +
         ",\"ox\":" + json_number(view.room.offset_x / px_per_css) +
         ",\"oy\":" + json_number(view.room.offset_y / px_per_css) + "}";
    s += ",\"art_scale\":" + std::to_string(renderer ? renderer->scale() : 0);
    s += ",\"audio\":" + std::string(audio ? "true" : "false");
    s += ",\"elements\":[";
    if (scene) {
        bool first = true;
        for (const Element* e : scene->live()) {
            s += first ? "{" : ",{";
            first = false;
            s += "\"kind\":" + json_text(e->kind->name) + ",\"x\":" + json_number(e->x) +
                 ",\"y\":" + json_number(e->y);
            if (int image = images->find(e->kind->image); image >= 0) {
                media::Box b = images->area(image, e->x, e->y);
                s += ",\"box\":[" + json_number(b.left) + "," + json_number(b.top) + "," +
                     json_number(b.right) + "," + json_number(b.bottom) + "]";
            }
            if (e->fields) {
                s += ",\"fields\":{";
                bool first_field = true;
                for (const auto& [name, value] : e->fields->inspect()) {
                    s += (first_field ? "" : ",") + json_text(name) + ":" + json_text(value);
                    first_field = false;
                }
                s += "}";
            }
            s += "}";
        }
    }
    s += "],\"voices\":[";
    bool first_voice = true;
    for (const audio::VoiceInfo& v : engine.voices()) {
        s += (first_voice ? "{" : ",{") + std::string("\"sound\":") + json_text(v.sound) +
             ",\"position\":" + json_number(v.position) +
             ",\"paused\":" + (v.paused ? "true" : "false") +
             ",\"looped\":" + (v.looped ? "true" : "false") + "}";
        first_voice = false;
    }
    s += "],\"texts\":[";
    bool first_text = true;
    if (scene)
        for (const DrawCmd& cmd : scene->draw_list())
            if (const auto* t = std::get_if<DrawText>(&cmd)) {
                s += (first_text ? "{" : ",{") + std::string("\"text\":") + json_text(t->text) +
                     ",\"x\":" + json_number(t->x) + ",\"y\":" + json_number(t->y) + "}";
                first_text = false;
            }
    s += "],\"opened\":[";
    for (std::size_t i = 0; i < services.opened().size(); ++i)
        s += (i ? "," : "") + json_text(services.opened()[i]);
    s += "],\"shared\":[";
    for (std::size_t i = 0; i < services.shared().size(); ++i)
        s += (i ? "," : "") + json_text(services.shared()[i]);
    s += "],\"notice\":" + std::string(share.notice_frames() > 0 ? "true" : "false");
    s += ",\"awake\":" + std::string(services.awake() ? "true" : "false");
    // The ads stand-in's interstitial over the app, and its close control in CSS pixels once
    // it shows.
    s += ",\"interstitial\":" + std::string(ads.covers_app() ? "true" : "false");
    if (ads.close_control_shown()) {
        adservice::Box b = adservice::close_control(view.metrics);
        auto css = [&](double px, double offset, double scale) {
            return json_number((offset + px * scale) / px_per_css);
        };
        const Fit& d = view.display;
        s += ",\"close\":[" + css(b.left, d.offset_x, d.scale) + "," +
             css(b.top, d.offset_y, d.scale) + "," + css(b.right, d.offset_x, d.scale) + "," +
             css(b.bottom, d.offset_y, d.scale) + "]";
    }
    s += "}";
    return s;
}

}  // namespace

}  // namespace brisamo::web

extern "C" {

// The page's read-only view of the app, as JSON (web/page.js parses it).
EMSCRIPTEN_KEEPALIVE const char* brisamo_state() {
    static const std::string none = "null";
    return brisamo::web::the_app ? brisamo::web::the_app->state().c_str() : none.c_str();
}

}  // extern "C"

int main() {
    // The app lives as long as the page; the browser ends it with the page, never main().
    auto* app = new brisamo::web::WebApp;
    if (std::string error = app->start(); !error.empty()) {
        std::fprintf(stderr, "brisamo: %s\n", error.c_str());
        brisamo_host_failed(error.c_str());
        return 1;
    }
    brisamo::web::the_app = app;
    emscripten_set_main_loop_arg([](void* a) { static_cast<brisamo::web::WebApp*>(a)->step(); },
                                 app, 0, false);
    return 0;
}
