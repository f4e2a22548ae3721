// libFuzzer target: the font metrics' parser (media::Font::parse, what start-up reads from
// media/font/font0@<scale>x.txt) on arbitrary text. The first byte picks the scale the metrics
// are read for (2 or 3, as the app asks, or another); the rest is the text. A refusal is one
// line naming the file; accepted metrics hold finite numbers only, keep every glyph inside the
// atlas (counted without overflow) and measure any text, the input's own bytes included, as a
// finite width.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/media/font.hpp"
#include "tools/fuzz/fuzz.hpp"

namespace brisamo::fuzz {
namespace {

void fail(const std::string& what) {
    fuzz::fail("fuzz_font", what);
}

const int scales[] = {2, 3, 1, 0, -1, 1 << 30};

int run_one(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const int scale = in.pick(scales);
    std::string error;
    const auto font = media::Font::parse(in.rest(), scale, "font0.txt", error);
    if (!font) {
        check_error_line("fuzz_font", error, "font0.txt");
        return 0;
    }
    if (font->atlas_width() <= 0 || font->atlas_height() <= 0) fail("an atlas with no area");
    for (const media::Glyph& g : font->glyphs()) {
        const std::int64_t right = std::int64_t{g.x} + g.w, bottom = std::int64_t{g.y} + g.h;
        if (g.x < 0 || g.y < 0 || g.w < 0 || g.h < 0 || right > font->atlas_width() ||
            bottom > font->atlas_height())
            fail("glyph " + std::to_string(g.codepoint) + " lies outside the atlas");
    }
    for (double v : {font->em(), font->ascent(), font->descent(), font->line_height()})
        if (!std::isfinite(v)) fail("a font metric that is not finite");
    for (const media::Glyph& g : font->glyphs())
        if (!std::isfinite(g.advance) || !std::isfinite(g.offset_x) || !std::isfinite(g.offset_y))
            fail("glyph " + std::to_string(g.codepoint) + " has a number that is not finite");
    if (!std::isfinite(font->width(in.rest()))) fail("a width that is not finite");
    for (char32_t c = 32; c <= 126; ++c)
        if (!font->glyph(c)) fail("no glyph for ASCII " + std::to_string(c));
    // The player's time labels, text with a code point the font lacks, and the input itself.
    for (std::string_view text :
         {std::string_view("00:00"), std::string_view("12:34 \xE2\x80\xA6"), in.rest()})
        (void)font->width(text);
    return 0;
}

}  // namespace
}  // namespace brisamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return brisamo::fuzz::run_one(data, size);
}
