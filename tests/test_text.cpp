// The text module: numbers written and read (the C-library functions of the web build against
// the C++ library's <charconv>), whole-word parsing, JSON writing, and error lines.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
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
    for (int i = 0; i < 200; ++i) {
        values.push_back(static_cast<double>(draws() % 100000) / 1000);
        const std::uint64_t bits = draws();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) values.push_back(d);
    }
    return values;
}

std::string written(std::to_chars_result result, const char* buffer) {
    if (result.ec != std::errc{}) return "error";
    return std::string(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

TEST(TextNumbers, PortableWritingMatchesTheCxxLibrary) {
    struct Form {
        Notation notation;
        std::chars_format format;
        bool plain;  // std::to_chars without a format
    };
    const Form forms[] = {{Notation::shortest, std::chars_format::general, true},
                          {Notation::fixed, std::chars_format::fixed, false},
                          {Notation::scientific, std::chars_format::scientific, false}};
    for (double v : sample_numbers())
        for (const Form& form : forms) {
            char mine[2000], reference[2000];
            auto a = text::portable::write_number(mine, mine + sizeof mine, v, form.notation);
            auto b = form.plain
                         ? std::to_chars(reference, reference + sizeof reference, v)
                         : std::to_chars(reference, reference + sizeof reference, v, form.format);
            EXPECT_EQ(written(a, mine), written(b, reference))
                << v << " in notation " << static_cast<int>(form.notation);
            // Too small a buffer: value_too_large, with ptr at the end.
            char tiny[3];
            a = text::portable::write_number(tiny, tiny + sizeof tiny, v, form.notation);
            b = form.plain ? std::to_chars(reference, reference + sizeof tiny, v)
                           : std::to_chars(reference, reference + sizeof tiny, v, form.format);
            EXPECT_EQ(a.ec, b.ec) << v;
            EXPECT_EQ(a.ptr - tiny, b.ptr - reference) << v;
        }
}

TEST(TextNumbers, PortableReadingMatchesTheCxxLibrary) {
    const char* texts[] = {"0",      "-0",       "1",      "140.5",
                           "0.25",   "1e3",      "1E3",    "1.5e-3",
                           "  1",    "+1",       "-+1",    "0x10",
                           "-0x10",  "1.5abc",   "abc",    "",
                           ".5",     "5.",       "-",      "inf",
                           "-inf",   "infinity", "nan",    "1e400",
                           "1e-400", "1e39",     "3.4e38", "68.5444375",
                           "00012",  "1e",       "1e+",    "0.000000000000000000001"};
    auto compare = [](std::string_view text, auto start) {
        const char* first = text.data();
        const char* last = first + text.size();
        auto mine = start, reference = start;
        auto a = text::portable::read_number(first, last, mine);
        auto b = std::from_chars(first, last, reference);
        EXPECT_EQ(a.ec, b.ec) << '"' << text << '"';
        EXPECT_EQ(a.ptr - first, b.ptr - first) << '"' << text << '"';
        if (a.ec == std::errc{} && !std::isnan(reference)) {
            EXPECT_EQ(mine, reference) << '"' << text << '"';
            EXPECT_EQ(std::signbit(mine), std::signbit(reference)) << '"' << text << '"';
        }
        if (a.ec != std::errc{}) {
            EXPECT_EQ(mine, start) << "left as it was";
        }
    };
    for (std::string_view text : texts) {
        compare(text, -7.25);
        compare(text, -7.25f);
    }
}

TEST(TextNumbers, ShortestAndFixedTexts) {
    struct Case {
        double value;
        const char* shortest;
        const char* fixed;
    };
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
        EXPECT_EQ(back, c.value) << "reads back";
    }
}

TEST(TextNumbers, ParseTakesTheWholeWordOnly) {
    struct Case {
        const char* word;
        bool ok;
        double value;
    };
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
    EXPECT_FALSE(text::parse_number("7.5", whole)) << "a fraction is no int";
    EXPECT_FALSE(text::parse_number("99999999999", whole)) << "too large for an int";
    EXPECT_FALSE(text::parse_number(std::string_view(), whole));
}

TEST(TextJson, NumbersAndQuotes) {
    struct Case {
        double value;
        const char* json;
    };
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
    std::string inner = text::JsonArray().add(1).add(0.5).add("x").raw("null").str();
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
        {"Doa sebelum makan \xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb5", "Doa sebelum makan \xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb5"},
        {"\xc3", "\\xc3"},                          // cut short
        {"\xc0\xaf", "\\xc0\\xaf"},                 // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},        // a surrogate
        {"\xc2\x85 \xe2\x80\xa8", "\\xc2\\x85 \\xe2\\x80\\xa8"},  // NEL, line separator
        {"\xff\xfe", "\\xff\\xfe"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::error_line(c.in), c.out) << c.in;

    const std::string fits(text::error_line_limit, 'a');
    EXPECT_EQ(text::error_line(fits), fits);
    for (const std::string& tail : {std::string("b"), std::string("\xc3\xa9"), std::string(1, '\0')}) {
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
