#include "backends/sdl/renderer.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

#include "backends/sdl/media_check.hpp"
#include "backends/sdl/memory.hpp"
#include "backends/sdl/present.hpp"
#include "backends/sdl/text.hpp"
#include "backends/sdl/texture.hpp"

namespace brisamo::sdl {

namespace {

// Rows of a continuation loaded beyond those the margin shows, so that the linear filter finds
// the same neighbours at the margin's edge as in the whole picture.
constexpr int margin_rows_beyond = 2;

SDL_Rect sdl_rect(const PixelRect& p) { return {p.x, p.y, p.w, p.h}; }

bool above(std::string_view side) { return side == "above"; }

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, const media::ImageSet& images,
                   const media::Margins& margins, std::filesystem::path media_dir, TextPainter& text,
                   const media::Checksums* sums)
    : renderer_(renderer), images_(images), margins_(margins), media_dir_(std::move(media_dir)),
      text_(text), sums_(sums), textures_(images.all().size()) {}

Renderer::~Renderer() { drop_textures(); }

void Renderer::drop_textures() {
    for (Texture& t : textures_) {
        if (t.texture) SDL_DestroyTexture(t.texture);
        t = {};
    }
    drop_margin_art();
}

void Renderer::drop_margin_art() {
    for (SideArt* art : {&margin_art_.above, &margin_art_.below})
        if (art->texture) SDL_DestroyTexture(art->texture);
    margin_art_ = {};
}

// Marks the textures `list` draws as used in this drawn frame, then releases the ones the
// current screen does not need: on a new screen (an image of the list is not loaded yet) every
// texture the list does not draw, before the new images are decoded, so that two screens' art
// is never held at once; otherwise those idle for `idle_draws` drawn frames. True when it
// released any.
bool Renderer::release_unused(const DrawList& list) {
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
    bool released = false;
    for (Texture& t : textures_) {
        if (!t.texture || t.last_drawn == draws_) continue;
        if (new_screen || draws_ - t.last_drawn > idle_draws) {
            SDL_DestroyTexture(t.texture);
            t = {};
            released = true;
        }
    }
    return released;
}

Decoded Renderer::decode(const Load& load) const {
    std::string error;
    switch (load.what) {
        case Load::What::image: {
            const media::Image& meta = images_.at(load.index);
            auto bytes = read_art(images_, load.index, media_dir_, scale_, sums_, error);
            return decode_png(std::move(bytes), std::move(error),
                              art_path(media_dir_, scale_, meta.name), meta.frames);
        }
        case Load::What::margin: {
            auto bytes = read_margin_art(margins_, images_, load.index, load.side, media_dir_,
                                         scale_, sums_, error);
            return decode_png(std::move(bytes), std::move(error),
                              media::margin_path(media_dir_, scale_, images_.at(load.index).name,
                                                 load.side),
                              1);
        }
        case Load::What::atlas: return text_.decode_atlas(load.index);
    }
    return {};
}

std::string Renderer::upload(int image, Decoded& decoded) {
    Texture& slot = textures_[static_cast<std::size_t>(image)];
    if (!decoded.surface) return decoded.error;
    const media::Image& meta = images_.at(image);
    slot.frame_w = decoded.surface->w / std::max(1, meta.frames);
    slot.h = decoded.surface->h;
    slot.top = decoded.top, slot.bottom = decoded.bottom;
    slot.left = decoded.left, slot.right = decoded.right;
    std::string error;
    slot.texture = make_texture(renderer_, decoded, 0, decoded.surface->h,
                                art_path(media_dir_, scale_, meta.name), error);
    decoded = {};  // the pixels go as soon as the texture has them
    return error;
}

bool Renderer::SideArt::covers(const Side& side) const {
    if (!texture || height <= 0) return false;
    const int from = std::max(0, static_cast<int>(std::floor(side.from * height)) - margin_rows_beyond);
    const int to = std::min(height, static_cast<int>(std::ceil(side.to * height)) + margin_rows_beyond);
    return first <= from && first + rows >= to;
}

std::string Renderer::upload_side(const Side& side, Decoded& decoded) {
    if (!decoded.surface) return decoded.error;
    SideArt& art = side_art(side.name);
    if (art.texture) SDL_DestroyTexture(art.texture);
    art = {};
    const int height = decoded.surface->h;
    const int from = std::max(0, static_cast<int>(std::floor(side.from * height)) - margin_rows_beyond);
    const int to = std::min(height, static_cast<int>(std::ceil(side.to * height)) + margin_rows_beyond);
    std::string error;
    art.texture = make_texture(renderer_, decoded, from, to - from,
                               media::margin_path(media_dir_, scale_, images_.at(margin_art_.image).name,
                                                  side.name),
                               error);
    if (!art.texture) return error;
    art.first = from, art.rows = to - from, art.height = height;
    art.far = above(side.name) ? decoded.top : decoded.bottom;
    decoded = {};
    return {};
}

std::string Renderer::take(const Load& load, Decoded& decoded, const MarginPlan& margins) {
    switch (load.what) {
        case Load::What::image: return upload(load.index, decoded);
        case Load::What::margin:
            for (const Side& side : margins.sides)
                if (std::string_view(side.name) == load.side) return upload_side(side, decoded);
            return {};
        case Load::What::atlas: return text_.take_atlas(load.index, decoded);
    }
    return {};
}

std::string Renderer::texture(int image, Texture*& out) {
    Texture& slot = textures_[static_cast<std::size_t>(image)];
    out = &slot;
    if (slot.texture) return {};
    Decoded decoded = decode({Load::What::image, image});
    return upload(image, decoded);
}

// Decodes what a new frame needs side by side, its images, its margins' continuations and the
// font atlases of its text, and makes each a texture as soon as its pixels are there.
std::string Renderer::prefetch(const DrawList& list, const View& view, const MarginPlan& margins) {
    std::vector<Load> loads;
    for (const DrawCmd& cmd : list) {
        const auto* image = std::get_if<DrawImage>(&cmd);
        if (!image || image->image < 0 || image->image >= static_cast<int>(textures_.size()) ||
            textures_[static_cast<std::size_t>(image->image)].texture)
            continue;
        if (std::none_of(loads.begin(), loads.end(), [&](const Load& l) { return l.index == image->image; }))
            loads.push_back({Load::What::image, image->image});
    }
    for (const Side& side : margins.sides)
        if (!side_art(side.name).covers(side)) loads.push_back({Load::What::margin, margins.backdrop, side.name});
    for (int atlas : text_.atlases_to_load(list, view)) loads.push_back({Load::What::atlas, atlas});
#ifdef __EMSCRIPTEN__
    // The web build (backends/sdl/web) runs without threads: there draw() loads each one itself
    // where it is first drawn.
    return {};
#endif
    if (loads.size() < 2) return {};  // draw() loads a single one itself
    // A few workers take the loads in the frame's order, the first (a backdrop, the largest)
    // first; each load's pixels wait in `decoded` until this thread takes them.
    std::mutex lock;
    std::condition_variable done;
    std::size_t next = 0;
    std::vector<std::size_t> ready;
    std::vector<Decoded> decoded(loads.size());
    std::vector<std::thread> workers;
    const auto count = std::min<std::size_t>(loads.size(), static_cast<std::size_t>(worker_threads()));
    for (std::size_t w = 0; w < count; ++w)
        workers.emplace_back([&] {
            for (;;) {
                std::size_t i = 0;
                {
                    std::lock_guard<std::mutex> hold(lock);
                    if (next == loads.size()) return;
                    i = next++;
                }
                Decoded pixels = decode(loads[i]);
                std::lock_guard<std::mutex> hold(lock);
                decoded[i] = std::move(pixels);
                ready.push_back(i);
                done.notify_one();
            }
        });
    std::vector<std::string> errors(loads.size());
    for (std::size_t taken = 0; taken < loads.size(); ++taken) {
        std::size_t i = 0;
        {
            std::unique_lock<std::mutex> hold(lock);
            done.wait(hold, [&] { return !ready.empty(); });
            i = ready.front();
            ready.erase(ready.begin());
        }
        errors[i] = take(loads[i], decoded[i], margins);
    }
    for (std::thread& t : workers) t.join();
    return_free_memory();  // what the decoders used, and the old screen's art
    for (const std::string& error : errors)
        if (!error.empty()) return error;  // the first in the frame's order
    return {};
}

Renderer::MarginPlan Renderer::plan_margins(const DrawList& list, const View& view) const {
    MarginPlan plan;
    for (const DrawCmd& cmd : list) {
        const auto* image = std::get_if<DrawImage>(&cmd);
        if (!image || image->image < 0 || image->image >= static_cast<int>(textures_.size()))
            continue;
        media::Box box = images_.area(image->image, image->x, image->y);
        if (box.left > 0 || box.top > 0 || box.right < room_width || box.bottom < room_height)
            continue;
        if (static_cast<std::size_t>(image->image) < margins_.size() &&
            margins_[static_cast<std::size_t>(image->image)].any() && image->x == 0 && image->y == 0)
            plan.backdrop = image->image;  // the topmost such backdrop
    }
    if (plan.backdrop < 0) return plan;
    const media::Continuation& c = margins_[static_cast<std::size_t>(plan.backdrop)];
    const PixelRect room = rect_pixels(0, 0, room_width, room_height, view.room);
    const Side sides[] = {
        {"above", {0, 0, view.output_w, room.y}, rect_pixels(0, -c.above, room_width, 0, view.room)},
        {"below", {0, room.y + room.h, view.output_w, view.output_h - room.y - room.h},
         rect_pixels(0, room_height, room_width, room_height + c.below, view.room)},
    };
    for (Side side : sides) {
        if ((above(side.name) ? c.above : c.below) <= 0 || side.margin.w <= 0 || side.margin.h <= 0)
            continue;
        // The rows of the continuation that fall in the margin.
        const int top = std::max(side.place.y, side.margin.y);
        const int bottom = std::min(side.place.y + side.place.h, side.margin.y + side.margin.h);
        side.from = std::clamp(static_cast<double>(top - side.place.y) / side.place.h, 0.0, 1.0);
        side.to = std::clamp(static_cast<double>(bottom - side.place.y) / side.place.h, side.from, 1.0);
        plan.sides.push_back(side);
    }
    if (plan.sides.empty()) plan.backdrop = -1;
    return plan;
}

std::string Renderer::draw_margins(const DrawList& list, const MarginPlan& plan, const View& view,
                                   Rgb background) {
    Rgb top = background, bottom = background, left = background, right = background;
    for (const DrawCmd& cmd : list) {
        const auto* image = std::get_if<DrawImage>(&cmd);
        if (!image || image->image < 0 || image->image >= static_cast<int>(textures_.size()))
            continue;
        const media::Image& meta = images_.at(image->image);
        media::Box box = images_.area(image->image, image->x, image->y);
        if (box.left > 0 || box.top > 0 || box.right < room_width || box.bottom < room_height)
            continue;
        Texture* t = nullptr;
        if (image->frame != 0 || meta.frames < 1 || !texture(image->image, t).empty()) continue;
        top = t->top, bottom = t->bottom, left = t->left, right = t->right;
        break;  // the lowest covering image; whatever lies over it is the art itself
    }
    PixelRect room = rect_pixels(0, 0, room_width, room_height, view.room);
    const std::pair<SDL_Rect, Rgb> flat[] = {
        {{0, 0, view.output_w, room.y}, top},
        {{0, room.y + room.h, view.output_w, view.output_h - room.y - room.h}, bottom},
        {{0, room.y, room.x, room.h}, left},
        {{room.x + room.w, room.y, view.output_w - room.x - room.w, room.h}, right},
    };
    for (const auto& [rect, color] : flat) {
        if (rect.w <= 0 || rect.h <= 0) continue;
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, 255);
        SDL_RenderFillRect(renderer_, &rect);
    }
    // The backdrop's continuations, each margin first filled with its far edge's colour. A
    // frame without a backdrop to continue keeps the flat colours.
    for (const Side& side : plan.sides) {
        SideArt& art = side_art(side.name);
        if (!art.covers(side)) {
            Decoded decoded = decode({Load::What::margin, plan.backdrop, side.name});
            if (std::string error = upload_side(side, decoded); !error.empty()) return error;
        }
        const SDL_Rect margin = sdl_rect(side.margin);
        SDL_SetRenderDrawColor(renderer_, art.far.r, art.far.g, art.far.b, 255);
        SDL_RenderFillRect(renderer_, &margin);
        SDL_RenderSetClipRect(renderer_, &margin);
        if (art.first == 0 && art.rows == art.height) {
            const SDL_Rect dst = sdl_rect(side.place);
            SDL_RenderCopy(renderer_, art.texture, nullptr, &dst);
        } else {
            // The loaded rows where they lie in the whole continuation.
            const double row = static_cast<double>(side.place.h) / art.height;
            const SDL_FRect dst{static_cast<float>(side.place.x),
                                static_cast<float>(side.place.y + art.first * row),
                                static_cast<float>(side.place.w), static_cast<float>(art.rows * row)};
            SDL_RenderCopyF(renderer_, art.texture, nullptr, &dst);
        }
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    return {};
}

std::string Renderer::draw(const DrawList& list, const View& view, Rgb background) {
    int wanted = art_scale(view.room.scale);
    if (wanted != scale_) {
        drop_textures();
        scale_ = wanted;
    }
    text_.set_scale(scale_);
    bool released = release_unused(list);
    const MarginPlan margins = plan_margins(list, view);
    // Only the current backdrop's continuations are kept, and none where no margin shows them.
    if (margin_art_.image != margins.backdrop) {
        released = released || margin_art_.image >= 0;
        drop_margin_art();
        margin_art_.image = margins.backdrop;
    }
    SDL_SetRenderDrawColor(renderer_, background.r, background.g, background.b, 255);
    SDL_RenderClear(renderer_);
    if (released) {
        // A render device may keep a released texture's memory until a drawing that uses no
        // texture has run (a software renderer does): one pixel of the cleared frame drawn
        // again and flushed, so the old screen's art is gone before the new one is decoded.
        const SDL_Rect pixel{0, 0, 1, 1};
        SDL_RenderFillRect(renderer_, &pixel);
        SDL_RenderFlush(renderer_);
    }
    // A new screen's images decode side by side before the first of them is drawn.
    if (std::string error = prefetch(list, view, margins); !error.empty()) return error;
    if (std::string error = draw_margins(list, margins, view, background); !error.empty()) return error;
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
