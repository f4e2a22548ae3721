/*
 * Turns a metrics text into a Font whose sizes are in room units, checks the atlas PNG against it,
 * and measures UTF-8 text. load() reads the text, parse() validates it record by record and sorts
 * the glyphs, and read_atlas() compares the PNG with the size the metrics gave. The sorted order
 * matters afterwards: glyph() finds code points by binary search, and width() goes through
 * glyph(). A fault comes back as an empty optional with its reason in `error`.
 */
#include "engine/media/font.hpp"

#include <algorithm>
#include <cmath>

#include "engine/media/manifest_text.hpp"
#include "engine/media/png.hpp"

namespace brisamo::media {

// The lead byte's high bits give the sequence length, then each continuation byte adds six bits.
// For E2 82 AC the length is 3 and the lead leaves 2; (2 << 6) | 0x02 is 0x82, and (0x82 << 6) |
// 0x2C is U+20AC.
char32_t next_code_point(std::string_view& text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // Length 0 means a stray continuation byte or a lead of 0xF8 and above. The size test has to
    // precede the loop below, since byte() does no bounds check. Dropping one byte keeps callers
    // that loop until the text is empty moving forward.
    if (length == 0 || length > text.size()) {
        text.remove_prefix(1);
        return U'\uFFFD';
    }
    // The mask strips the length marker: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        // Only the lead is dropped, because the byte that broke the sequence may start a
        // character: E2 41 42 reads as U+FFFD, 'A', 'B'.
        if ((byte(i) >> 6) != 0x2) {
            text.remove_prefix(1);
            return U'\uFFFD';
        }
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, so it is overlong. The whole sequence is already consumed by then, so it yields
    // one U+FFFD.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    text.remove_prefix(length);
    if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return U'\uFFFD';  // overlong forms and surrogates are not text
    return cp;
}

namespace {

// Bounds of the metrics, in atlas pixels: far beyond any real font of the app, and small
// enough that every sum of them stays exact.
constexpr double metric_limit = 1024;
constexpr int atlas_side_limit = 4096;

// "" when `value` is a finite number in [low, high], else what is wrong with it.
std::string out_of_range(const char* field, const std::string& word, double value, double low,
                         double high) {
    // Both ends count as inside. An em of 0 would pass here, but the header's own test has refused
    // it before.
    if (std::isfinite(value) && value >= low && value <= high) return {};
    return std::string(field) + " '" + word + "' is not a number from " +
           std::to_string(static_cast<int>(low)) + " to " + std::to_string(static_cast<int>(high));
}

}  // namespace

std::optional<Font> Font::parse(std::string_view text, int scale, std::string_view origin,
                                std::string& error) {
    Font font;
    font.scale_ = scale;
    bool have_header = false;
    // Handles one line's words; `where` is the prefix for its messages. w[0] is read without a
    // check, so at least one word must be passed in.
    auto record = [&](std::vector<std::string>& w, const std::string& where) {
        auto fail = [&](const std::string& what) {
            error = where + what;
            return false;
        };
        if (w[0] == "font") {
            int file_scale = 0;
            double em = 0, ascent = 0, descent = 0, line_height = 0;
            // A second header could change the atlas size that earlier glyphs were checked
            // against.
            if (have_header) return fail("a second `font` line");
            // The word count comes first so that the later tests may index w[1] to w[7]. The atlas
            // size is parsed straight into `font`, which is discarded if the line fails.
            if (w.size() != 8 || !parse_number(w[1], file_scale) || !parse_number(w[2], em) ||
                !parse_number(w[3], ascent) || !parse_number(w[4], descent) ||
                !parse_number(w[5], line_height) || !parse_number(w[6], font.atlas_width_) ||
                !parse_number(w[7], font.atlas_height_) || em <= 0 || ascent <= 0 || descent < 0 ||
                line_height <= 0 || font.atlas_width_ <= 0 || font.atlas_height_ <= 0)
                return fail(
                    "expected `font scale em ascent descent line_height atlas_width "
                    "atlas_height`");
            for (const std::string& fault :
                 {out_of_range("em", w[2], em, 0, metric_limit),
                  out_of_range("ascent", w[3], ascent, 0, metric_limit),
                  out_of_range("descent", w[4], descent, 0, metric_limit),
                  out_of_range("line_height", w[5], line_height, 0, metric_limit),
                  out_of_range("atlas_width", w[6], font.atlas_width_, 1, atlas_side_limit),
                  out_of_range("atlas_height", w[7], font.atlas_height_, 1, atlas_side_limit)})
                if (!fault.empty()) return fail(fault);
            // Metrics of another scale would parse well but give wrong sizes: an em of 72 made for
            // scale 3 is 24 room units, yet divided by 2 it would be 36.
            if (file_scale != scale)
                return fail("the metrics are for scale " + std::to_string(file_scale) + ", not " +
                            std::to_string(scale));
            font.em_ = em / scale;
            font.ascent_ = ascent / scale;
            font.descent_ = descent / scale;
            font.line_height_ = line_height / scale;
            have_header = true;
        } else if (w[0] == "glyph") {
            // The rectangle check below needs the atlas size from the header.
            if (!have_header) return fail("a `glyph` line before the `font` line");
            Glyph g;
            int cp = 0;
            double ox = 0, oy = 0, advance = 0;
            // A width or height of 0 is accepted, so a blank such as the space can have an empty
            // rectangle and still move the pen.
            if (w.size() != 9 || !parse_number(w[1], cp) || !parse_number(w[2], g.x) ||
                !parse_number(w[3], g.y) || !parse_number(w[4], g.w) || !parse_number(w[5], g.h) ||
                !parse_number(w[6], ox) || !parse_number(w[7], oy) ||
                !parse_number(w[8], advance) || cp < 0 || cp > 0x10FFFF || advance < 0)
                return fail("expected `glyph codepoint x y w h offset_x offset_y advance`");
            // Compared without sums, which could overflow.
            if (g.x < 0 || g.y < 0 || g.w < 0 || g.h < 0 || g.x > font.atlas_width_ ||
                g.w > font.atlas_width_ - g.x || g.y > font.atlas_height_ ||
                g.h > font.atlas_height_ - g.y)
                return fail("glyph " + std::to_string(cp) + " lies outside the " +
                            std::to_string(font.atlas_width_) + "x" +
                            std::to_string(font.atlas_height_) + " atlas");
            // Offsets may be negative, unlike the advance: a glyph that rises above the baseline
            // has its top-left at a negative offset_y.
            for (const std::string& fault :
                 {out_of_range("offset_x", w[6], ox, -metric_limit, metric_limit),
                  out_of_range("offset_y", w[7], oy, -metric_limit, metric_limit),
                  out_of_range("advance", w[8], advance, 0, metric_limit)})
                if (!fault.empty()) return fail("glyph " + std::to_string(cp) + ": " + fault);
            g.codepoint = static_cast<char32_t>(cp);
            g.offset_x = ox / scale;
            g.offset_y = oy / scale;
            g.advance = advance / scale;
            font.glyphs_.push_back(g);
        } else {
            return fail("unknown record `" + w[0] + "`");
        }
        return true;
    };
    if (!for_each_line(text, origin, error, record)) return std::nullopt;
    // Reached when the text holds no records at all, since a glyph without a header has already
    // failed.
    if (!have_header) {
        error = std::string(origin) + ": no `font` line";
        return std::nullopt;
    }
    // The file may list glyphs in any order. The duplicate test, glyph() and callers of glyphs()
    // depend on this one.
    std::sort(font.glyphs_.begin(), font.glyphs_.end(),
              [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });
    // After sorting, equal code points are neighbours, so one pass finds them.
    for (std::size_t i = 1; i < font.glyphs_.size(); ++i)
        if (font.glyphs_[i].codepoint == font.glyphs_[i - 1].codepoint) {
            error = std::string(origin) + ": glyph " + std::to_string(font.glyphs_[i].codepoint) +
                    " is listed twice";
            return std::nullopt;
        }
    // Has to follow the sort, as glyph() searches by halves. It also ensures that '?', the
    // fallback in width(), exists in every parsed font.
    for (char32_t c = 32; c <= 126; ++c)
        if (!font.glyph(c)) {
            error = std::string(origin) + ": no glyph for ASCII " + std::to_string(c);
            return std::nullopt;
        }
    return font;
}

std::optional<Font> Font::load(const std::filesystem::path& media_dir, int scale,
                               std::string& error) {
    std::string stem = std::string(font_name) + "@" + std::to_string(scale) + "x";
    auto path = media_dir / "font" / (stem + ".txt");
    auto text = read_text_file(path, error);
    if (!text) return std::nullopt;
    auto font = parse(*text, scale, path.string(), error);
    if (!font) return std::nullopt;
    // Set before read_atlas(), which takes the path from this member.
    font->atlas_path_ = media_dir / "font" / (stem + ".png");
    // The bytes are only checked and then dropped; a caller that wants them calls read_atlas()
    // itself.
    if (!font->read_atlas(error)) return std::nullopt;
    return font;
}

std::optional<std::vector<unsigned char>> Font::read_atlas(std::string& error) const {
    PngSize size;
    auto bytes = read_png(atlas_path_, size, error);
    if (!bytes) return std::nullopt;
    // The glyph rectangles were bounded by the metrics' atlas size, so they hold for a PNG of just
    // that size.
    if (size.width != atlas_width_ || size.height != atlas_height_) {
        error = atlas_path_.string() + ": " + std::to_string(size.width) + "x" +
                std::to_string(size.height) + " pixels, but the metrics give " +
                std::to_string(atlas_width_) + "x" + std::to_string(atlas_height_);
        return std::nullopt;
    }
    if (std::string fault = png_chunks_fault(*bytes); !fault.empty()) {
        error = atlas_path_.string() + ": " + fault;
        return std::nullopt;
    }
    return bytes;
}

// lower_bound stops at the first glyph not below `codepoint`, which may be a higher one or the
// end, hence both tests. The pointer leads into glyphs_ and lasts only as long as that vector
// does.
const Glyph* Font::glyph(char32_t codepoint) const {
    auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), codepoint,
                               [](const Glyph& g, char32_t c) { return g.codepoint < c; });
    return it != glyphs_.end() && it->codepoint == codepoint ? &*it : nullptr;
}

// `text` is the function's own view, so next_code_point() can eat it from the front without
// touching the caller's. The U+FFFD of a bad byte is looked up like any other code point.
double Font::width(std::string_view text) const {
    const Glyph* fallback = glyph(U'?');
    double total = 0;
    while (!text.empty()) {
        const Glyph* g = glyph(next_code_point(text));
        if (!g) g = fallback;
        // The fallback is null only in a Font that did not come from parse(); such characters then
        // add nothing.
        if (g) total += g->advance;
    }
    return total;
}

}  // namespace brisamo::media
