// How the room (540 x 640 units) is fitted onto a display: scaled uniformly to the largest size
// that shows the whole room, centred, with margins on one axis, and never under the banner along
// the display's bottom edge. Every backend uses it, so a pointer in display pixels maps to the
// same room position everywhere.
#pragma once

#include <algorithm>
#include <cmath>

namespace brisamo {

inline constexpr double room_width = 540;
inline constexpr double room_height = 640;

struct Fit {
    double scale = 1;  // display pixels per room unit
    double offset_x = 0, offset_y = 0;

    double to_display_x(double x) const { return offset_x + x * scale; }
    double to_display_y(double y) const { return offset_y + y * scale; }
    double to_room_x(double px) const { return (px - offset_x) / scale; }
    double to_room_y(double py) const { return (py - offset_y) / scale; }
    bool inside_room(double x, double y) const {
        return x >= 0 && x < room_width && y >= 0 && y < room_height;
    }
};

// The room centred on a display of `width_px` x `height_px`. A display with no area gets
// scale 1 and no offset, so no division by zero follows.
inline Fit fit_centred(double width_px, double height_px) {
    if (!(width_px > 0) || !(height_px > 0)) return {};
    Fit fit;
    fit.scale = std::min(width_px / room_width, height_px / room_height);
    fit.offset_x = (width_px - room_width * fit.scale) / 2;
    fit.offset_y = (height_px - room_height * fit.scale) / 2;
    return fit;
}

// The room on a display whose bottom edge holds a banner `banner_px` high (0: none). Where the
// margin below the centred room holds the banner (a portrait phone), the room stays centred;
// where it does not (landscape, a tablet), the room is fitted, centred, into the display less
// the banner's height, so the banner never covers it. A banner height that is not a positive
// number, or not below the display's height, counts as none.
inline Fit fit_room(double width_px, double height_px, double banner_px) {
    Fit fit = fit_centred(width_px, height_px);
    const bool banner = banner_px > 0 && std::isfinite(banner_px) && banner_px < height_px;
    if (!banner || fit.offset_y >= banner_px) return fit;
    return fit_centred(width_px, height_px - banner_px);
}

}  // namespace brisamo
