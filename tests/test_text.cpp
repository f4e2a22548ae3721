// The text module: numbers written and read (the module's own functions on the C library, for
// the platforms whose C++ library lacks or withholds floating-point <charconv>, against the
// library's), whole-word parsing, JSON writing, and error lines.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/text/error_line.hpp"
#include "engine/text/json.hpp"
#include "engine/text/number.hpp"

namespace brisamo::testing {
namespace {

using text::Notation;

// What the app writes (times, positions, lengths, trace numbers), the edges, and a fixed sample
// of whole numbers, decimals and arbitrary bit patterns.
std::vector<double> sample_numbers() {
    // The edges include both zeros, the smallest subnormal, the smallest normal and the largest
    // double. 9007199254740993 is 2^53 + 1, which a double cannot hold, so it is stored as ...992;
    // 0.30000000000000004 needs all 17 digits to read back.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  140.0,
                                  140.5,
                                  0.25,
                                  0.1,
                                  1.0 / 3,
                                  68.5444375,
                                  22.325312,
                                  1e6,
                                  1e21,
                                  1e22,
                                  1e-4,
                                  1e-5,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  9007199254740993.0,
                                  0.30000000000000004,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    std::mt19937_64 draws(20240611);  // the standard fixes its sequence
    // Each round draws twice: first a decimal in thousandths from 0 to 99.999, so a remainder of
    // 68544 gives 68.544, then 64 raw bits. Adding or removing a draw shifts every later sample.
    for (int i = 0; i < 200; ++i) {
        values.push_back(static_cast<double>(draws() % 100000) / 1000);
        const std::uint64_t bits = draws();
        double d;
        // Copying the bytes is the defined way to view an integer's bits as a double; a pointer
        // cast would break the aliasing rules.
        std::memcpy(&d, &bits, sizeof d);
        // Patterns for NaN and infinity are dropped; the infinities are already in the list above.
        if (std::isfinite(d)) values.push_back(d);
    }
    return values;
}

// to_chars writes no terminating zero, so the length must come from ptr. After an error the
// buffer's contents are unspecified and are not read.
std::string written(std::to_chars_result result, const char* buffer) {
    if (result.ec != std::errc{}) return "error";
    return std::string(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// Where the module writes with the C++ library's std::to_chars, its own writer must give the
// same texts: the writer that the platforms without it use is checked on every build that has
// the library's (every build but the web's and iOS's, which run the shortest-text table below).
TEST(TextNumbers, PortableWritingMatchesTheCxxLibrary) {
    if (!text::library_writes) GTEST_SKIP() << "this C++ library's to_chars is not used here";
    for (double v : sample_numbers())
        for (Notation notation : {Notation::shortest, Notation::fixed, Notation::scientific}) {
            char mine[2000], reference[2000];
            auto a = text::portable::write_number(mine, mine + sizeof mine, v, notation);
            auto b = text::write_number(reference, reference + sizeof reference, v, notation);
            EXPECT_EQ(written(a, mine), written(b, reference))
                << v << " in notation " << static_cast<int>(notation);
            // Too small a buffer: value_too_large, with ptr at the end.
            char tiny[3];
            a = text::portable::write_number(tiny, tiny + sizeof tiny, v, notation);
            b = text::write_number(reference, reference + sizeof tiny, v, notation);
            EXPECT_EQ(a.ec, b.ec) << v;
            EXPECT_EQ(a.ptr - tiny, b.ptr - reference) << v;
        }
}

// What std::from_chars makes of each text, as a double and as a float: how much it takes, its
// error, and the value (as a float, the double's value rounded). Both readers are held to it
// on every build, and where the C++ library has floating-point from_chars so is the library,
// which keeps the table true.
template <class Real>
concept library_from_chars = requires(const char* p, Real& v) {
    std::from_chars(p, p, v);
};

TEST(TextNumbers, ReadingTakesWhatFromCharsTakes) {
    constexpr auto ok = std::errc{}, invalid = std::errc::invalid_argument,
                   range = std::errc::result_out_of_range;
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string_view text;
        int used;  // characters taken
        std::errc as_double, as_float;
        double value;
    };
    const Case cases[] = {
        {"0", 1, ok, ok, 0},
        {"-0", 2, ok, ok, -0.0},
        {"140.5", 5, ok, ok, 140.5},
        {"1e3", 3, ok, ok, 1000},
        {"1E3", 3, ok, ok, 1000},
        {"1.5e-3", 6, ok, ok, 1.5e-3},
        {"68.5444375", 10, ok, ok, 68.5444375},
        {"0.000000000000000000001", 23, ok, ok, 1e-21},
        {"00012", 5, ok, ok, 12},
        {".5", 2, ok, ok, 0.5},
        {"5.", 2, ok, ok, 5},
        {"1.5abc", 3, ok, ok, 1.5},
        {"1e", 1, ok, ok, 1},  // an exponent without digits is not taken
        {"1e+", 1, ok, ok, 1},
        {"0x10", 1, ok, ok, 0},  // no hexadecimal: the 0 alone
        {"-0x10", 2, ok, ok, -0.0},
        {"inf", 3, ok, ok, inf},
        {"-inf", 4, ok, ok, -inf},
        {"infinity", 8, ok, ok, inf},
        {"nan", 3, ok, ok, nan},
        {"3.4e38", 6, ok, ok, 3.4e38},
        {"1e39", 4, ok, range, 1e39},  // beyond the largest float
        {"1e400", 5, range, range, 0},
        {"1e-400", 6, range, range, 0},
        {"", 0, invalid, invalid, 0},
        {"  1", 0, invalid, invalid, 0},
        {"+1", 0, invalid, invalid, 0},
        {"-+1", 0, invalid, invalid, 0},
        {"-", 0, invalid, invalid, 0},
        {"abc", 0, invalid, invalid, 0},
    };
    auto check = [](const Case& c, const char* reader, auto start, auto read) {
        using Real = decltype(start);
        const std::errc expected = std::is_same_v<Real, float> ? c.as_float : c.as_double;
        SCOPED_TRACE(::testing::Message() << reader << " on \"" << c.text << "\" as "
                                          << (std::is_same_v<Real, float> ? "float" : "double"));
        Real value = start;
        const std::from_chars_result result =
            read(c.text.data(), c.text.data() + c.text.size(), value);
        EXPECT_EQ(result.ec, expected);
        EXPECT_EQ(result.ptr - c.text.data(), c.used);
        if (expected != std::errc{}) {
            EXPECT_EQ(value, start) << "left as it was";
        } else if (!std::isnan(c.value)) {
            EXPECT_EQ(value, static_cast<Real>(c.value));
            EXPECT_EQ(std::signbit(value), std::signbit(c.value));
        } else {
            EXPECT_TRUE(std::isnan(value));
        }
    };
    auto each_reader = [&](const Case& c, auto start) {
        using Real = decltype(start);
        check(c, "portable::read_number", start, [](const char* f, const char* l, Real& v) {
            return text::portable::read_number(f, l, v);
        });
        check(c, "read_number", start,
              [](const char* f, const char* l, Real& v) { return text::read_number(f, l, v); });
        if constexpr (library_from_chars<Real>)
            check(c, "std::from_chars", start,
                  [](const char* f, const char* l, auto& v) { return std::from_chars(f, l, v); });
    };
    for (const Case& c : cases) {
        each_reader(c, -7.25);
        each_reader(c, -7.25f);
    }
}

TEST(TextNumbers, ShortestAndFixedTexts) {
    struct Case {
        double value;
        const char* shortest;
        const char* fixed;
    };
    // Shortest takes the form with fewer characters: 1e-5 is "1e-05" with five against seven for
    // "0.00001". Fixed never uses an exponent, so 1e21 is written with all 22 digits.
    const Case cases[] = {
        {149, "149", "149"},
        {0.25, "0.25", "0.25"},
        {-10, "-10", "-10"},
        {77.5, "77.5", "77.5"},
        {1e21, "1e+21", "1000000000000000000000"},
        {1e-5, "1e-05", "0.00001"},
        {1.0 / 3, "0.3333333333333333", "0.3333333333333333"},
        {-0.0, "-0", "-0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::number_text(c.value), c.shortest) << c.value;
        EXPECT_EQ(text::fixed_text(c.value), c.fixed) << c.value;
        double back = 0;
        ASSERT_TRUE(text::parse_number(text::number_text(c.value), back));
        // This compares values, so for -0.0 it would accept 0 as well; the sign is covered by the
        // text comparison above.
        EXPECT_EQ(back, c.value) << "reads back";
    }
}

TEST(TextNumbers, ParseTakesTheWholeWordOnly) {
    struct Case {
        const char* word;
        bool ok;
        double value;
    };
    // Reading a prefix is not enough here: "12x" begins with a number but is refused for what is
    // left over, and "1e400" for being out of range. The value in a refused row is not used.
    const Case real_cases[] = {{"12", true, 12},   {"-0.5", true, -0.5}, {"1e3", true, 1000},
                               {"12x", false, 0},  {"", false, 0},       {" 1", false, 0},
                               {"+1", false, 0},   {"1 ", false, 0},     {"0x10", false, 0},
                               {"1e400", false, 0}};
    for (const Case& c : real_cases) {
        double out = 0;
        EXPECT_EQ(text::parse_number(c.word, out), c.ok) << '"' << c.word << '"';
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.word;
        }
    }
    int whole = 0;
    EXPECT_TRUE(text::parse_number("720", whole));
    EXPECT_EQ(whole, 720);
    // An int reading stops after the 7 and leaves ".5" over, so the word is not used up.
    EXPECT_FALSE(text::parse_number("7.5", whole)) << "a fraction is no int";
    EXPECT_FALSE(text::parse_number("99999999999", whole)) << "too large for an int";
    // A default string_view has a null data pointer as well as no length, a different case from
    // the "" above.
    EXPECT_FALSE(text::parse_number(std::string_view(), whole));
}

TEST(TextJson, NumbersAndQuotes) {
    struct Case {
        double value;
        const char* json;
    };
    // JSON has no NaN or infinity, so both become null. Negative zero loses its sign here, unlike
    // in number_text, which writes "-0".
    const Case cases[] = {{140, "140"},
                          {-0.0, "0"},
                          {0.1, "0.1"},
                          {533.25, "533.25"},
                          {1e-5, "1e-05"},
                          {1e15, "1e+15"},
                          {123456789012345680000.0, "1.2345678901234568e+20"},
                          {1.0 / 3, "0.3333333333333333"},
                          {std::numeric_limits<double>::quiet_NaN(), "null"},
                          {-std::numeric_limits<double>::infinity(), "null"}};
    for (const Case& c : cases) EXPECT_EQ(text::json_number(c.value), c.json) << c.value;
    EXPECT_EQ(text::json_quote("a\"b\\c\nd\te\x01 \xc3\xa9"),
              "\"a\\\"b\\\\c\\nd\\te\\u0001 \xc3\xa9\"");
}

TEST(TextJson, ObjectsAndArraysInTheOrderBuilt) {
    EXPECT_EQ(text::JsonObject().str(), "{}");
    EXPECT_EQ(text::JsonArray().str(), "[]");
    // raw inserts its text as it stands, so null stays bare while "x" is quoted.
    std::string inner = text::JsonArray().add(1).add(0.5).add("x").raw("null").str();
    // The array goes in through raw because add would quote it as a string. The expected text also
    // pins that a literal is written as text and a bool as true, not as 1.
    EXPECT_EQ(text::JsonObject()
                  .add("event", "tap")
                  .add("x", 92)
                  .add("held", true)
                  .raw("area", inner)
                  .str(),
              "{\"event\":\"tap\",\"x\":92,\"held\":true,\"area\":[1,0.5,\"x\",null]}");
}

// Whatever a message quotes, it leaves as one printable line: every byte outside printable
// UTF-8 escaped, valid characters kept, and a long line cut at the limit.
TEST(TextErrorLine, OnePrintableLine) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"media/images.txt:3: no such image", "media/images.txt:3: no such image"},
        {std::string("snd/lagu4.ogg\0../lagu3.ogg", 26), "snd/lagu4.ogg\\x00../lagu3.ogg"},
        {"two\nlines\r", "two\\x0alines\\x0d"},
        {"tab\tdel\x7f", "tab\\x09del\\x7f"},
        {"Doa sebelum makan \xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb5",
         "Doa sebelum makan \xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb5"},
        {"\xc3", "\\xc3"},                                        // cut short
        {"\xc0\xaf", "\\xc0\\xaf"},                               // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                      // a surrogate
        {"\xc2\x85 \xe2\x80\xa8", "\\xc2\\x85 \\xe2\\x80\\xa8"},  // NEL, line separator
        {"\xff\xfe", "\\xff\\xfe"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::error_line(c.in), c.out) << c.in;

    const std::string fits(text::error_line_limit, 'a');
    EXPECT_EQ(text::error_line(fits), fits);
    for (const std::string& tail :
         {std::string("b"), std::string("\xc3\xa9"), std::string(1, '\0')}) {
        const std::string cut = text::error_line(fits + tail);
        EXPECT_LE(cut.size(), text::error_line_limit);
        EXPECT_TRUE(cut.ends_with("a...")) << cut.substr(cut.size() - 10);
    }
    // An escape is never cut in two.
    const std::string zeros = text::error_line(std::string(400, '\0'));
    EXPECT_TRUE(zeros.ends_with("\\x00...")) << zeros.substr(zeros.size() - 10);
    EXPECT_LE(zeros.size(), text::error_line_limit);
}

}  // namespace
}  // namespace brisamo::testing
