#include "backends/sdl/web/web_app.hpp"

#include <SDL.h>
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "standins/adservice/adservice.hpp"
#include "engine/audio/engine.hpp"
#include "engine/clock.hpp"
#include "engine/scene/scene.hpp"
#include "backends/sdl/front_end.hpp"
#include "backends/sdl/start.hpp"
#include "backends/sdl/web/host.hpp"
#include "backends/sdl/web/web_services.hpp"

namespace brisamo::web {

namespace {

// An animation frame that comes a little early still runs its frame: a 60 Hz display's
// animation frames jitter around 16.7 ms, and a strict comparison would alternate between zero
// and two frames.
constexpr double early_seconds = frame_seconds / 4;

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

// A dp is a CSS pixel: 160 dots per inch at a device pixel ratio of 1.
double page_density(SDL_Window*) { return 160.0 * emscripten_get_device_pixel_ratio(); }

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
    explicit WebApp(const AppDefinition& definition) : app(definition) {}

    AppDefinition app;
    audio::Engine engine;  // outlives the audio device, whose callback renders it
    sdl::Started started;
    const WebServices* display_source = nullptr;
    adservice::StandIn ads{[this] {
        return display_source ? display_source->display() : DisplayMetrics{};
    }};
    WebShare share;
    WebServices services{ads, share, app.openable_urls};
    std::unique_ptr<Scene> scene;
    std::unique_ptr<sdl::SdlFrontEnd> front;
    FrameClock clock{early_seconds};
    bool finished = false;
    std::string json;  // the last state handed to the page

    std::string start();
    void step();
    void stop(const std::string& fault);
    void finish();
    const std::string& state();
};

WebApp* the_app = nullptr;

std::string WebApp::start() {
    if (std::string error = sdl::start_sdl(started); !error.empty()) return error;
    // The page sizes the canvas with CSS (the whole viewport); a resizable high-density window
    // makes SDL give it as many pixels as the device has and follow every resize.
    sdl::StartPlan plan;
    plan.media_dir = "/media";
    plan.window_x = plan.window_y = 0;
    plan.window_w = 360;
    plan.window_h = 640;
    plan.renderer_flags = SDL_RENDERER_ACCELERATED;
    if (std::string error = sdl::start_app(app, plan, engine, started); !error.empty()) return error;
    SDL_AddEventWatch(visibility_watch, &started.audio);

    display_source = &services;
    scene = std::make_unique<Scene>(services, engine, *started.images, app.kinds, app.rooms);
    front = std::make_unique<sdl::SdlFrontEnd>(started, *scene, share, services.view,
                                               page_density, std::nullopt);
    scene->start(app.first_room);
    if (started.audio) SDL_PauseAudioDevice(started.audio, 0);
    return {};
}

void WebApp::step() {
    if (finished) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) front->handle(event);
    for (int n = brisamo_host_take_back(); n > 0; --n) front->input().back_key();

    const double now = emscripten_get_now() / 1000;
    const bool audio_open = started.audio != 0;
    if (!brisamo_host_started() || front->frames() == 0) {
        // Before the first tap the room's first frame stands still under the start screen.
        front->input().drop();
        if (front->frames() == 0) front->frame(audio_open);
        clock.start(now + frame_seconds);
    } else {
        clock.skip_stall(now);
        for (; clock.due(now) && !scene->ended(); clock.ran()) front->frame(audio_open);
    }
    engine.pump();
    if (scene->ended()) return finish();

    const long shown_before = front->shown_count();
    if (std::string error = front->show(); !error.empty()) return stop(error);
    if (shown_before == 0 && front->shown_count() == 1) brisamo_host_first_frame();
}

// A fault stopped the app: one line on the console and on the page's fault screen.
void WebApp::stop(const std::string& fault) {
    std::fprintf(stderr, "brisamo: %s\n", fault.c_str());
    brisamo_host_failed(fault.c_str());
    finished = true;
    emscripten_cancel_main_loop();
}

// The app ended (the exit room's quit button, the back key on the home screen): silence, and
// the page shows its end screen.
void WebApp::finish() {
    finished = true;
    engine.stop_all();
    if (started.audio) SDL_PauseAudioDevice(started.audio, 1);
    emscripten_cancel_main_loop();
    brisamo_host_ended();
}

const std::string& WebApp::state() {
    const sdl::View& view = services.view;
    int css_w = 0, css_h = 0;
    if (started.window) SDL_GetWindowSize(started.window, &css_w, &css_h);
    double px_per_css = css_w > 0 ? view.output_w / static_cast<double>(css_w) : 1;
    const Room* room = scene->current_room();
    std::string& s = json;
    s = "{\"room\":" + json_text(room ? room->name : "");
    s += ",\"ended\":" + std::string(scene->ended() ? "true" : "false");
    s += ",\"steps\":" + std::to_string(front->frames()) +
         ",\"drawn\":" + std::to_string(front->shown_count());
    s += ",\"os\":" + json_text(os_kind_name(services.os_kind()));
    s += ",\"display\":{\"width_px\":" + json_number(view.metrics.width_px) +
         ",\"height_px\":" + json_number(view.metrics.height_px) +
         ",\"vdpi\":" + json_number(view.metrics.vdpi) + "}";
    // The room in CSS pixels of the page: room (x, y) is at (ox + x * scale, oy + y * scale).
    s += ",\"fit\":{\"scale\":" + json_number(view.room.scale / px_per_css) +
         ",\"ox\":" + json_number(view.room.offset_x / px_per_css) +
         ",\"oy\":" + json_number(view.room.offset_y / px_per_css) + "}";
    s += ",\"art_scale\":" + std::to_string(started.renderer->scale());
    s += ",\"audio\":" + std::string(started.audio ? "true" : "false");
    s += ",\"elements\":[";
    {
        bool first = true;
        for (const Element* e : scene->live()) {
            s += first ? "{" : ",{";
            first = false;
            s += "\"kind\":" + json_text(e->kind->name) + ",\"x\":" + json_number(e->x) +
                 ",\"y\":" + json_number(e->y);
            if (int image = started.images->find(e->kind->image); image >= 0) {
                media::Box b = started.images->area(image, e->x, e->y);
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
    for (const DrawCmd& cmd : front->core().draw_list())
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

namespace brisamo::web {

int run_web(const AppDefinition& app) {
    // The app lives as long as the page; the browser ends it with the page, never main().
    auto* web_app = new WebApp(app);
    if (std::string error = web_app->start(); !error.empty()) {
        std::fprintf(stderr, "brisamo: %s\n", error.c_str());
        brisamo_host_failed(error.c_str());
        return 1;
    }
    the_app = web_app;
    emscripten_set_main_loop_arg([](void* a) { static_cast<WebApp*>(a)->step(); }, web_app, 0,
                                 false);
    return 0;
}

}  // namespace brisamo::web
