// Floating-point <charconv> as a build for iOS 13 sees it, for a build with libc++ on Linux
// (scripts/clang includes this first in every C++ file): Apple's libc++ marks the floating-point
// std::to_chars and std::from_chars unavailable for such a deployment target, so that every call
// fails to compile (engine/text/number.hpp says from which releases; libc++ 16's own
// <__availability> marks to_chars so on every Apple target, with `__attribute__((unavailable))`,
// and has no floating-point from_chars at all). Here the same overloads are declared again with
// the same attribute, and the deployment target is set as Clang sets it for
// -mios-version-min=13.0. Only the number module reads that macro (libc++ reads it on Apple
// targets only); it must then choose its own writer and reader, and any other call of these
// overloads fails the build, as it would fail the phone's.
#pragma once

#include <charconv>

#define __ENVIRONMENT_IPHONE_OS_VERSION_MIN_REQUIRED__ 130000

#define BRISAMO_WITHHELD \
    __attribute__((unavailable("not on iOS 13: use brisamo::text::write_number or read_number")))

_LIBCPP_BEGIN_NAMESPACE_STD
BRISAMO_WITHHELD to_chars_result to_chars(char*, char*, float);
BRISAMO_WITHHELD to_chars_result to_chars(char*, char*, double);
BRISAMO_WITHHELD to_chars_result to_chars(char*, char*, long double);
BRISAMO_WITHHELD to_chars_result to_chars(char*, char*, float, chars_format);
BRISAMO_WITHHELD to_chars_result to_chars(char*, char*, double, chars_format);
BRISAMO_WITHHELD to_chars_result to_chars(char*, char*, long double, chars_format);
BRISAMO_WITHHELD to_chars_result to_chars(char*, char*, float, chars_format, int);
BRISAMO_WITHHELD to_chars_result to_chars(char*, char*, double, chars_format, int);
BRISAMO_WITHHELD to_chars_result to_chars(char*, char*, long double, chars_format, int);
BRISAMO_WITHHELD from_chars_result from_chars(const char*, const char*, float&,
                                              chars_format = chars_format::general);
BRISAMO_WITHHELD from_chars_result from_chars(const char*, const char*, double&,
                                              chars_format = chars_format::general);
BRISAMO_WITHHELD from_chars_result from_chars(const char*, const char*, long double&,
                                              chars_format = chars_format::general);
_LIBCPP_END_NAMESPACE_STD

#undef BRISAMO_WITHHELD
