// The margins manifest, media/margins.txt: which full-room backdrops go on above and below the
// room, and how far. On a display taller than the room's shape the renderer draws a backdrop's
// continuations in the margins (media/img/<scale>x/margin/<name>-above.png and -below.png, each
// the room's width), so the art fills the phone instead of flat colour; nothing in them can be
// pressed and nothing of the room moves.
//
// Format: one backdrop a line, `#` starts a comment, fields separated by blanks:
//     name  above  below
// `name` is an image of images.txt that covers the whole room from (0, 0); above and below are
// the continuations' heights in room units.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/images.hpp"

namespace brisamo::media {

struct Continuation {
    double above = 0, below = 0;  // heights in room units; 0 where the image has none
    bool any() const { return above > 0 || below > 0; }
};

// Every image's continuation, by image index (none for most).
using Margins = std::vector<Continuation>;

// Parses manifest text against `images`. On a malformed line, an unknown image, an image that is
// not a whole-room backdrop or one listed twice, returns nothing and sets `error` to one line
// naming `origin` and the line number.
std::optional<Margins> parse_margins(std::string_view text, std::string_view origin,
                                     const ImageSet& images, std::string& error);
// Reads <media_dir>/margins.txt.
std::optional<Margins> load_margins(const std::filesystem::path& media_dir, const ImageSet& images,
                                    std::string& error);

// media_dir/img/<scale>x/margin/<name>-<side>.png, side "above" or "below".
std::filesystem::path margin_path(const std::filesystem::path& media_dir, int scale,
                                  const std::string& name, std::string_view side);

}  // namespace brisamo::media
