// Numbers as text and text as numbers, for everything the app and its tools write or read: the
// player's fields, the banner's log line, the ads stand-in's calls, traces, manifests, scripts
// and command-line options.
//
// Writing gives the shortest text that reads back as the same number, and reading takes what
// the C++ library's <charconv> takes: these are std::to_chars and std::from_chars, wherever the
// C++ library has and offers their floating-point forms. Where it does not, the same results
// come from the C library instead, through `portable` below; which one is used is decided here,
// once, and nowhere else calls the floating-point forms of std::to_chars or std::from_chars.
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

// Where the library lacks or withholds them:
// - libc++ has floating-point to_chars from its version 14 (the web build's emscripten ships
//   libc++ 13) and floating-point from_chars from its version 20;
// - Apple's libc++ marks floating-point to_chars unavailable for a deployment target older than
//   the first system whose library has it, so that a call fails to compile: libc++ 16's own
//   <__availability> does so on every Apple target, later libc++ releases below iOS 16.3 or
//   16.5 and macOS 13.3 or 13.4 (their markup moved between releases: the later figures are
//   taken). The app targets iOS 13;
// - floating-point from_chars is marked unavailable on every Apple target or below iOS and
//   macOS 26, so Apple targets read with `portable` too.
// Clang defines the deployment-target macros for Apple targets only.
#if defined(_LIBCPP_VERSION) && (_LIBCPP_VERSION < 14000 ||                                   \
                                 (defined(__ENVIRONMENT_IPHONE_OS_VERSION_MIN_REQUIRED__) &&  \
                                  __ENVIRONMENT_IPHONE_OS_VERSION_MIN_REQUIRED__ < 160500) || \
                                 (defined(__ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__) &&   \
                                  __ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__ < 130400))
#define BRISAMO_TEXT_LIBRARY_WRITES 0
#else
#define BRISAMO_TEXT_LIBRARY_WRITES 1
#endif
#if defined(_LIBCPP_VERSION) && (_LIBCPP_VERSION < 200000 || defined(__APPLE__))
#define BRISAMO_TEXT_LIBRARY_READS 0
#else
#define BRISAMO_TEXT_LIBRARY_READS 1
#endif

namespace brisamo::text {

// Whether write_number and read_number below are the C++ library's (else `portable`'s).
inline constexpr bool library_writes = BRISAMO_TEXT_LIBRARY_WRITES;
inline constexpr bool library_reads = BRISAMO_TEXT_LIBRARY_READS;

// fixed: 140, 140.5, 1000000000000000000000; scientific: 1.4e+02; shortest: whichever of the
// two is shorter, fixed when both are as long (140, 0.25, 1e+21).
enum class Notation { shortest, fixed, scientific };

// The shortest text in `notation` that reads back as `value`, "inf", "-inf", "nan" or "-nan"
// for the others; value_too_large (and ptr == last) when it does not fit.
std::to_chars_result write_number(char* first, char* last, double value,
                                  Notation notation = Notation::shortest);

// A number from the start of [first, last): digits with an optional '-', a point and an
// exponent, or "inf", "infinity" and "nan"; no blanks, no '+', no hexadecimal.
// invalid_argument when there is none, result_out_of_range when it does not fit the type.
std::from_chars_result read_number(const char* first, const char* last, double& value);
std::from_chars_result read_number(const char* first, const char* last, float& value);

std::string number_text(double value);  // shortest notation
std::string fixed_text(double value);   // fixed notation

// The whole of `word` as a number, whole or floating point: false when the word is empty, is
// no number, does not fit `out`, or has anything after the number.
template <class Number>
bool parse_number(std::string_view word, Number& out) {
    const char* first = word.data();
    const char* last = first + word.size();
    std::from_chars_result result;
    if constexpr (std::is_floating_point_v<Number>)
        result = read_number(first, last, out);
    else
        result = std::from_chars(first, last, out);
    return result.ec == std::errc{} && result.ptr == last;
}

// The same on the C library alone (snprintf and strtod, whose locale is always "C" here): what
// the functions above use where the C++ library lacks or withholds floating-point <charconv>.
// Built on every platform; wherever the library's own are used, the tests compare the two.
namespace portable {
std::to_chars_result write_number(char* first, char* last, double value, Notation notation);
std::from_chars_result read_number(const char* first, const char* last, double& value);
std::from_chars_result read_number(const char* first, const char* last, float& value);
}  // namespace portable

}  // namespace brisamo::text
