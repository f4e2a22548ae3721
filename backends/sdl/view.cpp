/*
 * Works out the geometry between the app's coordinates and the output's pixels, and picks art and
 * font scales to suit. make_view trims the insets, fits the emulated device or takes the usable
 * area as it is, and ends with room_in_output, which chains the room's fit onto the display's. The
 * rectangle and row helpers turn positions into whole pixels and image rows, and the scale pickers
 * take the first scale large enough, else the last.
 */
#include "backends/sdl/view.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace brisamo::sdl {

Fit fit_box(double width, double height, double out_w, double out_h) {
    // Negated comparisons turn NaN away along with zero and negative sizes.
    if (!(width > 0) || !(height > 0) || !(out_w > 0) || !(out_h > 0)) return {};
    Fit fit;
    fit.scale = std::min(out_w / width, out_h / height);
    fit.offset_x = (out_w - width * fit.scale) / 2;
    fit.offset_y = (out_h - height * fit.scale) / 2;
    return fit;
}

namespace {

// An inset in whole pixels: rounded up, so the usable part never reaches into the unsafe one.
double whole_inset(double px) {
    return px > 0 && std::isfinite(px) ? std::ceil(px) : 0;
}

}  // namespace

View make_view(int output_w, int output_h, double reported_vdpi,
               const std::optional<DeviceSpec>& device, const Insets& safe) {
    View view;
    view.output_w = output_w;
    view.output_h = output_h;
    double left = whole_inset(safe.left), top = whole_inset(safe.top);
    double usable_w = output_w - left - whole_inset(safe.right);
    double usable_h = output_h - top - whole_inset(safe.bottom);
    // One axis running out drops the insets of both.
    if (usable_w < 1 || usable_h < 1) {
        left = top = 0;
        usable_w = output_w;
        usable_h = output_h;
    }
    if (device) {
        view.metrics = {static_cast<double>(device->width_px),
                        static_cast<double>(device->height_px), device->dpi};
        view.display = fit_box(device->width_px, device->height_px, usable_w, usable_h);
        // fit_box centres within the usable area alone, so its offsets still lack the left and top
        // insets.
        view.display.offset_x += left;
        view.display.offset_y += top;
    } else {
        view.metrics = {usable_w, usable_h, reported_vdpi > 0 ? reported_vdpi : 160.0};
        view.display = Fit{1, left, top};
    }
    // Comes last because it reads the metrics and display set above.
    view.room = room_in_output(view, 0);
    return view;
}

Fit room_in_output(const View& view, double banner_px) {
    Fit inner = fit_room(view.metrics.width_px, view.metrics.height_px, banner_px);
    Fit room;
    room.scale = inner.scale * view.display.scale;
    room.offset_x = view.display.to_display_x(inner.offset_x);
    room.offset_y = view.display.to_display_y(inner.offset_y);
    return room;
}

PixelRect rect_pixels(double x1, double y1, double x2, double y2, const Fit& fit) {
    double left = fit.to_display_x(std::min(x1, x2)), right = fit.to_display_x(std::max(x1, x2));
    double top = fit.to_display_y(std::min(y1, y2)), bottom = fit.to_display_y(std::max(y1, y2));
    PixelRect out;
    out.x = static_cast<int>(std::lround(left));
    out.y = static_cast<int>(std::lround(top));
    // The width comes from the rounded edges, so the right edge lands where a neighbour starting
    // there would begin: 10.4 to 12.6 gives x 10 and width 3.
    out.w = std::max(1, static_cast<int>(std::lround(right)) - out.x);
    out.h = std::max(1, static_cast<int>(std::lround(bottom)) - out.y);
    return out;
}

RowSpan rows_within(int top, int height, int rows, int from, int to, int slack) {
    from = std::max(from, top), to = std::min(to, top + height);
    if (height <= 0 || rows <= 0 || to <= from) return {};
    const double per_px = static_cast<double>(rows) / height;
    // For 200 rows over 100 pixels from top 0, pixels 10 to 20 cover rows 20 to 40; a slack of 2
    // makes that 18 to 42, a count of 24.
    const int first = std::max(0, static_cast<int>(std::floor((from - top) * per_px)) - slack);
    const int last = std::min(rows, static_cast<int>(std::ceil((to - top) * per_px)) + slack);
    return {first, last - first};
}

PixelRect at_least(PixelRect p, double min_px) {
    int want = static_cast<int>(std::lround(min_px));
    if (p.h <= p.w && p.h < want) {
        // Growing from 1 to 4 moves y up by only 1, as 3 / 2 truncates, so the odd pixel goes
        // below.
        p.y -= (want - p.h) / 2;
        p.h = want;
    } else if (p.w < p.h && p.w < want) {
        p.x -= (want - p.w) / 2;
        p.w = want;
    }
    return p;
}

double px_per_dp(const View& view) {
    double dpi = view.metrics.vdpi > 0 ? view.metrics.vdpi : 160;
    return dpi / 160 * view.display.scale;
}

namespace {

// The first of atlas_scales (an index) of at least `px_per_unit`, or the last.
int first_atlas_of_at_least(double px_per_unit) {
    for (std::size_t i = 0; i < std::size(atlas_scales); ++i)
        if (atlas_scales[i] >= px_per_unit) return static_cast<int>(i);
    return static_cast<int>(std::size(atlas_scales)) - 1;
}

}  // namespace

int atlas_for(const DrawText& text, double output_px_per_unit, int room_atlas) {
    if (text.space == Space::room) return room_atlas;
    // The small allowance keeps rounding noise just above a baked scale from choosing the next
    // one.
    return first_atlas_of_at_least(output_px_per_unit - 1e-9);
}

int room_atlas(int art_scale) {
    return first_atlas_of_at_least(art_scale);
}

int art_scale(double pixels_per_unit) {
    for (int scale : media::art_scales)
        if (pixels_per_unit <= scale) return scale;
    return std::end(media::art_scales)[-1];
}

}  // namespace brisamo::sdl
