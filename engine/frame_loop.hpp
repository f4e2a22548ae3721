// The frame loop of a real-time backend (the desktop and the web build): which frames a turn
// of the loop runs on the fixed clock (clock.hpp), and the input each of them gets.
//
// A turn of the loop gathers what the user did since the last turn and then runs every frame
// that is due. On a slow turn that is several frames at once, and everything gathered would
// otherwise go to the first of them: a finger's down and up would land in one frame, which the
// app takes for a press released at once (on the song list it opens the page with the player
// waiting, and the song stays silent). So gathered input is handed out frame by frame: a frame
// takes events up to the first that turns the pointer the other way, and the rest waits for
// the next frame. A touch is held for at least one frame, and its release comes one frame
// later. The headless backend and the simulator give each frame exactly the input scripted for
// it, a down and an up in one frame included.
#pragma once

#include <cstddef>
#include <utility>

#include "engine/clock.hpp"
#include "engine/scene/scene.hpp"

namespace brisamo {

// Input gathered by a real-time front end, delivered a frame's share at a time.
class InputDelivery {
  public:
    // Appends a turn's input after whatever earlier frames left.
    void add(FrameInput gathered) {
        for (const PointerEvent& e : gathered.pointer) pending_.pointer.push_back(e);
        pending_.back_key = pending_.back_key || gathered.back_key;
    }

    // The next frame's input: the back key, and the pointer events up to (not including) the
    // first one that reverses a down or an up already taken for this frame. Moves go with the
    // down or up before them.
    FrameInput next() {
        FrameInput out;
        out.back_key = std::exchange(pending_.back_key, false);
        bool went_down = false, went_up = false;
        std::size_t n = 0;
        for (; n < pending_.pointer.size(); ++n) {
            const PointerEvent::Type type = pending_.pointer[n].type;
            if (type == PointerEvent::Type::up && went_down) break;
            if (type == PointerEvent::Type::down && went_up) break;
            went_down = went_down || type == PointerEvent::Type::down;
            went_up = went_up || type == PointerEvent::Type::up;
        }
        const auto cut = pending_.pointer.begin() + static_cast<std::ptrdiff_t>(n);
        out.pointer.assign(pending_.pointer.begin(), cut);
        pending_.pointer.erase(pending_.pointer.begin(), cut);
        return out;
    }

    // Events that later frames will get.
    const FrameInput& pending() const { return pending_; }

  private:
    FrameInput pending_;
};

// The fixed clock as a loop runs it. Each turn asks whether a frame is due (or how long until
// one is) and then runs the due frames with run_due().
class FrameLoop {
  public:
    // `early`: how much before its time a frame still counts as due (FrameClock).
    explicit FrameLoop(double early = 0) : clock_(early) {}

    // The first frame is due at `first`.
    void start(double first) { clock_.start(first); }
    bool due(double now) const { return clock_.due(now); }
    // Seconds until the next frame is due (negative when it is late).
    double until_due(double now) const { return clock_.until_due(now); }

    // Runs the frames due at `now`, each by calling `frame()`, which returns whether the loop
    // may run another (false once the app ended or the program quits). A turn late by more than
    // FrameClock::stall_frames (a dragged window, a hidden page) runs one frame and restarts the
    // clock from it instead of running the whole backlog. Returns the frames run.
    template <class Frame>
    int run_due(double now, Frame&& frame) {
        clock_.skip_stall(now);
        int ran = 0;
        while (clock_.due(now)) {
            const bool go_on = frame();
            clock_.ran();
            ++ran;
            if (!go_on) break;
        }
        return ran;
    }

  private:
    FrameClock clock_;
};

}  // namespace brisamo
