/*
 * Writes finite doubles as text that reads back to the same value, and reads such text into a
 * double or a float, reporting results in the types of std::to_chars and std::from_chars. Two
 * macros choose, separately for writing and reading, between the standard library and the portable
 * routines in the lower half. Those rely on snprintf and strtod: writing tries more and more
 * digits until strtod returns the value, and reading first rules out forms that strtod accepts but
 * from_chars does not.
 */
#include "engine/text/number.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brisamo::text {

std::to_chars_result write_number(char* first, char* last, double value, Notation notation) {
#if !BRISAMO_TEXT_LIBRARY_WRITES
    return portable::write_number(first, last, value, notation);
#else
    switch (notation) {
        case Notation::fixed:
            return std::to_chars(first, last, value, std::chars_format::fixed);
        case Notation::scientific:
            return std::to_chars(first, last, value, std::chars_format::scientific);
        case Notation::shortest:
            // Leaves the switch for the overload without a format, which itself picks the shorter
            // of fixed and scientific notation.
            break;
    }
    return std::to_chars(first, last, value);
#endif
}

namespace {

template <class Real>
std::from_chars_result read_real(const char* first, const char* last, Real& value) {
#if !BRISAMO_TEXT_LIBRARY_READS
    return portable::read_number(first, last, value);
#else
    return std::from_chars(first, last, value);
#endif
}

std::string written(double value, Notation notation) {
    char buffer[400];  // the longest fixed-notation double (308 digits and a sign) fits
    auto result = write_number(buffer, buffer + sizeof buffer, value, notation);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::from_chars_result read_number(const char* first, const char* last, double& value) {
    return read_real(first, last, value);
}
std::from_chars_result read_number(const char* first, const char* last, float& value) {
    return read_real(first, last, value);
}

std::string number_text(double value) {
    return written(value, Notation::shortest);
}
std::string fixed_text(double value) {
    return written(value, Notation::fixed);
}

// ---- portable ---------------------------------------------------------------------------------

namespace portable {

namespace {

bool reads_back(const char* text, double value) {
    return std::strtod(text, nullptr) == value;
}

// Formats `value` with printf's `conversion` ('f' or 'e') and the fewest digits after the
// point that read back as `value`; returns its length, or -1 when it does not fit `size`.
int shortest(char* out, int size, double value, char conversion) {
    // Fixed notation may need up to 1074 decimals (the smallest subnormal); scientific 16.
    int most = conversion == 'f' ? 1100 : 17;
    // For 0.25 in fixed notation, no decimals and one decimal read back as other values, so the
    // loop ends at two with "0.25".
    for (int digits = 0; digits <= most; ++digits) {
        auto room = static_cast<std::size_t>(size);
        int n = conversion == 'f' ? std::snprintf(out, room, "%.*f", digits, value)
                                  : std::snprintf(out, room, "%.*e", digits, value);
        // snprintf returns the length it wanted, so n >= size means the text was cut; further
        // digits would only lengthen it.
        if (n < 0 || n >= size) return -1;
        if (reads_back(out, value)) return n;
    }
    return -1;
}

template <class Real>
std::from_chars_result read(const char* first, const char* last, Real& value) {
    // strtod needs a terminating NUL, which the caller's range need not have, hence the copy; at
    // most 511 bytes of the range are looked at.
    char text[512];
    std::size_t length = static_cast<std::size_t>(last - first);
    if (length >= sizeof text) length = sizeof text - 1;
    if (length > 0) std::memcpy(text, first, length);  // an empty view may hold no pointer
    text[length] = '\0';
    // strtod takes blanks, a '+' and hexadecimal; from_chars takes none of them.
    const char* digits = text[0] == '-' ? text + 1 : text;
    if (length == 0 || *digits == '+' || *digits == '-' || *digits == ' ' ||
        (*digits >= '\t' && *digits <= '\r'))
        return {first, std::errc::invalid_argument};
    // In "-0x1F" only "-0" is the number: the result is negative zero and the returned pointer
    // stands on the 'x'.
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        value = digits == text ? Real(0) : -Real(0);
        return {first + (digits - text) + 1, std::errc{}};
    }
    char* end = nullptr;
    errno = 0;
    double parsed = std::strtod(text, &end);
    if (end == text) return {first, std::errc::invalid_argument};
    // strtod's end lies in the copy; the same offset from first gives the place in the caller's
    // text.
    const char* stop = first + (end - text);
    // 1e39 is finite as a double but infinite as a float, so it is out of range there, while a
    // text spelling infinity passes. On an error value keeps what it held.
    bool too_large = std::isinf(static_cast<Real>(parsed)) && !std::isinf(parsed);
    if (errno == ERANGE || too_large) return {stop, std::errc::result_out_of_range};
    value = static_cast<Real>(parsed);
    return {stop, std::errc{}};
}

}  // namespace

std::to_chars_result write_number(char* first, char* last, double value, Notation notation) {
    char text[1200];
    int n = -1;
    // Infinity minus itself is NaN, which differs from 0, whereas a finite value gives 0. NaN must
    // be caught here because it never compares equal in reads_back.
    if (value != value || value - value != 0) {  // NaN or infinity
        n = std::snprintf(
            text, sizeof text, "%s",
            value != value ? (std::signbit(value) ? "-nan" : "nan") : (value < 0 ? "-inf" : "inf"));
    } else if (notation == Notation::fixed) {
        n = shortest(text, sizeof text, value, 'f');
    } else if (notation == Notation::scientific) {
        n = shortest(text, sizeof text, value, 'e');
    } else {
        // The shorter of the two; fixed notation when both are as long.
        char sci[64];
        int e = shortest(sci, sizeof sci, value, 'e');
        n = shortest(text, sizeof text, value, 'f');
        // 100000 becomes "1e+05" (5 characters against 6), but 10000 ties at 5 and stays fixed.
        // The extra byte copied is the NUL.
        if (e >= 0 && (n < 0 || e < n)) {
            std::memcpy(text, sci, static_cast<std::size_t>(e) + 1);
            n = e;
        }
    }
    // The caller's buffer is touched only when the whole text fits, and it gets no terminating
    // NUL: the returned pointer marks the end.
    if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(n));
    return {first + n, std::errc{}};
}

std::from_chars_result read_number(const char* first, const char* last, double& value) {
    return read(first, last, value);
}

std::from_chars_result read_number(const char* first, const char* last, float& value) {
    return read(first, last, value);
}

}  // namespace portable

}  // namespace brisamo::text
