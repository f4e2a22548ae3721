#include "engine/media/sounds.hpp"

#include <sstream>

#include "engine/media/manifest_text.hpp"

namespace brisamo::media {

std::optional<std::vector<SoundEntry>> parse_sound_list(std::string_view text,
                                                        std::string_view origin,
                                                        std::string& error) {
    std::vector<SoundEntry> out;
    if (!drop_byte_order_mark(text, origin, error)) return std::nullopt;
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> w = manifest_words(line);
        if (w.empty()) continue;
        const std::string where = std::string(origin) + ":" + std::to_string(number) + ": ";
        if (w.size() != 3) {
            error = where + "expected 'name file length_seconds'";
            return std::nullopt;
        }
        SoundEntry entry{w[0], w[1], 0, number};
        if (!parse_in_range(w[2], entry.seconds, 0, sound_length_limit) || entry.seconds == 0) {
            error = where + "length '" + w[2] + "' is not a number of seconds above 0 and at most " +
                    std::to_string(static_cast<int>(sound_length_limit));
            return std::nullopt;
        }
        if (!inside_media_folder(entry.file)) {
            error = where + "'" + entry.file + "' lies outside the media folder";
            return std::nullopt;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace brisamo::media
