/*
 * Turns a draw list into SDL calls: draw() settles the art scale, clears the output, paints the
 * margins and then runs the commands in list order, later ones over earlier ones. Margins and
 * images both get their textures from texture(), which loads a slot on first use and measures its
 * edge colours in the same pass. A change of scale empties the slots before anything is drawn, so
 * one frame never mixes two scales of art.
 */
#include "platform/sdl/renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <type_traits>

#include "platform/sdl/media_check.hpp"
#include "platform/sdl/text.hpp"

namespace brisamo::sdl {

// One slot per image, sized once: the image set is held by reference, so it must outlive the
// renderer and keep its size and order.
Renderer::Renderer(SDL_Renderer* renderer, const media::ImageSet& images,
                   std::filesystem::path media_dir, TextPainter& text)
    : renderer_(renderer), images_(images), media_dir_(std::move(media_dir)), text_(text),
      textures_(images.all().size()) {}

Renderer::~Renderer() { drop_textures(); }

// The vector keeps its length and only the slots are reset, so indices stay valid and the next use
// reloads. SDL destroys a renderer's textures with it, so this must run while the renderer still
// exists.
void Renderer::drop_textures() {
    for (Texture& t : textures_) {
        if (t.texture) SDL_DestroyTexture(t.texture);
        t = {};
    }
}

// The caller checks the range of `image`. `out` is set even on failure, and a failed slot stays
// null, so the next call tries again.
std::string Renderer::texture(int image, Texture*& out) {
    Texture& slot = textures_[static_cast<std::size_t>(image)];
    out = &slot;
    if (slot.texture) return {};
    const media::Image& meta = images_.at(image);
    std::filesystem::path path = art_path(media_dir_, scale_, meta.name);
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    // RGBA32 fixes the byte order in memory as red, green, blue, alpha on every machine, which the
    // edge sums below rely on.
    SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    if (!rgba) return path.string() + ": cannot be loaded: " + IMG_GetError();
    // Frames stand side by side in one strip: 900 pixels with 9 frames give 100 each. The max()
    // avoids a division by zero.
    slot.frame_w = rgba->w / std::max(1, meta.frames);
    slot.h = rgba->h;
    // The edges' mean colours, for the margins (a backdrop's sky above, its ground below).
    auto mean = [&](int x0, int y0, int dx, int dy, int count) {
        unsigned long sum[3] = {0, 0, 0};
        for (int i = 0; i < count; ++i) {
            // Rows are stepped by pitch, not by width * 4, because a surface may pad its rows.
            const auto* p = static_cast<const std::uint8_t*>(rgba->pixels) +
                            (y0 + i * dy) * rgba->pitch + (x0 + i * dx) * 4;
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
        auto avg = [&](int c) { return static_cast<std::uint8_t>(sum[c] / std::max(count, 1)); };
        return Rgb{avg(0), avg(1), avg(2)};
    };
    slot.top = mean(0, 0, 1, 0, slot.frame_w);
    slot.bottom = mean(0, slot.h - 1, 1, 0, slot.frame_w);
    slot.left = mean(0, 0, 0, 1, slot.h);
    // The right edge is that of frame 0, at frame_w - 1, not the end of the whole strip.
    slot.right = mean(slot.frame_w - 1, 0, 0, 1, slot.h);
    slot.texture = SDL_CreateTextureFromSurface(renderer_, rgba);
    SDL_FreeSurface(rgba);
    if (!slot.texture) return path.string() + ": cannot be made a texture: " + SDL_GetError();
    return {};
}

void Renderer::draw_margins(const DrawList& list, const View& view, Rgb background) {
    Rgb top = background, bottom = background, left = background, right = background;
    for (const DrawCmd& cmd : list) {
        const auto* image = std::get_if<DrawImage>(&cmd);
        if (!image || image->image < 0 || image->image >= static_cast<int>(textures_.size()))
            continue;
        const media::Image& meta = images_.at(image->image);
        media::Box box = images_.area(image->image, image->x, image->y);
        // An image that only reaches the room's edges counts as covering it; one that falls short
        // on a single side is passed over.
        if (box.left > 0 || box.top > 0 || box.right < room_width || box.bottom < room_height)
            continue;
        Texture* t = nullptr;
        // Edge colours are measured on frame 0, so another frame leaves the background colour. A
        // load error is dropped here because draw() asks for the same texture again and returns
        // the error then.
        if (image->frame != 0 || meta.frames < 1 || !texture(image->image, t).empty()) break;
        top = t->top, bottom = t->bottom, left = t->left, right = t->right;
        break;  // the lowest covering image; whatever lies over it is the art itself
    }
    PixelRect room = rect_pixels(0, 0, room_width, room_height, view.room);
    // The top and bottom strips take the full width, corners included; the side strips take only
    // the room's height. With an output 1000 wide and a room at x 100, 800 wide, the right strip
    // starts at 900 and is 100 wide.
    const std::pair<SDL_Rect, Rgb> margins[] = {
        {{0, 0, view.output_w, room.y}, top},
        {{0, room.y + room.h, view.output_w, view.output_h - room.y - room.h}, bottom},
        {{0, room.y, room.x, room.h}, left},
        {{room.x + room.w, room.y, view.output_w - room.x - room.w, room.h}, right},
    };
    for (const auto& [rect, color] : margins) {
        if (rect.w <= 0 || rect.h <= 0) continue;
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, 255);
        SDL_RenderFillRect(renderer_, &rect);
    }
}

std::string Renderer::draw(const DrawList& list, const View& view, Rgb background) {
    int wanted = art_scale(view.room.scale);
    // Comes before the margins, which may already load textures at the new scale.
    if (wanted != scale_) {
        drop_textures();
        scale_ = wanted;
    }
    text_.set_scale(scale_);
    SDL_SetRenderDrawColor(renderer_, background.r, background.g, background.b, 255);
    SDL_RenderClear(renderer_);
    draw_margins(list, view, background);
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
            // Commands with an unknown image or frame are skipped without an error; only a failed
            // load stops the frame.
            if (image->image < 0 || image->image >= static_cast<int>(textures_.size())) continue;
            const media::Image& meta = images_.at(image->image);
            if (image->frame < 0 || image->frame >= meta.frames) continue;
            Texture* t = nullptr;
            if (std::string error = texture(image->image, t); !error.empty()) return error;
            SDL_RenderSetClipRect(renderer_, &clip);
            SDL_Rect src{image->frame * t->frame_w, 0, t->frame_w, t->h};
            // Whole pixels on both edges, so images meet rectangles and each other exactly.
            double left = image->x - meta.origin_x, top = image->y - meta.origin_y;
            // Edges are rounded, not sizes: edges at 10.4 and 20.8 become 10 and 21, and a
            // neighbour starting at 20.8 also starts at 21. Rounding the width of 10.4 to 10 would
            // leave a gap of one pixel.
            auto px = [](double v) { return static_cast<int>(std::lround(v)); };
            int x1 = px(view.room.to_display_x(left));
            int y1 = px(view.room.to_display_y(top));
            // The size comes from the image's data in room units, not from the texture, so both
            // art scales fill the same place.
            int x2 = px(view.room.to_display_x(left + meta.width));
            int y2 = px(view.room.to_display_y(top + meta.height));
            SDL_Rect dst{x1, y1, x2 - x1, y2 - y1};
            SDL_RenderCopy(renderer_, t->texture, &src, &dst);
        }
    }
    // The margins lie outside the room, so a clip left in place would cut them away in the next
    // frame.
    SDL_RenderSetClipRect(renderer_, nullptr);
    return {};
}

}  // namespace brisamo::sdl
