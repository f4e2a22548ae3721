#include "backends/sdl/web/web_app.hpp"

#include <SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sdl/front_end.hpp"
#include "backends/sdl/media_later.hpp"
#include "backends/sdl/start.hpp"
#include "backends/sdl/web/host.hpp"
#include "backends/sdl/web/web_services.hpp"
#include "engine/audio/engine.hpp"
#include "engine/frame_loop.hpp"
#include "engine/scene/scene.hpp"
#include "engine/text/error_line.hpp"
#include "engine/text/json.hpp"
#include "standins/adservice/adservice.hpp"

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
double page_density(SDL_Window*) {
    return 160.0 * emscripten_get_device_pixel_ratio();
}

// The page's safe-area insets (a notch, rounded corners, a gesture bar), CSS pixels carried into
// the canvas's pixels.
sdl::Insets page_insets(SDL_Window* window, int output_w, int output_h) {
    double css[4] = {0, 0, 0, 0};  // left, top, right, bottom
    brisamo_host_safe_area(css);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    double sx = w > 0 ? output_w / static_cast<double>(w) : 1;
    double sy = h > 0 ? output_h / static_cast<double>(h) : 1;
    return {css[0] * sx, css[1] * sy, css[2] * sx, css[3] * sy};
}

struct WebApp {
    explicit WebApp(const AppDefinition& definition) : app(definition) {}

    AppDefinition app;
    audio::Engine engine;  // outlives the audio device, whose callback renders it
    sdl::Started started;
    const WebServices* display_source = nullptr;
    adservice::StandIn ads{
        [this] { return display_source ? display_source->display() : DisplayMetrics{}; }};
    WebShare share;
    WebServices services{ads, share, app.openable_urls};
    std::unique_ptr<Scene> scene;
    std::unique_ptr<sdl::SdlFrontEnd> front;
    std::vector<std::string> awaited;  // what the current frame waits for
    std::string awaited_told;          // the list the page was last told
    FrameLoop loop{early_seconds};
    bool finished = false;
    long back_keys = 0;  // the back gestures handed to the app as its back key
    std::string json;    // the last state handed to the page
    // What a screen reader is offered, at CSS pixels of the page: the list as last built, and
    // its text as the page was last told it.
    struct ToldPressable {
        std::string label;
        double left = 0, top = 0, right = 0, bottom = 0;
        bool button = true;
        int hold = 0;
        bool operator==(const ToldPressable&) const = default;
    };
    std::optional<std::vector<ToldPressable>> pressables_built;
    std::string pressables_told;
    // The presses asked for by the page's accessible layer, oldest first, at CSS pixels of the
    // page: the first one's down goes in at the next step, its up once a frame has taken the
    // down, then the next one's down.
    struct AskedPress {
        double x = 0, y = 0;
        long hold = 0;      // the frames to hold the down for, beyond the first
        bool down = false;  // its down went in
        long frame = 0;     // the frames run when it did
    };
    std::deque<AskedPress> asked;

    std::string start();
    void step();
    std::string take_arrivals();
    void await_media();
    void feed_asked_press();
    void tell_pressables();
    double css_per_px() const;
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
    if (std::string error = sdl::start_app(app, plan, engine, started); !error.empty())
        return error;
    // Every frame drawn whole, without the layer under a playing song's player: making it reads
    // the page back from WebGL, which waits until the GPU has done everything queued (a new
    // page's art among it), and so stalled the main thread, where the app's steps and SDL's
    // audio callbacks run, at each song's start (docs/web.md, "Figures").
    started.renderer->draw_whole_frames();
    SDL_AddEventWatch(visibility_watch, &started.audio);

    display_source = &services;
    scene = std::make_unique<Scene>(services, engine, *started.images, app.kinds, app.rooms);
    front = std::make_unique<sdl::SdlFrontEnd>(started, *scene, share, services.view, page_density,
                                               std::nullopt, page_insets);
    scene->start(app.first_room);
    if (started.audio) SDL_PauseAudioDevice(started.audio, 0);
    return {};
}

void WebApp::step() {
    if (finished) return;
    if (std::string error = take_arrivals(); !error.empty()) return stop(error);
    SDL_Event event;
    while (SDL_PollEvent(&event)) front->handle(event);
    feed_asked_press();
    for (int n = brisamo_host_take_back(); n > 0; --n, ++back_keys) front->input().back_key();
    share.poll();

    const double now = emscripten_get_now() / 1000;
    const bool audio_open = started.audio != 0;
    await_media();
    if (!brisamo_host_started() || front->frames() == 0 || !awaited.empty()) {
        // The room's first frame stands still under the start screen until the first tap, and
        // a frame whose art or recordings have not arrived stands still under the progress bar.
        front->input().drop();
        if (front->frames() == 0) front->frame(audio_open);
        loop.start(now + frame_seconds);
    } else {
        loop.run_due(now, [&] {
            front->frame(audio_open);
            await_media();
            return !scene->ended() && awaited.empty();
        });
    }
    engine.pump();
    if (scene->ended()) return finish();
    await_media();
    if (!awaited.empty()) return;  // nothing of it is drawn until it is all here

    const long shown_before = front->shown_count();
    if (std::string error = front->show(); !error.empty()) return stop(error);
    if (shown_before == 0 && front->shown_count() == 1) brisamo_host_first_frame();
    tell_pressables();
}

double WebApp::css_per_px() const {
    int css_w = 0, css_h = 0;
    if (started.window) SDL_GetWindowSize(started.window, &css_w, &css_h);
    return services.view.output_w > 0 ? css_w / static_cast<double>(services.view.output_w) : 1;
}

// The accessible layer's press enters as a touch does (a finger's down, then its up in a later
// frame), through the front end's own handling of the finger's events.
void WebApp::feed_asked_press() {
    if (asked.empty()) return;
    AskedPress& press = asked.front();
    if (press.down && front->frames() <= press.frame + press.hold) return;
    int css_w = 0, css_h = 0;
    SDL_GetWindowSize(started.window, &css_w, &css_h);
    if (css_w <= 0 || css_h <= 0) return;
    SDL_Event event{};
    event.type = press.down ? SDL_FINGERUP : SDL_FINGERDOWN;
    event.tfinger.touchId = 1;  // a touch device of its own, never SDL's mouse
    event.tfinger.fingerId = 0;
    event.tfinger.x = static_cast<float>(press.x / css_w);
    event.tfinger.y = static_cast<float>(press.y / css_h);
    event.tfinger.pressure = 1;
    front->handle(event);
    if (press.down) {
        asked.pop_front();
    } else {
        press.down = true;
        press.frame = front->frames();
    }
}

// The page is told what a screen reader offers only when it changes: a settled screen costs the
// page nothing, and a step only the list's plain values (a playing song's steps run on the same
// list for minutes; its text, every box's numbers written out, is made only when it changed).
// While the ads stand-in's interstitial covers the app, the app takes no press: its close
// control is all there is, once it shows.
void WebApp::tell_pressables() {
    const double to_css = css_per_px();
    std::vector<ToldPressable> list;
    auto add = [&](const Fit& fit, const std::string& label, double left, double top, double right,
                   double bottom, bool button, int hold) {
        auto x = [&](double v) { return (fit.offset_x + v * fit.scale) * to_css; };
        auto y = [&](double v) { return (fit.offset_y + v * fit.scale) * to_css; };
        list.push_back({label, x(left), y(top), x(right), y(bottom), button, hold});
    };
    if (ads.covers_app()) {
        if (ads.close_control_shown()) {
            adservice::Box b = adservice::close_control(services.view.metrics);
            add(services.view.display, "Tutup iklan", b.left, b.top, b.right, b.bottom, true, 0);
        }
    } else {
        for (const Pressable& p : scene->pressables())
            add(services.view.room, p.label, p.box.left, p.box.top, p.box.right, p.box.bottom,
                p.button, p.hold_frames);
    }
    if (pressables_built && list == *pressables_built) return;
    pressables_built = std::move(list);

    text::JsonArray text_list;
    for (const ToldPressable& p : *pressables_built)
        text_list.raw(
            text::JsonObject()
                .add("label", p.label)
                .raw("box",
                     text::JsonArray().add(p.left).add(p.top).add(p.right).add(p.bottom).str())
                .add("button", p.button)
                .add("hold", p.hold)
                .str());
    std::string told = text_list.str();
    if (told == pressables_told) return;
    pressables_told = std::move(told);
    brisamo_host_pressables(pressables_told.c_str());
}

// The media files the page has put into /media since the last step, each checked.
std::string WebApp::take_arrivals() {
    char file[512];
    for (int n; (n = brisamo_host_next_arrival(file, sizeof file)) > 0;)
        if (std::string error =
                started.media->arrived(std::string_view(file, static_cast<std::size_t>(n)), engine);
            !error.empty())
            return error;
    return {};
}

// What the current frame waits for, and the page told when that changes.
void WebApp::await_media() {
    int scale = sdl::art_scale(front->view().room.scale);
    awaited = started.media->missing(front->core().draw_list(), scale, engine);
    std::string list;
    for (const std::string& file : awaited) list += file + "\n";
    if (list == awaited_told) return;
    awaited_told = list;
    brisamo_host_waiting(list.c_str());
}

// A fault stopped the app: one line on the console and on the page's fault screen.
void WebApp::stop(const std::string& fault) {
    const std::string line = text::error_line(fault);
    std::fprintf(stderr, "brisamo: %s\n", line.c_str());
    brisamo_host_failed(line.c_str());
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
    using text::JsonArray;
    using text::JsonObject;
    const sdl::View& view = services.view;
    int css_w = 0, css_h = 0;
    if (started.window) SDL_GetWindowSize(started.window, &css_w, &css_h);
    double px_per_css = css_w > 0 ? view.output_w / static_cast<double>(css_w) : 1;
    const Room* room = scene->current_room();
    const Fit& d = view.display;
    auto css_x = [&](double px) { return (d.offset_x + px * d.scale) / px_per_css; };
    auto css_y = [&](double px) { return (d.offset_y + px * d.scale) / px_per_css; };
    auto css_box = [&](double left, double top, double right, double bottom) {
        return JsonArray()
            .add(css_x(left))
            .add(css_y(top))
            .add(css_x(right))
            .add(css_y(bottom))
            .str();
    };
    JsonObject s;
    s.add("room", room ? std::string_view(room->name) : std::string_view())
        .add("ended", scene->ended())
        .add("steps", static_cast<double>(front->frames()))
        .add("back_keys", static_cast<double>(back_keys))
        .add("drawn", static_cast<double>(front->shown_count()))
        .add("os", os_kind_name(services.os_kind()))
        .raw("display", JsonObject()
                            .add("width_px", view.metrics.width_px)
                            .add("height_px", view.metrics.height_px)
                            .add("vdpi", view.metrics.vdpi)
                            .str())
        // The display the app is told (the safe area) on the page, in CSS pixels.
        .raw("safe", css_box(0, 0, view.metrics.width_px, view.metrics.height_px))
        // The room in CSS pixels of the page: room (x, y) is at (ox + x * scale, oy + y * scale).
        .raw("fit", JsonObject()
                        .add("scale", view.room.scale / px_per_css)
                        .add("ox", view.room.offset_x / px_per_css)
                        .add("oy", view.room.offset_y / px_per_css)
                        .str())
        .add("art_scale", started.renderer->scale())
        .add("audio", started.audio != 0);
    JsonArray elements;
    for (const Element* e : scene->live()) {
        JsonObject element;
        element.add("kind", e->kind->name).add("x", e->x).add("y", e->y);
        if (int image = started.images->find(e->kind->image); image >= 0) {
            media::Box b = started.images->area(image, e->x, e->y);
            element.raw("box", JsonArray().add(b.left).add(b.top).add(b.right).add(b.bottom).str());
        }
        if (e->fields) {
            JsonObject fields;
            for (const auto& [name, value] : e->fields->inspect()) fields.add(name, value);
            element.raw("fields", fields.str());
        }
        elements.raw(element.str());
    }
    s.raw("elements", elements.str());
    JsonArray voices;
    for (const audio::VoiceInfo& v : engine.voices())
        voices.raw(JsonObject()
                       .add("sound", v.sound)
                       .add("position", v.position)
                       .add("paused", v.paused)
                       .add("looped", v.looped)
                       .str());
    s.raw("voices", voices.str());
    JsonArray texts;
    for (const DrawCmd& cmd : front->core().draw_list())
        if (const auto* t = std::get_if<DrawText>(&cmd))
            texts.raw(JsonObject().add("text", t->text).add("x", t->x).add("y", t->y).str());
    s.raw("texts", texts.str());
    JsonArray opened, shared;
    for (const std::string& url : services.opened()) opened.add(url);
    for (const std::string& text : services.shared()) shared.add(text);
    s.raw("opened", opened.str())
        .raw("shared", shared.str())
        .add("notice", share.notice_frames() > 0)
        .add("awake", services.awake())
        // The ads stand-in's interstitial over the app, and its close control in CSS pixels once
        // it shows.
        .add("interstitial", ads.covers_app());
    JsonArray waits;
    for (const std::string& file : awaited) waits.add(file);
    s.raw("waiting", waits.str());
    if (ads.close_control_shown()) {
        adservice::Box b = adservice::close_control(view.metrics);
        s.raw("close", css_box(b.left, b.top, b.right, b.bottom));
    }
    // The banner placeholder on the page, in CSS pixels.
    if (std::optional<adservice::Box> b = ads.banner_box())
        s.raw("banner", css_box(b->left, b->top, b->right, b->bottom));
    json = s.str();
    return json;
}

}  // namespace

}  // namespace brisamo::web

extern "C" {

// The page's read-only view of the app, as JSON (web/page.js parses it).
EMSCRIPTEN_KEEPALIVE const char* brisamo_state() {
    static const std::string none = "null";
    return brisamo::web::the_app ? brisamo::web::the_app->state().c_str() : none.c_str();
}

// A press of the page's accessible layer at (x, y), CSS pixels of the page, held for `hold`
// frames more than one, after those asked before it. A handful at most wait: a key held down
// asks no more.
EMSCRIPTEN_KEEPALIVE void brisamo_press(double x, double y, int hold) {
    auto* app = brisamo::web::the_app;
    if (app && app->asked.size() < 8) app->asked.push_back({x, y, hold > 0 ? hold : 0});
}

}  // extern "C"

namespace brisamo::web {

int run_web(const AppDefinition& app) {
    // The app lives as long as the page; the browser ends it with the page, never main().
    auto* web_app = new WebApp(app);
    if (std::string error = web_app->start(); !error.empty()) {
        const std::string line = text::error_line(error);
        std::fprintf(stderr, "brisamo: %s\n", line.c_str());
        brisamo_host_failed(line.c_str());
        return 1;
    }
    the_app = web_app;
    emscripten_set_main_loop_arg([](void* a) { static_cast<WebApp*>(a)->step(); }, web_app, 0,
                                 false);
    return 0;
}

}  // namespace brisamo::web
