// Reading the media set's text files (image manifest, sound list, font metrics, checksums):
// whole files read safely (storage.hpp), a leading UTF-8 byte-order mark dropped, lines split
// into blank-separated words with `#` comments dropped, and numbers that must fill their word.
#pragma once

#include <algorithm>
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

// What is wrong with a line of a manifest that holds a control byte (tab apart), or "": a NUL
// would cut a path or a name short where it is used, and any other would end up raw in a
// message.
inline std::string control_byte_fault(std::string_view line) {
    for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0) return "holds a NUL byte, which no name or path may hold";
        if ((b < 0x20 && b != '\t') || b == 0x7F) {
            static const char digits[] = "0123456789abcdef";
            return std::string("holds the control byte \\x") + digits[b >> 4] + digits[b & 15] +
                   "; the media's text is printable UTF-8";
        }
    }
    return {};
}

// Walks a manifest's lines: drops a UTF-8 byte-order mark (drop_byte_order_mark), splits the
// text into lines (ended by LF, CR LF or a lone CR, as editors write them), refuses a line that
// holds a control byte (control_byte_fault), splits every line into words and calls
// `line(words, where)` for each line that has any, `where` being "ORIGIN:LINE: " for its
// messages. Returns false, with `error` set, at a refused mark or line or at the first call
// that returns false (and sets `error` itself).
template <class Line>
bool for_each_line(std::string_view text, std::string_view origin, std::string& error, Line line) {
    if (!drop_byte_order_mark(text, origin, error)) return false;
    for (int number = 1; !text.empty(); ++number) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        const std::string_view raw = text.substr(0, end);
        const bool cr = end < text.size() && text[end] == '\r';
        text.remove_prefix(std::min(end + 1, text.size()));
        if (cr && text.starts_with('\n')) text.remove_prefix(1);  // CR LF: one line end
        const std::string where = std::string(origin) + ":" + std::to_string(number) + ": ";
        if (std::string fault = control_byte_fault(raw); !fault.empty()) {
            error = where + fault;
            return false;
        }
        std::vector<std::string> words = manifest_words(std::string(raw));
        if (!words.empty() && !line(words, where)) return false;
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
