// Touch, mouse and keys as the app sees them, without SDL: the SDL glue turns its events into
// these plain structs, and the filters here decide what reaches the scene.
//
// The pointer rule: touch and mouse are one primary pointer. The first finger (or the left mouse
// button) that goes down owns the pointer until it lifts; every other finger, and the mouse while
// a finger owns it, is ignored. Events that SDL synthesises from the other source (mouse events
// made from touches, touch events made from the mouse) are dropped, so a tap never counts twice
// even where the hints that turn them off are not honoured.
//
// The back key: Backspace (code 8) or a phone's back key. A key held down counts in one frame
// only: auto-repeat and a second "down" without an "up" in between are ignored.
//
// Focus: when the window (or the page) loses the focus, the pointer has no owner any more. A
// finger lifted while another window had the focus sends no "up" here, and without the reset
// the pointer would stay owned by it and ignore the next finger's tap.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "engine/fit.hpp"
#include "engine/scene/scene.hpp"

namespace brisamo::sdl {

struct RawPointer {
    enum class Source : std::uint8_t { mouse, touch };
    Source source = Source::mouse;
    PointerEvent::Type type = PointerEvent::Type::down;
    std::int64_t id = 0;        // finger id; the mouse button for the mouse
    bool synthetic = false;     // SDL made it from the other source
    double x_px = 0, y_px = 0;  // output pixels
};

class PointerFilter {
  public:
    // The event as the scene should see it (room units), or nothing when it is not the primary
    // pointer's. A position in a margin maps outside the room and so presses nothing.
    std::optional<PointerEvent> feed(const RawPointer& event, const Fit& room_in_output);
    // Forgets the owner, e.g. when the window loses focus in the middle of a touch.
    void reset() { owner_.reset(); }
    bool held() const { return owner_.has_value(); }

  private:
    struct Owner {
        RawPointer::Source source;
        std::int64_t id;
    };
    std::optional<Owner> owner_;
};

// A phone's back key as SDL codes it (SDLK_AC_BACK); the glue checks that the two agree.
inline constexpr std::int32_t back_keycode_phone = (1 << 30) | 270;
inline constexpr std::int32_t back_keycode_desktop = 8;  // Backspace

struct RawKey {
    std::int32_t keycode = 0;
    bool down = true;
    bool repeat = false;
};

class KeyFilter {
  public:
    // True when this event is the back key going down, once per press.
    bool feed(const RawKey& key);

  private:
    bool back_held_ = false;
};

// The input gathered between two frames: every pointer event the filter lets through, in
// order (so a down and an up within one frame are both seen), and the back key.
class InputQueue {
  public:
    void pointer(const RawPointer& event, const Fit& room_in_output) {
        if (auto accepted = pointer_.feed(event, room_in_output))
            input_.pointer.push_back(*accepted);
    }
    void key(const RawKey& key) {
        if (keys_.feed(key)) input_.back_key = true;
    }
    // Input that needs no filter: the desktop's scripted taps, the page's back gesture.
    void push(const PointerEvent& event) { input_.pointer.push_back(event); }
    void back_key() { input_.back_key = true; }
    void focus_lost() { pointer_.reset(); }

    const FrameInput& pending() const { return input_; }
    // The input for the next frame; the queue starts empty again.
    FrameInput take() { return std::exchange(input_, {}); }
    void drop() { input_ = {}; }

  private:
    PointerFilter pointer_;
    KeyFilter keys_;
    FrameInput input_;
};

}  // namespace brisamo::sdl
