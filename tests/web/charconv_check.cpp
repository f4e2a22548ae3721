// Prints what the text module (engine/text/number.hpp) makes of a table of numbers and texts,
// one result a line. Built twice by charconv.test.js with engine/text/number.cpp: natively,
// where the module is the system C++ library's <charconv> (the reference), and with em++,
// where it is the module's own functions on the C library; the two outputs must be identical.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "engine/text/number.hpp"

namespace {

using brisamo::text::Notation;
using brisamo::text::read_number;
using brisamo::text::write_number;

// The numbers' bits and the error's name: printf's %a and errno's values differ between C
// libraries, and only <charconv>'s own results are compared.
unsigned long long bits(double v) {
    unsigned long long b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

const char* ec_name(std::errc ec) {
    if (ec == std::errc{}) return "ok";
    if (ec == std::errc::invalid_argument) return "invalid_argument";
    if (ec == std::errc::result_out_of_range) return "result_out_of_range";
    if (ec == std::errc::value_too_large) return "value_too_large";
    return "other";
}

const char* format_name(Notation n) {
    return n == Notation::fixed ? "fixed" : n == Notation::scientific ? "sci" : "general";
}

void write(double v) {
    char buf[2000];
    auto r = write_number(buf, buf + sizeof buf, v);
    std::printf("to_chars(%016llx) = %.*s\n", bits(v), static_cast<int>(r.ptr - buf), buf);
    for (auto f : {Notation::fixed, Notation::scientific}) {
        r = write_number(buf, buf + sizeof buf, v, f);
        std::printf("to_chars(%016llx, %s) = %.*s\n", bits(v), format_name(f),
                    static_cast<int>(r.ptr - buf), buf);
    }
    // Too small a buffer: the standard's value_too_large, with ptr == last.
    char tiny[3];
    r = write_number(tiny, tiny + sizeof tiny, v, Notation::fixed);
    std::printf("  tiny: %s %d\n", ec_name(r.ec), static_cast<int>(r.ptr - tiny));
}

void read(const std::string& text) {
    double d = -7.25;
    auto r = read_number(text.data(), text.data() + text.size(), d);
    std::printf("from_chars(\"%s\") = %016llx used %d %s\n", text.c_str(), bits(d),
                static_cast<int>(r.ptr - text.data()), ec_name(r.ec));
    float f = -7.25f;
    auto rf = read_number(text.data(), text.data() + text.size(), f);
    std::printf("  float: %016llx used %d %s\n", bits(static_cast<double>(f)),
                static_cast<int>(rf.ptr - text.data()), ec_name(rf.ec));
}

}  // namespace

int main() {
    // What the app writes (times, positions, lengths, trace numbers) and the edges.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  140.0,
                                  140.5,
                                  0.25,
                                  0.1,
                                  1.0 / 3,
                                  2.0 / 3,
                                  68.5444375,
                                  22.325312,
                                  16.08,
                                  1e6,
                                  1e7,
                                  123456789.0,
                                  1e21,
                                  1e22,
                                  1e-4,
                                  1e-5,
                                  0.001,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  9007199254740993.0,
                                  0.30000000000000004};
    // A fixed sample of other doubles: whole numbers, decimals and arbitrary bit patterns.
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    auto next = [&state] {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    };
    for (int i = 0; i < 300; ++i) {
        values.push_back(static_cast<double>(next() % 100000) / 1000);
        values.push_back(static_cast<double>(next() % 10000000));
        std::uint64_t bits = next();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (d == d && d - d == 0) values.push_back(d);
    }
    for (double v : values) write(v);

    for (const char* text : {"0",      "-0",       "1",      "140.5",
                             "0.25",   "1e3",      "1E3",    "1.5e-3",
                             "  1",    "+1",       "-+1",    "0x10",
                             "-0x10",  "1.5abc",   "abc",    "",
                             ".5",     "5.",       "-",      "inf",
                             "-inf",   "infinity", "nan",    "1e400",
                             "1e-400", "1e39",     "3.4e38", "68.5444375",
                             "00012",  "1e",       "1e+",    "0.000000000000000000001"})
        read(text);
    return 0;
}
