#include "platform/sdl/renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <type_traits>

#include "platform/sdl/media_check.hpp"
#include "platform/sdl/text.hpp"

namespace brisamo::sdl {

Renderer::Renderer(SDL_Renderer* renderer, const media::ImageSet& images,
                   std::filesystem::path media_dir, TextPainter& text)
    : renderer_(renderer), images_(images), media_dir_(std::move(media_dir)), text_(text),
      textures_(images.all().size()) {}

Renderer::~Renderer() { drop_textures(); }

void Renderer::drop_textures() {
    for (Texture& t : textures_) {
        if (t.texture) SDL_DestroyTexture(t.texture);
        t = {};
    }
}

std::string Renderer::texture(int image, Texture*& out) {
    Texture& slot = textures_[static_cast<std::size_t>(image)];
    out = &slot;
    if (slot.texture) return {};
    const media::Image& meta = images_.at(image);
    std::filesystem::path path = art_path(media_dir_, scale_, meta.name);
    slot.texture = IMG_LoadTexture(renderer_, path.string().c_str());
    if (!slot.texture) return path.string() + ": cannot be loaded: " + IMG_GetError();
    int w = 0, h = 0;
    SDL_QueryTexture(slot.texture, nullptr, nullptr, &w, &h);
    slot.frame_w = w / std::max(1, meta.frames);
    slot.h = h;
    return {};
}

std::string Renderer::draw(const DrawList& list, const View& view, Rgb margin) {
    int wanted = art_scale(view.room.scale);
    if (wanted != scale_) {
        drop_textures();
        scale_ = wanted;
    }
    SDL_SetRenderDrawColor(renderer_, margin.r, margin.g, margin.b, 255);
    SDL_RenderClear(renderer_);
    // Nothing of the room spills into the margins: an element partly outside the room is cut
    // at its edge, as on a phone whose display has the room's proportions.
    PixelRect room = rect_pixels(0, 0, room_width, room_height, view.room);
    SDL_Rect clip{room.x, room.y, room.w, room.h};

    for (const DrawCmd& cmd : list) {
        if (const auto* rect = std::get_if<DrawRect>(&cmd)) {
            bool display = rect->space == Space::display;
            SDL_RenderSetClipRect(renderer_, display ? nullptr : &clip);
            PixelRect p = rect_pixels(rect->x1, rect->y1, rect->x2, rect->y2,
                                      display ? view.display : view.room);
            SDL_Rect r{p.x, p.y, p.w, p.h};
            SDL_SetRenderDrawColor(renderer_, rect->color.r, rect->color.g, rect->color.b, 255);
            SDL_RenderFillRect(renderer_, &r);
        } else if (const auto* text = std::get_if<DrawText>(&cmd)) {
            bool display = text->space == Space::display;
            SDL_RenderSetClipRect(renderer_, display ? nullptr : &clip);
            text_.draw(*text, display ? view.display : view.room);
        } else if (const auto* image = std::get_if<DrawImage>(&cmd)) {
            if (image->image < 0 || image->image >= static_cast<int>(textures_.size())) continue;
            const media::Image& meta = images_.at(image->image);
            if (image->frame < 0 || image->frame >= meta.frames) continue;
            Texture* t = nullptr;
            if (std::string error = texture(image->image, t); !error.empty()) return error;
            SDL_RenderSetClipRect(renderer_, &clip);
            SDL_Rect src{image->frame * t->frame_w, 0, t->frame_w, t->h};
            // Whole pixels on both edges, so images meet rectangles and each other exactly.
            double left = image->x - meta.origin_x, top = image->y - meta.origin_y;
            auto px = [](double v) { return static_cast<int>(std::lround(v)); };
            int x1 = px(view.room.to_display_x(left));
            int y1 = px(view.room.to_display_y(top));
            int x2 = px(view.room.to_display_x(left + meta.width));
            int y2 = px(view.room.to_display_y(top + meta.height));
            SDL_Rect dst{x1, y1, x2 - x1, y2 - y1};
            SDL_RenderCopy(renderer_, t->texture, &src, &dst);
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    return {};
}

}  // namespace brisamo::sdl
