// Floating-point std::to_chars and std::from_chars for the web build's C++ library.
//
// The app reads and writes numbers with <charconv> (manifests, option values, trace and time
// texts). Emscripten 3.1.6 ships libc++ 13, which has the integer forms only: floating-point
// to_chars came with libc++ 14, from_chars with libc++ 20. web.cmake force-includes this header
// into every file of the web build, where it adds the missing overloads on top of the C
// library (strtod and snprintf, whose locale is always "C" here). They follow the standard's
// rules for what the app uses: whole-word parsing without leading blanks or '+', "inf" and
// "nan", ERANGE as result_out_of_range; and for writing, the shortest text that reads back
// as the same number, in fixed, scientific or (by default) whichever of the two is shorter.
#pragma once

#include <charconv>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

_LIBCPP_BEGIN_NAMESPACE_STD

namespace brisamo_charconv {

inline bool reads_back(const char* text, double value) {
    return std::strtod(text, nullptr) == value;
}

// Formats `value` with printf's `conversion` ('f' or 'e') and the fewest digits after the
// point that read back as `value`; returns its length, or -1 when it does not fit `size`.
inline int shortest(char* out, int size, double value, char conversion) {
    // Fixed notation may need up to 1074 decimals (the smallest subnormal); scientific 16.
    int most = conversion == 'f' ? 1100 : 17;
    for (int digits = 0; digits <= most; ++digits) {
        auto room = static_cast<std::size_t>(size);
        int n = conversion == 'f' ? std::snprintf(out, room, "%.*f", digits, value)
                                  : std::snprintf(out, room, "%.*e", digits, value);
        if (n < 0 || n >= size) return -1;
        if (reads_back(out, value)) return n;
    }
    return -1;
}

inline to_chars_result write(char* first, char* last, double value, chars_format fmt) {
    char text[1200];
    int n = -1;
    if (value != value || value - value != 0) {  // NaN or infinity
        n = std::snprintf(text, sizeof text, "%s",
                          value != value ? (std::signbit(value) ? "-nan" : "nan")
                                         : (value < 0 ? "-inf" : "inf"));
    } else if (fmt == chars_format::fixed) {
        n = shortest(text, sizeof text, value, 'f');
    } else if (fmt == chars_format::scientific) {
        n = shortest(text, sizeof text, value, 'e');
    } else {
        // The shorter of the two; fixed notation when both are as long.
        char sci[64];
        int e = shortest(sci, sizeof sci, value, 'e');
        n = shortest(text, sizeof text, value, 'f');
        if (e >= 0 && (n < 0 || e < n)) {
            std::memcpy(text, sci, static_cast<std::size_t>(e) + 1);
            n = e;
        }
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(n));
    return {first + n, errc{}};
}

template <class Real>
from_chars_result read(const char* first, const char* last, Real& value) {
    char text[512];
    std::size_t length = static_cast<std::size_t>(last - first);
    if (length >= sizeof text) length = sizeof text - 1;
    std::memcpy(text, first, length);
    text[length] = '\0';
    // strtod takes blanks, a '+' and hexadecimal; from_chars takes none of them.
    const char* digits = text[0] == '-' ? text + 1 : text;
    if (length == 0 || *digits == '+' || *digits == '-' || *digits == ' ' ||
        (*digits >= '\t' && *digits <= '\r'))
        return {first, errc::invalid_argument};
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        value = digits == text ? Real(0) : -Real(0);
        return {first + (digits - text) + 1, errc{}};
    }
    char* end = nullptr;
    errno = 0;
    double parsed = std::strtod(text, &end);
    if (end == text) return {first, errc::invalid_argument};
    const char* stop = first + (end - text);
    bool too_large = std::isinf(static_cast<Real>(parsed)) && !std::isinf(parsed);
    if (errno == ERANGE || too_large) return {stop, errc::result_out_of_range};
    value = static_cast<Real>(parsed);
    return {stop, errc{}};
}

}  // namespace brisamo_charconv

inline to_chars_result to_chars(char* first, char* last, double value) {
    return brisamo_charconv::write(first, last, value, chars_format::general);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt) {
    return brisamo_charconv::write(first, last, value, fmt);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return brisamo_charconv::read(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return brisamo_charconv::read(first, last, value);
}

_LIBCPP_END_NAMESPACE_STD

#endif
