/*
 * Draws and measures UTF-8 text from two prerendered glyph atlases. load() reads both or fails as
 * a whole, set_scale() picks the one in use, and width() and draw() walk the text with the same
 * decoder, glyph lookup and advances, so a measured width matches text drawn at the font's own
 * size. Dropping the textures leaves the glyph tables in place: width() goes on working while
 * draw() does nothing.
 */
#include "platform/sdl/text.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>

namespace brisamo::sdl {

namespace {

// One glyph of the atlas, in atlas pixels: its rectangle, where its top-left corner goes
// relative to the pen on the baseline, and how far the pen then moves.
struct Glyph {
    int x = 0, y = 0, w = 0, h = 0;
    double offset_x = 0, offset_y = 0;
    double advance = 0;
};

// One rendering of the font: media/font/font0@<scale>x.png with its glyph table (.txt).
struct Atlas {
    // Not freed by the atlas itself; TextPainter::drop_textures() destroys it.
    SDL_Texture* texture = nullptr;
    double px_per_unit = 1;  // atlas pixels per room unit at the font's own size
    double ascent = 0, line_height = 0;  // atlas pixels
    std::unordered_map<char32_t, Glyph> glyphs;

    const Glyph* find(char32_t cp) const {
        auto it = glyphs.find(cp);
        // A character the font lacks is shown as '?'; if that is missing too the result is null,
        // and callers skip the character without moving the pen.
        if (it == glyphs.end()) it = glyphs.find(U'?');
        return it == glyphs.end() ? nullptr : &it->second;
    }
};

// Reads the glyph table; returns an empty string or one line naming the file and line.
std::string read_table(const std::filesystem::path& path, Atlas& atlas) {
    std::ifstream in(path);
    if (!in) return path.string() + ": missing";
    std::string line;
    bool header = false;
    // Counts blank and comment lines too, so the number in an error is the line's place in the
    // file.
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string what;
        if (!(words >> what) || what[0] == '#') continue;
        auto bad = [&] { return path.string() + ":" + std::to_string(number) + ": malformed `" + what + "` line"; };
        if (what == "font") {
            double em = 0, descent = 0;
            int width = 0, height = 0;
            // All seven numbers must be present, though em, descent, width and height are not
            // kept. px_per_unit and line_height must be positive because later code divides by
            // them.
            if (!(words >> atlas.px_per_unit >> em >> atlas.ascent >> descent >> atlas.line_height >>
                  width >> height) ||
                !(atlas.px_per_unit > 0) || !(atlas.line_height > 0))
                return bad();
            header = true;
        } else if (what == "glyph") {
            std::uint32_t cp = 0;
            Glyph g;
            // A size of zero is allowed, for glyphs such as a space that only move the pen.
            if (!(words >> cp >> g.x >> g.y >> g.w >> g.h >> g.offset_x >> g.offset_y >> g.advance) ||
                g.w < 0 || g.h < 0)
                return bad();
            // A code point listed twice keeps its last entry.
            atlas.glyphs[static_cast<char32_t>(cp)] = g;
        } else {
            return bad();
        }
    }
    if (!header) return path.string() + ": no `font` line";
    if (atlas.glyphs.empty()) return path.string() + ": no glyphs";
    return {};
}

// The next code point of UTF-8 text, advancing `i`; a malformed byte reads as '?'.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    // Needs i < s.size() on entry. At least one byte is consumed per call, so the callers' loops
    // end even on malformed text.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i++);
    // The lead byte's high bits give the number of bytes that follow, -1 for a byte that cannot
    // start a character. For C3 A9, C3 >> 5 is 6, so one follows; the mask 1F leaves 3, and 3 * 64
    // + 29 hex gives 233, the letter é.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0) return U'?';
    char32_t cp = extra == 0 ? b : b & (0x3f >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is not consumed, so it is read as a character of its own
        // next: C3 followed by 'A' gives '?' and then 'A'.
        if (i >= s.size() || (byte(i) >> 6) != 2) return U'?';
        cp = (cp << 6) | (byte(i++) & 0x3f);
    }
    return cp;
}

}  // namespace

struct TextPainter::State {
    SDL_Renderer* renderer = nullptr;
    Atlas atlases[2];  // 2x and 3x
    int scale = 2;     // the art scale in use

    // Any scale but 3 uses the 2x atlas.
    const Atlas& atlas() const { return atlases[scale == 3 ? 1 : 0]; }
};

TextPainter::TextPainter(std::unique_ptr<State> state) : state_(std::move(state)) {}

TextPainter::~TextPainter() { drop_textures(); }

void TextPainter::drop_textures() {
    for (Atlas& atlas : state_->atlases) {
        if (atlas.texture) SDL_DestroyTexture(atlas.texture);
        atlas.texture = nullptr;
    }
}

void TextPainter::set_scale(int scale) { state_->scale = scale; }

// In room units at the font's own size; the text height a DrawText may ask for is not considered.
// Advances adding up to 60 atlas pixels at 2 per unit give 30.
double TextPainter::width(std::string_view text) const {
    const Atlas& atlas = state_->atlas();
    double pen = 0;
    for (std::size_t i = 0; i < text.size();)
        if (const Glyph* g = atlas.find(next_code_point(text, i))) pen += g->advance;
    return pen / atlas.px_per_unit;
}

void TextPainter::draw(const DrawText& text, const Fit& fit) {
    const Atlas& a = state_->atlas();
    if (!a.texture) return;
    // Command units per atlas pixel: the font's own size, or the asked text height.
    double unit = text.size > 0 ? text.size / a.line_height : 1 / a.px_per_unit;
    // With a line height of 48 atlas pixels and an asked size of 24, unit is 0.5 and the height
    // comes out as 24.
    double height = a.line_height * unit;
    double top = text.valign == VAlign::top      ? text.y
                 : text.valign == VAlign::middle ? text.y - height / 2
                                                 : text.y - height;
    double baseline = top + a.ascent * unit;
    // The tint stays on the shared texture, so it is set anew for each text.
    SDL_SetTextureColorMod(a.texture, text.color.r, text.color.g, text.color.b);
    double pen = text.x;
    auto px = [](double v) { return static_cast<int>(std::lround(v)); };
    for (std::size_t i = 0; i < text.text.size();) {
        const Glyph* g = a.find(next_code_point(text.text, i));
        if (!g) continue;
        if (g->w > 0 && g->h > 0) {
            double x = pen + g->offset_x * unit, y = baseline + g->offset_y * unit;
            // Both edges are rounded from an unrounded pen, so rounding errors do not add up along
            // the line.
            int x1 = px(fit.to_display_x(x)), y1 = px(fit.to_display_y(y));
            int x2 = px(fit.to_display_x(x + g->w * unit));
            int y2 = px(fit.to_display_y(y + g->h * unit));
            SDL_Rect src{g->x, g->y, g->w, g->h}, dst{x1, y1, x2 - x1, y2 - y1};
            SDL_RenderCopy(state_->renderer, a.texture, &src, &dst);
        }
        pen += g->advance * unit;
    }
}

std::unique_ptr<TextPainter> TextPainter::load(SDL_Renderer* renderer,
                                               const std::filesystem::path& media_dir,
                                               std::string& error) {
    auto state = std::make_unique<State>();
    state->renderer = renderer;
    // The painter exists before any texture is loaded, so an early return below frees the 2x
    // texture through its destructor when the 3x atlas fails.
    std::unique_ptr<TextPainter> painter(new TextPainter(std::move(state)));
    for (int scale : {2, 3}) {
        Atlas& atlas = painter->state_->atlases[scale == 3 ? 1 : 0];
        std::filesystem::path base = media_dir / "font" / ("font0@" + std::to_string(scale) + "x");
        if (error = read_table(base.string() + ".txt", atlas); !error.empty()) return nullptr;
        std::string png = base.string() + ".png";
        atlas.texture = IMG_LoadTexture(renderer, png.c_str());
        if (!atlas.texture) {
            error = png + ": cannot be loaded: " + IMG_GetError();
            return nullptr;
        }
        // Blending lets what lies beneath show through the transparent parts of a glyph's
        // rectangle.
        SDL_SetTextureBlendMode(atlas.texture, SDL_BLENDMODE_BLEND);
    }
    return painter;
}

}  // namespace brisamo::sdl
