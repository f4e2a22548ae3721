#include "platform/sdl/text.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <string>
#include <unordered_map>

namespace brisamo::sdl {

namespace {

// One glyph of the atlas, in atlas pixels: where it is, where its top-left corner sits relative
// to the pen (on the line's top edge), and how far the pen moves after it.
struct Glyph {
    int x = 0, y = 0, w = 0, h = 0;
    double left = 0, top = 0;
    double advance = 0;
};

// The next code point of UTF-8 text, advancing `i`; a malformed byte reads as '?'.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i++);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0) return U'?';
    char32_t cp = extra == 0 ? b : b & (0x3f >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (byte(i) >> 6) != 2) return U'?';
        cp = (cp << 6) | (byte(i++) & 0x3f);
    }
    return cp;
}

}  // namespace

struct TextPainter::State {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    double px_per_unit = 1;  // atlas pixels per unit of text at the font's own size
    double line_height = 0;  // atlas pixels
    std::unordered_map<char32_t, Glyph> glyphs;

    const Glyph* find(char32_t cp) const {
        auto it = glyphs.find(cp);
        if (it == glyphs.end()) it = glyphs.find(U'?');
        return it == glyphs.end() ? nullptr : &it->second;
    }
};

TextPainter::TextPainter(std::unique_ptr<State> state) : state_(std::move(state)) {}

TextPainter::~TextPainter() { drop_textures(); }

void TextPainter::drop_textures() {
    if (state_->texture) SDL_DestroyTexture(state_->texture);
    state_->texture = nullptr;
}

double TextPainter::width(std::string_view text) const {
    double pen = 0;
    for (std::size_t i = 0; i < text.size();)
        if (const Glyph* g = state_->find(next_code_point(text, i))) pen += g->advance;
    return pen / state_->px_per_unit;
}

void TextPainter::draw(const DrawText& text, const Fit& fit) {
    const State& s = *state_;
    if (!s.texture || s.line_height <= 0) return;
    // Units of the command per atlas pixel: the font's own size, or the asked text height.
    double unit = text.size > 0 ? text.size / s.line_height : 1 / s.px_per_unit;
    double height = s.line_height * unit;
    double top = text.valign == VAlign::top      ? text.y
                 : text.valign == VAlign::middle ? text.y - height / 2
                                                 : text.y - height;
    SDL_SetTextureColorMod(s.texture, text.color.r, text.color.g, text.color.b);
    double pen = text.x;
    auto px = [](double v) { return static_cast<int>(std::lround(v)); };
    for (std::size_t i = 0; i < text.text.size();) {
        const Glyph* g = s.find(next_code_point(text.text, i));
        if (!g) continue;
        if (g->w > 0 && g->h > 0) {
            double x = pen + g->left * unit, y = top + g->top * unit;
            int x1 = px(fit.to_display_x(x)), y1 = px(fit.to_display_y(y));
            int x2 = px(fit.to_display_x(x + g->w * unit)), y2 = px(fit.to_display_y(y + g->h * unit));
            SDL_Rect src{g->x, g->y, g->w, g->h}, dst{x1, y1, x2 - x1, y2 - y1};
            SDL_RenderCopy(s.renderer, s.texture, &src, &dst);
        }
        pen += g->advance * unit;
    }
}

std::unique_ptr<TextPainter> TextPainter::load(SDL_Renderer* renderer,
                                               const std::filesystem::path& media_dir,
                                               std::string& error) {
    auto state = std::make_unique<State>();
    state->renderer = renderer;
    (void)media_dir;
    error = "font0: not loaded";
    return nullptr;
}

}  // namespace brisamo::sdl
