/*
 * Carries SDL's events into the scene and the scene's drawing back to the screen. Between frames
 * handle() queues input and keeps view_ in step with the output; frame() then feeds the core a
 * share of that input, and show() composes the result and presents it if its pixels changed.
 * Pointer conversion and drawing both read view_, so it must be current before either runs. Lost
 * targets or textures are only noted by handle(); the next show() makes up for them.
 */
#include "backends/sdl/front_end.hpp"

#include <utility>

#include "backends/sdl/compose.hpp"

namespace brisamo::sdl {

static_assert(back_keycode_phone == SDLK_AC_BACK);
static_assert(back_keycode_desktop == SDLK_BACKSPACE);

SdlFrontEnd::SdlFrontEnd(Started& started, Scene& scene, ClipboardShare& share, View& view,
                         DensityOf density, std::optional<DeviceSpec> device, InsetsOf insets)
    : started_(started),
      scene_(scene),
      share_(share),
      view_(view),
      density_(density),
      device_(std::move(device)),
      insets_(insets),
      core_(scene) {
    // Needs the scene's services ready, as it asks the ads service for the banner's height.
    refresh_view();
}

void SdlFrontEnd::refresh_view() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(started_.sdl_renderer, &w, &h);
    view_ = make_view(w, h, density_(started_.window), device_,
                      insets_ ? insets_(started_.window, w, h) : Insets{});
    // The room kept clear of the banner the ads service shows on this display (it reads the
    // display from the view just made).
    view_.room = room_in_output(view_, scene_.services().ads().banner_height());
    // The same commands may now land on other pixels, or the window's content may be gone, so the
    // last frame shown can't count as on screen.
    skip_.invalidate();
}

// SDL gives mouse positions in window points: in a window 400 points wide over an 800-pixel
// output, x = 100 becomes about pixel 200. Moves carry the left button's id too, so that they
// match their press.
RawPointer SdlFrontEnd::mouse(PointerEvent::Type type, int x, int y, Uint32 which) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(started_.window, &ww, &wh);
    return {RawPointer::Source::mouse,
            type,
            SDL_BUTTON_LEFT,
            which == SDL_TOUCH_MOUSEID,
            points_to_pixels(x, ww, view_.output_w),
            points_to_pixels(y, wh, view_.output_h)};
}

RawPointer SdlFrontEnd::finger(PointerEvent::Type type, const SDL_TouchFingerEvent& f) const {
    // Touch positions are fractions of the window.
    return {RawPointer::Source::touch,
            type,
            static_cast<std::int64_t>(f.fingerId),
            f.touchId == SDL_MOUSE_TOUCHID,
            f.x * view_.output_w,
            f.y * view_.output_h};
}

void SdlFrontEnd::handle(const SDL_Event& e) {
    using T = PointerEvent::Type;
    switch (e.type) {
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    input_.focus_lost();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    // One change can send several of these; each rebuild reads the output's
                    // present size, not the event's numbers, so repeats do no harm.
                    refresh_view();
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
            skip_.invalidate();
            break;
        case SDL_RENDER_DEVICE_RESET:
            // Every texture went with the render device: the art reloads as it is drawn.
            textures_lost_ = true;
            skip_.invalidate();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // mouse() labels every event as the left button, so another button let through would
            // pass for a press.
            if (e.button.button != SDL_BUTTON_LEFT) break;
            input_.pointer(mouse(e.type == SDL_MOUSEBUTTONDOWN ? T::down : T::up, e.button.x,
                                 e.button.y, e.button.which),
                           view_.room);
            break;
        case SDL_MOUSEMOTION:
            input_.pointer(mouse(T::move, e.motion.x, e.motion.y, e.motion.which), view_.room);
            break;
        case SDL_FINGERDOWN:
            input_.pointer(finger(T::down, e.tfinger), view_.room);
            break;
        case SDL_FINGERMOTION:
            input_.pointer(finger(T::move, e.tfinger), view_.room);
            break;
        case SDL_FINGERUP:
            input_.pointer(finger(T::up, e.tfinger), view_.room);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            input_.key({e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0});
            break;
        default:
            break;
    }
}

void SdlFrontEnd::frame(bool audio_open) {
    // Added before next() is asked, so fresh input can still reach this frame; what next() holds
    // back waits in delivery_.
    delivery_.add(input_.take());
    core_.frame(delivery_.next());
    if (!audio_open) core_.mix();  // the samples go nowhere
    share_.tick();
    ++frames_;
}

void SdlFrontEnd::mix_silently(int frames) {
    for (int i = 0; i < frames; ++i) core_.mix();  // the samples go nowhere
}

Rgb SdlFrontEnd::background() const {
    // Without a current room there is no colour to ask for, hence black.
    return scene_.current_room() ? scene_.current_room()->background : black;
}

// An empty result means either presented or skipped as unchanged; shown_count_ grows only for the
// first.
std::string SdlFrontEnd::show() {
    if (textures_lost_) {
        started_.renderer->drop_textures();
        if (std::string error = started_.text->reload(); !error.empty()) return error;
        // Cleared only after the font is back, so a failed reload is tried again by a later
        // show().
        textures_lost_ = false;
    }
    DrawList list = compose(scene_, core_.over_app(), share_, *started_.text);
    PixelList pixels = to_pixels(list, view_, *started_.images);
    if (!skip_.needs_drawing(pixels, view_.output_w, view_.output_h)) return {};
    if (std::string error = started_.renderer->draw(list, view_, background()); !error.empty())
        return error;
    SDL_RenderPresent(started_.sdl_renderer);
    // Recorded only after a successful draw and present; done earlier, a failed draw would count
    // as on screen and the next identical frame would be skipped.
    skip_.shown(std::move(pixels), view_.output_w, view_.output_h);
    shown_ = std::move(list);
    ++shown_count_;
    return {};
}

std::string SdlFrontEnd::render_again() {
    // The commands are the kept ones but the view and background are today's, so call this before
    // either changes.
    return started_.renderer->draw(shown_, view_, background());
}

}  // namespace brisamo::sdl
