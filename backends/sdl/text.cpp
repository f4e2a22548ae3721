#include "backends/sdl/text.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <optional>
#include <string>

#include "backends/sdl/art_decode.hpp"
#include "engine/media/font.hpp"

namespace brisamo::sdl {

struct TextPainter::State {
    SDL_Renderer* renderer = nullptr;
    std::filesystem::path media_dir;
    const media::Listing* listing = nullptr;
    std::optional<media::Font> fonts[std::size(atlas_scales)];
    SDL_Texture* atlases[std::size(atlas_scales)] = {};
    int which = 0;  // the room's atlas: 0 for 2x, 1 for 3x

    const media::Font& font() const { return *fonts[which]; }
};

namespace {

// A font's atlas as a texture, its PNG read safely and checked against the metrics before
// anything is decoded; null, and `error` names the file, when it cannot be.
SDL_Texture* load_atlas(SDL_Renderer* renderer, const media::Font& font,
                        const media::Listing* listing, std::string& error) {
    auto bytes = font.read_atlas(error);
    if (!bytes) return nullptr;
    if (listing && !(error = listing->check_bytes(font.atlas_path(), *bytes)).empty())
        return nullptr;
    // An atlas in the pipeline's RGBA form goes through the app's own reader, then becomes a
    // texture as the loader's surface would (the same pixels, so the same texture); any other
    // form through SDL_image.
    SDL_Texture* atlas = nullptr;
    std::optional<Decoded> own = decode_own_form(*bytes, font.atlas_path(), 1);
    if (own && !own->surface) {
        error = own->error;
        return nullptr;
    }
    if (own && !own->indexed) {
        atlas = SDL_CreateTextureFromSurface(renderer, own->surface);
        if (!atlas) {
            error = font.atlas_path().string() + ": cannot be made a texture: " + SDL_GetError();
            return nullptr;
        }
    } else {
        atlas = IMG_LoadTexture_RW(
            renderer, SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
    }
    if (!atlas) {
        error = font.atlas_path().string() + ": cannot be loaded: " + IMG_GetError();
        return nullptr;
    }
    SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
    return atlas;
}

}  // namespace

TextPainter::TextPainter(std::unique_ptr<State> state) : state_(std::move(state)) {}

TextPainter::~TextPainter() {
    drop_textures();
}

void TextPainter::drop_textures() {
    for (SDL_Texture*& atlas : state_->atlases) {
        if (atlas) SDL_DestroyTexture(atlas);
        atlas = nullptr;
    }
}

void TextPainter::check_reads_against(const media::Listing& listing) {
    state_->listing = &listing;
}

void TextPainter::set_scale(int scale) {
    state_->which = room_atlas(scale);
}

double TextPainter::width(std::string_view text) const {
    return state_->font().width(text);
}

std::string TextPainter::draw(const DrawText& text, const Fit& fit) {
    const media::Font& own = state_->font();
    if (!(own.line_height() > 0)) return {};
    // The font's metrics are room units at its own size; a command may ask for another height.
    double unit = text.size > 0 ? text.size / own.line_height() : 1;
    // Text in display pixels (the ads facility's) is drawn from the finest atlas it needs, so
    // that no glyph is scaled up on a dense display.
    int which = atlas_for(text, unit * fit.scale, state_->which);
    const media::Font& font = *state_->fonts[which];
    SDL_Texture*& atlas = state_->atlases[which];
    if (!atlas) {  // each atlas is made a texture when first needed
        std::string error;
        if (!(atlas = load_atlas(state_->renderer, font, state_->listing, error))) return error;
    }
    unit = text.size > 0 ? text.size / font.line_height() : 1;
    double height = font.line_height() * unit;
    double top = text.valign == VAlign::top      ? text.y
                 : text.valign == VAlign::middle ? text.y - height / 2
                                                 : text.y - height;
    double baseline = top + font.ascent() * unit;
    SDL_SetTextureColorMod(atlas, text.color.r, text.color.g, text.color.b);
    double pen = text.x;
    auto px = [](double v) { return static_cast<int>(std::lround(v)); };
    for (std::string_view rest = text.text; !rest.empty();) {
        const media::Glyph* g = font.glyph(media::next_code_point(rest));
        if (!g) g = font.glyph(U'?');
        if (!g) continue;
        if (g->w > 0 && g->h > 0) {
            // The atlas rectangle's size in room units at the font's own size.
            double w = static_cast<double>(g->w) / font.scale(),
                   h = static_cast<double>(g->h) / font.scale();
            double x = pen + g->offset_x * unit, y = baseline + g->offset_y * unit;
            int x1 = px(fit.to_display_x(x)), y1 = px(fit.to_display_y(y));
            int x2 = px(fit.to_display_x(x + w * unit)), y2 = px(fit.to_display_y(y + h * unit));
            SDL_Rect src{g->x, g->y, g->w, g->h}, dst{x1, y1, x2 - x1, y2 - y1};
            SDL_RenderCopy(state_->renderer, atlas, &src, &dst);
        }
        pen += g->advance * unit;
    }
    return {};
}

// Loads every atlas's metrics and checks its PNG; draw() makes each a texture when first needed.
std::string TextPainter::reload() {
    drop_textures();
    State& s = *state_;
    std::string error;
    for (std::size_t i = 0; i < std::size(atlas_scales); ++i) {
        s.fonts[i] = media::Font::load(s.media_dir, atlas_scales[i], error);
        if (!s.fonts[i]) return error;
    }
    return {};
}

std::unique_ptr<TextPainter> TextPainter::load(SDL_Renderer* renderer,
                                               const std::filesystem::path& media_dir,
                                               std::string& error) {
    auto state = std::make_unique<State>();
    state->renderer = renderer;
    state->media_dir = media_dir;
    std::unique_ptr<TextPainter> painter(new TextPainter(std::move(state)));
    error = painter->reload();
    if (!error.empty()) return nullptr;
    return painter;
}

}  // namespace brisamo::sdl
