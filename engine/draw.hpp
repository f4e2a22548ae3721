// Draw commands. The scene records one list of them per frame, in drawing order; the SDL
// backend renders the list (and skips a frame whose list equals the last one shown), the
// headless backend keeps it for tests. All coordinates are room units.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace brisamo {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb black{0, 0, 0};

enum class VAlign { top, middle, bottom };

// Where a command's coordinates live: room units (the app's elements) or display pixels (the
// ads facility's banner and overlay, which are placed on the physical display).
enum class Space { room, display };

// A filled rectangle between two corners.
struct DrawRect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Rgb color;
    Space space = Space::room;
    friend bool operator==(const DrawRect&, const DrawRect&) = default;
};

// Text starting at x (left-aligned), placed vertically on y by valign.
struct DrawText {
    double x = 0, y = 0;
    std::string text;
    std::string font;  // a font of the media set; empty is the default font
    Rgb color;
    VAlign valign = VAlign::top;
    double size = 0;  // text height in the command's units; 0 is the font's own size
    Space space = Space::room;
    friend bool operator==(const DrawText&, const DrawText&) = default;
};

// Frame `frame` of an image of the media set, drawn with its origin on (x, y), at scale 1.
struct DrawImage {
    int image = -1;  // index into media::ImageSet
    int frame = 0;
    double x = 0, y = 0;
    friend bool operator==(const DrawImage&, const DrawImage&) = default;
};

using DrawCmd = std::variant<DrawRect, DrawText, DrawImage>;
using DrawList = std::vector<DrawCmd>;

}  // namespace brisamo
