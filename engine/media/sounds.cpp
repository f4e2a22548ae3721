/*
 * Turns the text of the sound list into entries, all or nothing. for_each_line hands over each
 * line's words, the lambda checks them and appends an entry, and the first refused line discards
 * the entries gathered so far.
 */
#include "engine/media/sounds.hpp"

#include "engine/media/manifest_text.hpp"

namespace brisamo::media {

std::optional<std::vector<SoundEntry>> parse_sound_list(std::string_view text,
                                                        std::string_view origin,
                                                        std::string& error) {
    std::vector<SoundEntry> out;
    const bool ok = for_each_line(
        text, origin, error, [&](std::vector<std::string>& w, const std::string& where) {
            if (w.size() != 3) {
                error = where + "expected 'name file length_seconds'";
                return false;
            }
            SoundEntry entry{w[0], w[1], 0};
            // Zero needs its own test because it is the lower bound given to parse_in_range. A
            // length of 86400 (24 * 60 * 60) is the limit itself.
            if (!parse_in_range(w[2], entry.seconds, 0, sound_length_limit) || entry.seconds == 0) {
                error = where + "length '" + w[2] +
                        "' is not a number of seconds above 0 and at most " +
                        std::to_string(static_cast<int>(sound_length_limit));
                return false;
            }
            if (!inside_media_folder(entry.file)) {
                error = where + "'" + entry.file + "' lies outside the media folder";
                return false;
            }
            out.push_back(std::move(entry));
            return true;
        });
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace brisamo::media
