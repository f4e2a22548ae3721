#include "backends/sdl/text.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace brisamo::sdl {

TextPainter::TextPainter(SDL_Renderer* renderer, std::span<const media::Font> fonts,
                         const media::Checksums* sums)
    : renderer_(renderer), fonts_(fonts), sums_(sums), atlases_(fonts.size(), nullptr) {}

TextPainter::~TextPainter() { drop_textures(); }

void TextPainter::drop_textures() {
    for (SDL_Texture*& atlas : atlases_) {
        if (atlas) SDL_DestroyTexture(atlas);
        atlas = nullptr;
    }
}

void TextPainter::set_scale(int scale) { which_ = scale == 3 ? 1 : 0; }

double TextPainter::width(std::string_view text) const { return font().width(text); }

int TextPainter::atlas_of(const DrawText& text, const Fit& fit) const {
    const media::Font& own = font();
    // The font's metrics are room units at its own size; a command may ask for another height.
    const double unit = text.size > 0 ? text.size / own.line_height() : 1;
    // Text in display pixels (the ads facility's) is drawn from the finest atlas it needs, so
    // that no glyph is scaled up on a dense display.
    return atlas_for(text, unit * fit.scale, which_);
}

std::vector<int> TextPainter::atlases_to_load(const DrawList& list, const View& view) const {
    std::vector<int> out;
    if (!(font().line_height() > 0)) return out;
    for (const DrawCmd& cmd : list) {
        const auto* text = std::get_if<DrawText>(&cmd);
        if (!text) continue;
        const int which = atlas_of(*text, text->space == Space::display ? view.display : view.room);
        if (!atlases_[static_cast<std::size_t>(which)] &&
            std::find(out.begin(), out.end(), which) == out.end())
            out.push_back(which);
    }
    return out;
}

Decoded TextPainter::decode_atlas(int which) const {
    const media::Font& font = fonts_[static_cast<std::size_t>(which)];
    // Read safely and checked against the metrics and the install's list before decoding.
    std::string error;
    auto bytes = font.read_atlas(error);
    if (bytes && sums_) {
        const auto file = font.atlas_path().lexically_relative(sums_->media_dir()).generic_string();
        if (error = sums_->compare(file, *bytes); !error.empty()) bytes.reset();
    }
    return decode_png(std::move(bytes), std::move(error), font.atlas_path(), 1);
}

std::string TextPainter::take_atlas(int which, const Decoded& decoded) {
    if (!decoded.surface) return decoded.error;
    std::string error;
    SDL_Texture* atlas = make_texture(renderer_, decoded, 0, decoded.surface->h,
                                      fonts_[static_cast<std::size_t>(which)].atlas_path(), error);
    if (!atlas) return error;
    SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
    SDL_Texture*& slot = atlases_[static_cast<std::size_t>(which)];
    if (slot) SDL_DestroyTexture(slot);
    slot = atlas;
    return {};
}

std::string TextPainter::draw(const DrawText& text, const Fit& fit) {
    if (!(font().line_height() > 0)) return {};
    const int which = atlas_of(text, fit);
    const media::Font& font = fonts_[static_cast<std::size_t>(which)];
    SDL_Texture*& atlas = atlases_[static_cast<std::size_t>(which)];
    if (!atlas)  // an atlas is loaded when first drawn with
        if (std::string error = take_atlas(which, decode_atlas(which)); !error.empty()) return error;
    const double unit = text.size > 0 ? text.size / font.line_height() : 1;
    const double height = font.line_height() * unit;
    const double top = text.valign == VAlign::top      ? text.y
                       : text.valign == VAlign::middle ? text.y - height / 2
                                                       : text.y - height;
    const double baseline = top + font.ascent() * unit;
    SDL_SetTextureColorMod(atlas, text.color.r, text.color.g, text.color.b);
    double pen = text.x;
    auto px = [](double v) { return static_cast<int>(std::lround(v)); };
    for (std::string_view rest = text.text; !rest.empty();) {
        const media::Glyph* g = font.glyph(media::next_code_point(rest));
        if (!g) g = font.glyph(U'?');
        if (!g) continue;
        if (g->w > 0 && g->h > 0) {
            // The atlas rectangle's size in room units at the font's own size.
            double w = static_cast<double>(g->w) / font.scale(), h = static_cast<double>(g->h) / font.scale();
            double x = pen + g->offset_x * unit, y = baseline + g->offset_y * unit;
            int x1 = px(fit.to_display_x(x)), y1 = px(fit.to_display_y(y));
            int x2 = px(fit.to_display_x(x + w * unit)), y2 = px(fit.to_display_y(y + h * unit));
            SDL_Rect src{g->x, g->y, g->w, g->h}, dst{x1, y1, x2 - x1, y2 - y1};
            SDL_RenderCopy(renderer_, atlas, &src, &dst);
        }
        pen += g->advance * unit;
    }
    return {};
}

}  // namespace brisamo::sdl
