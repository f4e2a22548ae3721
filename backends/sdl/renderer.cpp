#include "backends/sdl/renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <future>
#include <type_traits>

#include "backends/sdl/media_check.hpp"
#include "backends/sdl/present.hpp"
#include "backends/sdl/text.hpp"

namespace brisamo::sdl {

Renderer::Renderer(SDL_Renderer* renderer, const media::ImageSet& images,
                   const media::Margins& margins, std::filesystem::path media_dir, TextPainter& text)
    : renderer_(renderer), images_(images), margins_(margins), media_dir_(std::move(media_dir)),
      text_(text),
      textures_(images.all().size()) {
#ifdef __GLIBC__
    // Decoded images and software textures are blocks of megabytes that a screen change frees.
    // glibc raises its mmap threshold past the size of every such block freed, after which new
    // ones come from the heap, whose freed pages it keeps: the memory of every screen seen would
    // stay resident. A fixed threshold keeps them mapped, so a released texture's memory goes
    // back to the system.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

Renderer::~Renderer() { drop_textures(); }

void Renderer::drop_textures() {
    for (Texture& t : textures_) {
        if (t.texture) SDL_DestroyTexture(t.texture);
        t = {};
    }
    drop_margin_art();
}

void Renderer::drop_margin_art() {
    for (SDL_Texture* t : {margin_art_.above, margin_art_.below})
        if (t) SDL_DestroyTexture(t);
    margin_art_ = {};
}

// Marks the textures `list` draws as used in this drawn frame, then releases the ones the
// current screen does not need: on a new screen (an image of the list is not loaded yet) every
// texture the list does not draw, before the new images are decoded, so that two screens' art
// is never held at once; otherwise those idle for `idle_draws` drawn frames.
void Renderer::release_unused(const DrawList& list) {
    ++draws_;
    bool new_screen = false;
    for (const DrawCmd& cmd : list) {
        const auto* image = std::get_if<DrawImage>(&cmd);
        if (!image || image->image < 0 || image->image >= static_cast<int>(textures_.size()))
            continue;
        Texture& t = textures_[static_cast<std::size_t>(image->image)];
        t.last_drawn = draws_;
        if (!t.texture) new_screen = true;
    }
    for (Texture& t : textures_) {
        if (!t.texture || t.last_drawn == draws_) continue;
        if (new_screen || draws_ - t.last_drawn > idle_draws) {
            SDL_DestroyTexture(t.texture);
            t = {};
        }
    }
}

// An image decoded into RGBA pixels, with its edges' mean colours. Decoding touches no renderer
// state, so several images decode at once on worker threads.
struct Decoded {
    SDL_Surface* surface = nullptr;  // RGBA32; null on failure
    std::string error;
    Rgb top, bottom, left, right;
};

namespace {

// The pixel format of a surface that IMG_Load made. SDL keeps one shared SDL_PixelFormat per
// format, made on first use by whichever thread asks first and handed out under SDL's own
// spinlock; that lock is inside SDL, which ThreadSanitizer does not see, so this read on a
// decode worker looks to it like a race with the worker that made the format. It is the one
// report scripts/tsan.supp suppresses, by this function's name, which is why it is a function
// of its own and never inlined.
[[gnu::noinline]] std::uint32_t sdl_shared_pixel_format(const SDL_Surface* surface) {
    return surface->format->format;
}

Decoded decode(const std::filesystem::path& path, int frames) {
    Decoded out;
    // Read safely and its size checked first, so that neither a file that cannot be read nor a
    // header that claims a huge picture reaches the decoder.
    media::PngSize size;
    auto bytes = media::read_png(path, size, out.error);
    if (!bytes) return out;
    SDL_Surface* loaded =
        IMG_Load_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
    if (!loaded) {
        out.error = path.string() + ": cannot be loaded: " + IMG_GetError();
        return out;
    }
    out.surface = sdl_shared_pixel_format(loaded) == SDL_PIXELFORMAT_RGBA32
                      ? loaded
                      : SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    if (out.surface != loaded) SDL_FreeSurface(loaded);
    if (!out.surface) {
        out.error = path.string() + ": cannot be converted: " + SDL_GetError();
        return out;
    }
    const SDL_Surface* s = out.surface;
    int frame_w = s->w / std::max(1, frames);
    // The mean colour of `count` pixels from (x0, y0) in steps of (dx, dy).
    auto mean = [&](int x0, int y0, int dx, int dy, int count) {
        unsigned long sum[3] = {0, 0, 0};
        for (int i = 0; i < count; ++i) {
            const auto* p = static_cast<const std::uint8_t*>(s->pixels) +
                            (y0 + i * dy) * s->pitch + (x0 + i * dx) * 4;
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
        auto avg = [&](int c) { return static_cast<std::uint8_t>(sum[c] / std::max(count, 1)); };
        return Rgb{avg(0), avg(1), avg(2)};
    };
    out.top = mean(0, 0, 1, 0, frame_w);
    out.bottom = mean(0, s->h - 1, 1, 0, frame_w);
    out.left = mean(0, 0, 0, 1, s->h);
    out.right = mean(frame_w - 1, 0, 0, 1, s->h);
    return out;
}

}  // namespace

std::string Renderer::upload(int image, Decoded& decoded) {
    Texture& slot = textures_[static_cast<std::size_t>(image)];
    if (!decoded.surface) return decoded.error;
    const media::Image& meta = images_.at(image);
    slot.frame_w = decoded.surface->w / std::max(1, meta.frames);
    slot.h = decoded.surface->h;
    slot.top = decoded.top, slot.bottom = decoded.bottom;
    slot.left = decoded.left, slot.right = decoded.right;
    slot.texture = SDL_CreateTextureFromSurface(renderer_, decoded.surface);
    SDL_FreeSurface(decoded.surface);
    decoded.surface = nullptr;
    if (!slot.texture)
        return art_path(media_dir_, scale_, meta.name).string() + ": cannot be made a texture: " +
               SDL_GetError();
    return {};
}

std::string Renderer::texture(int image, Texture*& out) {
    Texture& slot = textures_[static_cast<std::size_t>(image)];
    out = &slot;
    if (slot.texture) return {};
    const media::Image& meta = images_.at(image);
    Decoded decoded = decode(art_path(media_dir_, scale_, meta.name), meta.frames);
    return upload(image, decoded);
}

std::string Renderer::prefetch(const DrawList& list) {
#ifdef __EMSCRIPTEN__
    // The web build (backends/sdl/web) runs without threads, where std::async cannot start one:
    // there draw() decodes each image itself when it is first drawn.
    (void)list;
    return {};
#endif
    std::vector<int> missing;
    for (const DrawCmd& cmd : list) {
        const auto* image = std::get_if<DrawImage>(&cmd);
        if (!image || image->image < 0 || image->image >= static_cast<int>(textures_.size()))
            continue;
        if (textures_[static_cast<std::size_t>(image->image)].texture) continue;
        if (std::find(missing.begin(), missing.end(), image->image) == missing.end())
            missing.push_back(image->image);
    }
    if (missing.size() < 2) return {};  // draw() loads a single one itself
    std::vector<std::future<Decoded>> work;
    for (int image : missing) {
        const media::Image& meta = images_.at(image);
        work.push_back(std::async(std::launch::async, decode,
                                  art_path(media_dir_, scale_, meta.name), meta.frames));
    }
    std::string first_error;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        Decoded decoded = work[i].get();
        std::string error = upload(missing[i], decoded);
        if (first_error.empty()) first_error = error;
    }
    return first_error;
}

// Loads the continuations of `backdrop` (dropping another backdrop's), then draws them in the
// margins above and below the room, each margin first filled with its far edge's colour.
std::string Renderer::draw_continuations(int backdrop, const View& view) {
    const media::Continuation& c = margins_[static_cast<std::size_t>(backdrop)];
    if (margin_art_.image != backdrop) {
        drop_margin_art();
        const std::string& name = images_.at(backdrop).name;
        const std::pair<const char*, double> sides[] = {{"above", c.above}, {"below", c.below}};
        for (const auto& [side, height] : sides) {
            if (height <= 0) continue;
            std::filesystem::path path = media::margin_path(media_dir_, scale_, name, side);
            Decoded decoded = decode(path, 1);
            if (!decoded.surface) return decoded.error;
            bool above = side == sides[0].first;
            (above ? margin_art_.above_far : margin_art_.below_far) =
                above ? decoded.top : decoded.bottom;
            SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, decoded.surface);
            SDL_FreeSurface(decoded.surface);
            if (!t) return path.string() + ": cannot be made a texture: " + SDL_GetError();
            (above ? margin_art_.above : margin_art_.below) = t;
        }
        margin_art_.image = backdrop;
    }
    PixelRect room = rect_pixels(0, 0, room_width, room_height, view.room);
    struct Side {
        SDL_Rect margin;
        SDL_Texture* texture;
        Rgb far;
        double top_units, height_units;  // where the continuation lies, in room units
    };
    const Side sides[] = {
        {{0, 0, view.output_w, room.y}, margin_art_.above, margin_art_.above_far, -c.above, c.above},
        {{0, room.y + room.h, view.output_w, view.output_h - room.y - room.h}, margin_art_.below,
         margin_art_.below_far, room_height, c.below},
    };
    for (const Side& side : sides) {
        if (side.margin.w <= 0 || side.margin.h <= 0 || !side.texture) continue;
        SDL_SetRenderDrawColor(renderer_, side.far.r, side.far.g, side.far.b, 255);
        SDL_RenderFillRect(renderer_, &side.margin);
        PixelRect p = rect_pixels(0, side.top_units, room_width, side.top_units + side.height_units,
                                  view.room);
        SDL_Rect dst{p.x, p.y, p.w, p.h};
        SDL_RenderSetClipRect(renderer_, &side.margin);
        SDL_RenderCopy(renderer_, side.texture, nullptr, &dst);
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    return {};
}

std::string Renderer::draw_margins(const DrawList& list, const View& view, Rgb background) {
    Rgb top = background, bottom = background, left = background, right = background;
    bool lowest_found = false;
    int backdrop = -1;  // the topmost whole-room image with continuations
    for (const DrawCmd& cmd : list) {
        const auto* image = std::get_if<DrawImage>(&cmd);
        if (!image || image->image < 0 || image->image >= static_cast<int>(textures_.size()))
            continue;
        const media::Image& meta = images_.at(image->image);
        media::Box box = images_.area(image->image, image->x, image->y);
        if (box.left > 0 || box.top > 0 || box.right < room_width || box.bottom < room_height)
            continue;
        if (static_cast<std::size_t>(image->image) < margins_.size() &&
            margins_[static_cast<std::size_t>(image->image)].any() && image->x == 0 && image->y == 0)
            backdrop = image->image;
        if (lowest_found) continue;
        Texture* t = nullptr;
        if (image->frame != 0 || meta.frames < 1 || !texture(image->image, t).empty()) continue;
        top = t->top, bottom = t->bottom, left = t->left, right = t->right;
        lowest_found = true;  // the lowest covering image; whatever lies over it is the art itself
    }
    PixelRect room = rect_pixels(0, 0, room_width, room_height, view.room);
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
    // A frame without a backdrop to continue keeps the flat colours.
    if (backdrop >= 0 && (room.y > 0 || room.y + room.h < view.output_h))
        return draw_continuations(backdrop, view);
    return {};
}

std::string Renderer::draw(const DrawList& list, const View& view, Rgb background) {
    int wanted = art_scale(view.room.scale);
    if (wanted != scale_) {
        drop_textures();
        scale_ = wanted;
    }
    text_.set_scale(scale_);
    release_unused(list);
    // A new screen's images decode side by side before the first of them is drawn.
    if (std::string error = prefetch(list); !error.empty()) return error;
    SDL_SetRenderDrawColor(renderer_, background.r, background.g, background.b, 255);
    SDL_RenderClear(renderer_);
    if (std::string error = draw_margins(list, view, background); !error.empty()) return error;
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
            // The room's thin rectangles (the song bar, half a unit) are drawn thick enough
            // to be seen and followed by a child's eye.
            if (!display) p = at_least(p, thin_rect_dp * px_per_dp(view));
            SDL_Rect r{p.x, p.y, p.w, p.h};
            SDL_SetRenderDrawColor(renderer_, rect->color.r, rect->color.g, rect->color.b, 255);
            SDL_RenderFillRect(renderer_, &r);
        } else if (const auto* text = std::get_if<DrawText>(&cmd)) {
            bool display = text->space == Space::display;
            SDL_RenderSetClipRect(renderer_, display ? nullptr : &clip);
            if (std::string error = text_.draw(*text, display ? view.display : view.room);
                !error.empty())
                return error;
        } else if (const auto* image = std::get_if<DrawImage>(&cmd)) {
            if (image->image < 0 || image->image >= static_cast<int>(textures_.size())) continue;
            const media::Image& meta = images_.at(image->image);
            if (image->frame < 0 || image->frame >= meta.frames) continue;
            Texture* t = nullptr;
            if (std::string error = texture(image->image, t); !error.empty()) return error;
            SDL_RenderSetClipRect(renderer_, &clip);
            SDL_Rect src{image->frame * t->frame_w, 0, t->frame_w, t->h};
            PixelRect p = image_pixels(meta, image->x, image->y, view.room);
            SDL_Rect dst{p.x, p.y, p.w, p.h};
            SDL_RenderCopy(renderer_, t->texture, &src, &dst);
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    return {};
}

}  // namespace brisamo::sdl
