// The baked font `font0`: a glyph atlas of white glyphs on transparent pixels
// (media/font/font0@<scale>x.png) and its metrics (media/font/font0@<scale>x.txt), both written by
// tools/media/build-art. This unit parses the metrics and measures text; drawing is the
// renderer's. Nothing here needs a font library: the glyphs were rasterised at media-build time.
//
// Metrics file, one record a line, `#` starts a comment, fields separated by blanks, every
// number in pixels of that scale's atlas:
//     font  SCALE EM ASCENT DESCENT LINE_HEIGHT ATLAS_WIDTH ATLAS_HEIGHT     (once, first)
//     glyph CODEPOINT X Y W H OFFSET_X OFFSET_Y ADVANCE                       (one per glyph)
// (X, Y, W, H) is the glyph's rectangle in the atlas. Drawn with the pen at (px, baseline), the
// rectangle's top-left goes to (px + OFFSET_X, baseline + OFFSET_Y), and the pen then moves on by
// ADVANCE. Every ASCII character 32..126 must be present. Every number must be finite and within
// bounds (metrics up to 1024 pixels, an atlas up to 4096 on a side), and the atlas PNG must be
// exactly ATLAS_WIDTH x ATLAS_HEIGHT pixels; a UTF-8 byte-order mark at the start is allowed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisamo::media {

// The font's name and the scales it is baked at (media/font/<name>@<scale>x.*).
inline constexpr std::string_view font_name = "font0";
inline constexpr int font_scales[] = {2, 3, 4, 6};

struct Glyph {
    char32_t codepoint = 0;
    int x = 0, y = 0, w = 0, h = 0;  // rectangle in the atlas, in atlas pixels
    // In room units (atlas pixels divided by the scale): where the rectangle's top-left lies
    // relative to the pen on the baseline, and how far the pen moves.
    double offset_x = 0, offset_y = 0, advance = 0;
};

class Font {
  public:
    // Parses metrics text for an atlas of `scale` pixels per room unit. On a damaged line,
    // returns nothing and sets `error` to one line naming `origin` and the line number.
    static std::optional<Font> parse(std::string_view text, int scale, std::string_view origin,
                                     std::string& error);
    // Reads <media_dir>/font/font0@<scale>x.txt and checks its atlas (read_atlas).
    static std::optional<Font> load(const std::filesystem::path& media_dir, int scale,
                                    std::string& error);
    // The atlas PNG's bytes, read safely and checked without decoding: a PNG of exactly the
    // size the metrics give, every chunk intact. Nothing, and `error` names the file, otherwise.
    std::optional<std::vector<unsigned char>> read_atlas(std::string& error) const;

    // The glyph of a code point, or nullptr if the font has none.
    const Glyph* glyph(char32_t codepoint) const;
    // Width in room units of UTF-8 text: the sum of the advances. A code point without a glyph,
    // and a byte that is not valid UTF-8, measure as '?'.
    double width(std::string_view text) const;

    double ascent() const { return ascent_; }    // baseline below the line's top, room units
    double descent() const { return descent_; }  // line's bottom below the baseline
    double line_height() const { return line_height_; }
    double em() const { return em_; }
    int scale() const { return scale_; }
    int atlas_width() const { return atlas_width_; }
    int atlas_height() const { return atlas_height_; }
    const std::filesystem::path& atlas_path() const { return atlas_path_; }  // set by load
    const std::vector<Glyph>& glyphs() const { return glyphs_; }             // by code point

  private:
    int scale_ = 1;
    double em_ = 0, ascent_ = 0, descent_ = 0, line_height_ = 0;
    int atlas_width_ = 0, atlas_height_ = 0;
    std::filesystem::path atlas_path_;
    std::vector<Glyph> glyphs_;
};

// Decodes one UTF-8 code point from the front of `text` and drops its bytes; a malformed or
// truncated sequence yields U+FFFD and drops one byte. `text` must not be empty.
char32_t next_code_point(std::string_view& text);

}  // namespace brisamo::media
