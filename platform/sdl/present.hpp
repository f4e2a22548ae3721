// Skipping frames that would show nothing new. The frame loop's logic runs 60 times a second,
// but a frame whose draw commands equal those of the frame on screen, on an output of the same
// size, is neither rendered nor presented: the display keeps showing it. A window exposure, a
// resize or a change of the art's textures forces the next frame to be drawn.
#pragma once

#include "platform/draw.hpp"

namespace brisamo::sdl {

class FrameSkip {
public:
    // Whether `list` must be rendered on an output of `w` x `h` pixels.
    bool needs_drawing(const DrawList& list, int w, int h) const {
        return invalid_ || w != w_ || h != h_ || list != shown_;
    }
    // Records what is on screen now.
    void shown(const DrawList& list, int w, int h) {
        shown_ = list;
        w_ = w;
        h_ = h;
        invalid_ = false;
    }
    // The screen's content is lost or stale (exposure, restored window, reloaded art).
    void invalidate() { invalid_ = true; }

private:
    DrawList shown_;
    int w_ = 0, h_ = 0;
    bool invalid_ = true;
};

}  // namespace brisamo::sdl
