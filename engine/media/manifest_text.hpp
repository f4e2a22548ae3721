// Reading the media set's text files (image manifest, font metrics): whole files, lines split
// into blank-separated words with `#` comments dropped, and numbers that must fill their word.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/number.hpp"

namespace brisamo::media {

using text::parse_number;  // a number must fill its word

inline std::vector<std::string> manifest_words(std::string line) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> out;
    for (std::string word; words >> word;) out.push_back(word);
    return out;
}

// The file's bytes, or nothing when it cannot be read (then `error` names it).
inline std::optional<std::string> read_text_file(const std::filesystem::path& path,
                                                 std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path.string() + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace brisamo::media
