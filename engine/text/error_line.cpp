#include "engine/text/error_line.hpp"

#include <cstdio>
#include <new>

namespace brisamo::text {

namespace {

// The length of the printable UTF-8 character at the front of `s` (1 to 4 bytes), or 0 when
// its first byte begins no such character.
std::size_t printable_char(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(0);
    if (b >= 0x20 && b < 0x7F) return 1;
    std::size_t n = 0;
    char32_t cp = 0;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4, cp = b & 0x07;
    else
        return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (byte(i) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;                                // overlong, surrogate
    if (cp >= 0x80 && cp <= 0x9F) return 0;      // C1 controls
    if (cp == 0x2028 || cp == 0x2029) return 0;  // line and paragraph separators
    return n;
}

}  // namespace

std::string error_line(std::string_view message) {
    constexpr std::string_view cut = "...";
    std::string out;
    std::size_t fits =
        0;  // the length of `out` up to the last whole piece that leaves room for `cut`
    for (std::size_t at = 0; at < message.size();) {
        if (const std::size_t n = printable_char(message.substr(at)); n > 0) {
            out.append(message.substr(at, n));
            at += n;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x",
                          static_cast<unsigned char>(message[at]));
            out += escaped;
            ++at;
        }
        if (out.size() <= error_line_limit - cut.size()) fits = out.size();
        if (out.size() > error_line_limit) {
            out.resize(fits);
            return out += cut;
        }
    }
    return out;
}

void print_error_line(std::string_view program, std::string_view message) {
    const std::string line = error_line(message);
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
                 line.c_str());
    std::fflush(stderr);
}

int exit_code_reporting_memory(const char* program, const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::bad_alloc& e) {
        // Nothing allocated on this path: the memory has just run out.
        std::fprintf(stderr, "%s: not enough memory: %s\n", program, e.what());
        std::fflush(stderr);
        return 1;
    }
}

}  // namespace brisamo::text
