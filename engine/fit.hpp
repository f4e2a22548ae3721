// How the room (540 x 640 units) is fitted onto a display: scaled uniformly to the largest size
// that shows the whole room, centred, with margins on one axis. Both backends use it, so a
// pointer in display pixels maps to the same room position everywhere.
#pragma once

#include <algorithm>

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

// A display with no area gets scale 1 and no offset, so no division by zero follows.
inline Fit fit_room(double width_px, double height_px) {
    if (!(width_px > 0) || !(height_px > 0)) return {};
    Fit fit;
    fit.scale = std::min(width_px / room_width, height_px / room_height);
    fit.offset_x = (width_px - room_width * fit.scale) / 2;
    fit.offset_y = (height_px - room_height * fit.scale) / 2;
    return fit;
}

}  // namespace brisamo
