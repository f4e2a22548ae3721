// Skipping frames that would show nothing new. The frame loop's logic runs 60 times a second,
// but a frame whose commands land on exactly the same pixels as those of the frame on screen,
// on an output of the same size, is neither rendered nor presented: the display keeps showing
// it. So a song's knob that moves by a fraction of a pixel costs nothing; a move to the next
// pixel, or a new time label, is drawn. A window exposure, a resize or lost textures force the
// next frame to be drawn.
#pragma once

#include <string>
#include <vector>

#include "backends/sdl/view.hpp"
#include "engine/draw.hpp"
#include "engine/media/images.hpp"

namespace brisamo::sdl {

// One draw command as the output's pixels see it.
struct PixelCmd {
    enum class Kind : std::uint8_t { rect, text, image };
    Kind kind = Kind::rect;
    PixelRect place;  // rect: its pixels; image: its destination; text: its rounded origin (x, y)
    Rgb color;
    int image = -1, frame = 0;
    std::string text;
    VAlign valign = VAlign::top;
    double size = 0;  // text: its height in output pixels, 0 for the font's own
    friend bool operator==(const PixelCmd&, const PixelCmd&) = default;
};
using PixelList = std::vector<PixelCmd>;

// Where frame `frame` of image `meta` lands when drawn with its origin on (x, y): both edges
// rounded to whole pixels, so images meet rectangles and each other exactly.
PixelRect image_pixels(const media::Image& meta, double x, double y, const Fit& fit);

PixelList to_pixels(const DrawList& list, const View& view, const media::ImageSet& images);

class FrameSkip {
  public:
    // Whether `pixels` must be rendered on an output of `w` x `h` pixels.
    bool needs_drawing(const PixelList& pixels, int w, int h) const {
        return invalid_ || w != w_ || h != h_ || pixels != shown_;
    }
    // Records what is on screen now.
    void shown(PixelList pixels, int w, int h) {
        shown_ = std::move(pixels);
        w_ = w;
        h_ = h;
        invalid_ = false;
    }
    // The screen's content is lost or stale (exposure, restored window, reloaded art).
    void invalidate() { invalid_ = true; }

  private:
    PixelList shown_;
    int w_ = 0, h_ = 0;
    bool invalid_ = true;
};

}  // namespace brisamo::sdl
