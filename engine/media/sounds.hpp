// The sound list, media/sounds.txt: every recording of the media set, one a line, `#` starts a
// comment, fields separated by blanks:
//     name  file  length_seconds
// The file is relative to the media folder and must stay inside it; the length is the stream's
// exact length (sample frames / 48000, written by tools/media/build-sound), which the audio
// engine compares with the stream itself. A UTF-8 byte-order mark at the start is allowed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisamo::media {

struct SoundEntry {
    std::string name;
    std::string file;    // relative to the media folder
    double seconds = 0;  // finite, above 0, at most sound_length_limit
};

inline constexpr double sound_length_limit = 24 * 60 * 60;

// Parses the list's text. On a malformed line, returns nothing and sets `error` to one line
// naming `origin` and the line number.
std::optional<std::vector<SoundEntry>> parse_sound_list(std::string_view text,
                                                        std::string_view origin,
                                                        std::string& error);

}  // namespace brisamo::media
