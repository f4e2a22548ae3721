// Reading the media set's text files (image manifest, sound list, font metrics, checksums):
// whole files read safely (storage.hpp), a leading UTF-8 byte-order mark dropped, lines split
// into blank-separated words with `#` comments dropped, and numbers that must fill their word.
#pragma once

#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/storage.hpp"
#include "engine/text/number.hpp"

namespace brisamo::media {

using text::parse_number;  // a number must fill its word

// A number that fills its word and lies in [low, high]: never NaN or an infinity.
inline bool parse_in_range(std::string_view word, double& out, double low, double high) {
    return parse_number(word, out) && std::isfinite(out) && out >= low && out <= high;
}
inline bool parse_in_range(std::string_view word, int& out, int low, int high) {
    return parse_number(word, out) && out >= low && out <= high;
}

inline std::vector<std::string> manifest_words(std::string line) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> out;
    for (std::string word; words >> word;) out.push_back(word);
    return out;
}

// Whether a path written in a manifest names a file inside the media folder: relative, and no
// `..` that climbs out of it (an absolute path or /dev/zero would read outside the install).
inline bool inside_media_folder(std::string_view path) {
    const std::filesystem::path p(path);
    if (path.empty() || p.is_absolute() || p.has_root_name()) return false;
    const std::filesystem::path normal = p.lexically_normal();
    return !normal.empty() && *normal.begin() != ".." && normal != ".";
}

// Drops a UTF-8 byte-order mark from the front of `text` (some editors write one). A UTF-16 or
// UTF-32 mark is refused: false, and `error` names `origin`.
inline bool drop_byte_order_mark(std::string_view& text, std::string_view origin,
                                 std::string& error) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
        text.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
        error = std::string(origin) +
                ": begins with a UTF-16 or UTF-32 byte-order mark; the media's text is UTF-8";
        return false;
    }
    return true;
}

// Walks a manifest's lines: drops a UTF-8 byte-order mark (drop_byte_order_mark), splits every
// line into words and calls `line(words, where)` for each line that has any, `where` being
// "ORIGIN:LINE: " for its messages. Returns false, with `error` set, at a refused mark or at the
// first call that returns false (and sets `error` itself).
template <class Line>
bool for_each_line(std::string_view text, std::string_view origin, std::string& error, Line line) {
    if (!drop_byte_order_mark(text, origin, error)) return false;
    std::istringstream in{std::string(text)};
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        std::vector<std::string> words = manifest_words(raw);
        if (!words.empty() && !line(words, std::string(origin) + ":" + std::to_string(number) + ": "))
            return false;
    }
    return true;
}

// The file's bytes, or nothing when it cannot be read (then `error` names it and the reason).
inline std::optional<std::string> read_text_file(const std::filesystem::path& path,
                                                 std::string& error) {
    ReadError why;
    auto bytes = read_file(path, text_file_limit, why);
    if (!bytes) {
        error = path.string() + ": cannot be read" +
                (why.kind == ReadError::Kind::missing ? "" : " (" + why.reason + ")");
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace brisamo::media
