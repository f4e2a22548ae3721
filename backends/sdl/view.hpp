// Where things land on the output (the renderer's pixels): the display the app sees, the room
// fitted into that display, and the rounding of rectangles and images to device pixels.
//
// Without an emulated device the app's display is the output itself, less the safe-area insets
// where the platform reports them (a phone's notch, rounded corners and gesture bar, which the
// web page reads): the app is told the part it can really use, the room is fitted into that,
// and the margins around the room (its art's continuations) run on under the insets. With
// `--device WxH@DPI` the app sees a display of W x H pixels at DPI; that display is fitted,
// uniformly and centred, into the usable output, and the room is fitted into it as on the
// phone. Commands in display pixels (the ads facility's banner) go through the first fit,
// commands in room units through both.
#pragma once

#include <optional>

#include "engine/draw.hpp"
#include "engine/fit.hpp"
#include "engine/media/font.hpp"
#include "engine/media/images.hpp"
#include "engine/services.hpp"

namespace brisamo::sdl {

struct DeviceSpec {
    int width_px = 0, height_px = 0;
    double dpi = 0;
    friend bool operator==(const DeviceSpec&, const DeviceSpec&) = default;
};

// Fits a box of `width` x `height` into `out_w` x `out_h`, uniformly and centred.
Fit fit_box(double width, double height, double out_w, double out_h);

// Output pixels at each edge that the app must leave alone; none on the desktop.
struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Insets&, const Insets&) = default;
};

struct View {
    DisplayMetrics metrics;  // what the app is told
    Fit display;             // the app's display in output pixels
    Fit room;                // the room in output pixels
    int output_w = 0, output_h = 0;
};

// `reported_vdpi` is the vertical density SDL reports, 0 where it reports none (then 160).
// `safe`: the insets; each is rounded up to whole pixels, and one that is negative or not a
// number counts as none. Insets that would leave no area are ignored (the whole output).
View make_view(int output_w, int output_h, double reported_vdpi,
               const std::optional<DeviceSpec>& device, const Insets& safe = {});

// The room in output pixels: fitted onto the view's app display as fit_room fits it, with a
// banner `banner_px` high on that display's bottom edge (0: none; make_view's room), then
// carried into the output.
Fit room_in_output(const View& view, double banner_px);

// An integer pixel rectangle.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A filled rectangle between two corners (in either order), given in the units of `fit`,
// rounded to whole pixels and never thinner than one pixel on either axis, so the song bar,
// half a room unit tall, stays visible at any scale.
PixelRect rect_pixels(double x1, double y1, double x2, double y2, const Fit& fit);

// `p` grown about its centre line, where it is thinner than `min_px`, to `min_px` (rounded):
// across its thin side only, so a bar becomes thicker, not longer.
PixelRect at_least(PixelRect p, double min_px);

// Rows [first, first + count) of an image.
struct RowSpan {
    int first = 0, count = 0;
    friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

// The rows of an image of `rows` rows, drawn stretched over display rows [top, top + height),
// that show within display rows [from, to), with `slack` rows more on either side for the
// filter's neighbours; none when nothing of it shows. The margins keep only these rows of a
// continuation, most of which lies past the display's edge.
RowSpan rows_within(int top, int height, int rows, int from, int to, int slack = 2);

// Output pixels per dp of the app's display: its density over 160, times the display's fit.
double px_per_dp(const View& view);

// Which art to load: 1, 2 or 3 (media/img/1x, 2x, 3x) pixels per room unit, the coarsest that
// is not scaled up: the 1x art serves every output up to 1 pixel per unit (a desktop window, a
// small phone), the 2x up to 2; above that the 3x art is scaled down, never 2x up.
int art_scale(double pixels_per_unit);

// The scales at which the font is baked (media/font/font0@<scale>x.*).
inline constexpr const auto& atlas_scales = media::font_scales;

// Which of atlas_scales (an index) draws room text beside art of `art_scale`: the first that is
// not scaled up against the art (the 2x font beside the 1x and 2x art, the 3x beside the 3x).
int room_atlas(int art_scale);

// Which of atlas_scales (an index) draws `text` when one of its font units covers
// `output_px_per_unit` output pixels: `room_atlas` for room text, which keeps to the art's scale;
// for display text the first that is not scaled up, or the last.
int atlas_for(const DrawText& text, double output_px_per_unit, int room_atlas);

// Window points (what SDL reports for the mouse) to output pixels on a high-density display.
inline double points_to_pixels(double points, int window_points, int output_px) {
    return window_points > 0 ? points * output_px / window_points : points;
}

}  // namespace brisamo::sdl
