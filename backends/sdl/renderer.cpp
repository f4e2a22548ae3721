#include "backends/sdl/renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

#include "backends/sdl/art_decode.hpp"
#include "backends/sdl/media_check.hpp"
#include "backends/sdl/present.hpp"
#include "backends/sdl/text.hpp"

namespace brisamo::sdl {

namespace {

// A texture's pixels are lost with the render device (and a target's, on some drivers, with the
// targets alone): the layer is read anew then.
int watch_targets(void* user, SDL_Event* event) {
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET)
        *static_cast<bool*>(user) = true;
    return 0;
}

// Decoded images and software textures are blocks of megabytes that a screen change frees.
// glibc raises its mmap threshold past the size of every such block freed, after which new ones
// come from the heap, whose freed pages it keeps: the memory of every screen seen would stay
// resident. A fixed threshold keeps them mapped, so a released texture's memory goes back to the
// system. Set before the first such block: the renderer's, or the first room's decoded ahead.
void keep_blocks_mapped() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace

FirstArt::FirstArt() = default;
FirstArt::FirstArt(FirstArt&&) noexcept = default;
FirstArt& FirstArt::operator=(FirstArt&&) noexcept = default;
FirstArt::~FirstArt() = default;

FirstArt Renderer::decode_first_art(const media::ImageSet& images, const media::Margins& margins,
                                    const std::filesystem::path& media_dir,
                                    const media::Listing& listing, int scale,
                                    const std::vector<int>& wanted, bool continuations) {
    FirstArt out;
    keep_blocks_mapped();
#ifdef __EMSCRIPTEN__
    (void)images, (void)margins, (void)media_dir, (void)listing, (void)scale, (void)wanted,
        (void)continuations;
    return out;  // nothing beside the window there: each image decodes when first drawn
#endif
    // One after the other on the calling thread: it has the time the window and the renderer
    // take, and no thread more holds address space while the GL driver is being loaded.
    out.images.reserve(wanted.size());
    for (int image : wanted) {
        if (image < 0 || static_cast<std::size_t>(image) >= images.all().size()) continue;
        const media::Image& meta = images.at(image);
        out.images.emplace_back(
            image, decode_art(art_path(media_dir, scale, meta.name), meta.frames, &listing));
        if (!continuations || out.backdrop >= 0 ||
            static_cast<std::size_t>(image) >= margins.size() ||
            !margins[static_cast<std::size_t>(image)].any())
            continue;
        // The continuations of the first image that has them: the room's backdrop.
        out.backdrop = image;
        const media::Continuation& c = margins[static_cast<std::size_t>(image)];
        auto side = [&](const char* name, int rows) {
            return std::make_unique<Decoded>(
                rows > 0
                    ? decode_art(media::margin_path(media_dir, scale, meta.name, name), 1, &listing)
                    : Decoded{});
        };
        out.above = side("above", c.above);
        out.below = side("below", c.below);
    }
    out.scale = scale;
    return out;
}

Renderer::Renderer(SDL_Renderer* renderer, const media::ImageSet& images,
                   const media::Margins& margins, std::filesystem::path media_dir,
                   TextPainter& text, const media::Listing& listing)
    : renderer_(renderer),
      images_(images),
      margins_(margins),
      media_dir_(std::move(media_dir)),
      text_(text),
      listing_(listing),
      textures_(images.all().size()),
      software_(software_renderer(renderer)) {
    keep_blocks_mapped();
    SDL_AddEventWatch(watch_targets, &targets_lost_);
}

Renderer::~Renderer() {
    SDL_DelEventWatch(watch_targets, &targets_lost_);
    drop_textures();
}

void Renderer::take_first_art(FirstArt art) {
    first_art_ = std::make_unique<FirstArt>(std::move(art));
}

// `image` as decoded ahead for the first frame at the current art scale, to be taken (moved
// from); null when it was not, or was taken.
Decoded* Renderer::first_art_image(int image) {
    if (!first_art_ || first_art_->scale != scale_) return nullptr;
    for (auto& [index, decoded] : first_art_->images)
        if (index == image && (decoded.surface || !decoded.error.empty())) return &decoded;
    return nullptr;
}

void Renderer::drop_textures() {
    for (Texture& t : textures_) {
        if (t.texture) SDL_DestroyTexture(t.texture);
        t = {};
    }
    drop_margin_art();
    margins_held_ = false;
    drop_layer();
}

std::size_t Renderer::loaded_art() const {
    return static_cast<std::size_t>(std::count_if(textures_.begin(), textures_.end(),
                                                  [](const Texture& t) { return t.texture; })) +
           (margin_art_.above.texture != nullptr) + (margin_art_.below.texture != nullptr);
}

void Renderer::drop_layer() {
    if (layer_.texture) SDL_DestroyTexture(layer_.texture);
    layer_ = {};
}

void Renderer::drop_margin_art() {
    for (SDL_Texture* t : {margin_art_.above.texture, margin_art_.below.texture})
        if (t) SDL_DestroyTexture(t);
    margin_art_ = {};
}

namespace {

// Where the room lies on the output, in pixels.
PixelRect room_pixels(const View& view) {
    return rect_pixels(0, 0, room_width, room_height, view.room);
}

bool draws_image(const DrawList& list, int image) {
    return std::any_of(list.begin(), list.end(), [image](const DrawCmd& cmd) {
        const auto* drawn = std::get_if<DrawImage>(&cmd);
        return drawn && drawn->image == image;
    });
}

}  // namespace

// Marks the textures `list` draws as used in this drawn frame, then releases the ones the
// current screen does not need: on a new screen (an image of the list is not loaded yet) every
// texture the list does not draw, before the new images are decoded, so that two screens' art
// is never held at once; otherwise those idle for `idle_draws` drawn frames.
void Renderer::release_unused(const DrawList& list) {
    ++draws_;
    bool new_screen = false, released = false;
    for (const DrawCmd& cmd : list) {
        const auto* image = std::get_if<DrawImage>(&cmd);
        if (!image || image->image < 0 || image->image >= static_cast<int>(textures_.size()))
            continue;
        Texture& t = textures_[static_cast<std::size_t>(image->image)];
        t.last_drawn = draws_;
        if (!t.texture && !t.held) new_screen = true;
    }
    if (new_screen) {
        reloads_ = 0;
        margins_held_ = false;
        for (Texture& t : textures_) t.held = false;
    }
    for (Texture& t : textures_) {
        if (!t.texture || t.last_drawn == draws_) continue;
        if (new_screen || draws_ - t.last_drawn > idle_draws) {
            SDL_DestroyTexture(t.texture);
            t = {};
            released = released || new_screen;
        }
    }
    // The old screen's continuations go too, unless the new one continues the same backdrop,
    // and the old screen's layer.
    if (new_screen && margin_art_.image >= 0 && !draws_image(list, margin_art_.image)) {
        drop_margin_art();
        released = true;
    }
    if (new_screen && layer_.texture) {
        drop_layer();
        released = true;
    }
    if (released) free_released();
}

// A GL driver frees a destroyed texture's memory only once no frame it has been handed still
// draws it, and the software driver of the desktop's tests lets go of the last frame presented
// only when the next frame begins. Until then the old screen's textures stay resident while the
// new screen's images decode and become textures: two screens' art at once, the highest the
// app's memory goes. So on a screen change the next frame is begun here, with the clear draw()
// makes next anyway (nothing is presented in between), and handed to the driver before the
// decoding. A flush without the clear does not free them, nor does waiting for the driver.
// The heap's part: what the screen before freed amid the heap (the driver's shader compiles,
// the last screen's own work) glibc keeps resident, and the new art would come on top of it;
// it goes back to the system here too.
void Renderer::free_released() {
    SDL_RenderClear(renderer_);
    SDL_RenderFlush(renderer_);
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// free_released() where the output's pixels are still to be read: the frame begun and handed
// to the driver is a one-pixel target's, which lets go of the released textures as well.
void Renderer::free_released_aside() {
    SDL_Texture* aside =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1, 1);
    if (!aside) return;
    if (SDL_SetRenderTarget(renderer_, aside) == 0) {
        free_released();
        SDL_SetRenderTarget(renderer_, nullptr);
    }
    SDL_DestroyTexture(aside);
}

std::string Renderer::upload(int image, const Decoded& decoded) {
    Texture& slot = textures_[static_cast<std::size_t>(image)];
    if (!decoded.surface) return decoded.error;
    const media::Image& meta = images_.at(image);
    std::string error;
    slot.texture = make_texture(renderer_, decoded, 0, decoded.height(), error);
    if (!slot.texture)
        return art_path(media_dir_, scale_, meta.name).string() +
               ": cannot be made a texture: " + error;
    slot.frame_w = decoded.width() / std::max(1, meta.frames);
    slot.h = decoded.height();
    slot.top = decoded.top, slot.bottom = decoded.bottom;
    slot.left = decoded.left, slot.right = decoded.right;
    slot.veil = decoded.veil;
    slot.opaque = decoded.opaque;
    slot.nearest = false;
    slot.held = false;
    return {};
}

std::string Renderer::texture(int image, Texture*& out) {
    Texture& slot = textures_[static_cast<std::size_t>(image)];
    out = &slot;
    if (slot.texture) return {};
    if (Decoded* ahead = first_art_image(image)) {
        Decoded taken = std::move(*ahead);
        return upload(image, taken);
    }
    const media::Image& meta = images_.at(image);
    return upload(image,
                  decode_art(art_path(media_dir_, scale_, meta.name), meta.frames, &listing_));
}

// Whether `image` covers the whole room.
bool Renderer::covers_room(const DrawImage& image) const {
    media::Box box = images_.area(image.image, image.x, image.y);
    return box.left <= 0 && box.top <= 0 && box.right >= room_width && box.bottom >= room_height;
}

// The topmost image of `list` that covers the whole room from its corner and has
// continuations, when `view` leaves margins above or below the room to show them; -1: none.
int Renderer::continued_backdrop(const DrawList& list, const View& view) const {
    PixelRect room = room_pixels(view);
    if (room.y <= 0 && room.y + room.h >= view.output_h) return -1;
    int backdrop = -1;
    for (const DrawCmd& cmd : list) {
        const auto* image = std::get_if<DrawImage>(&cmd);
        if (!image || image->image < 0 || image->image >= static_cast<int>(textures_.size()) ||
            static_cast<std::size_t>(image->image) >= margins_.size())
            continue;
        if (margins_[static_cast<std::size_t>(image->image)].any() && image->x == 0 &&
            image->y == 0 && covers_room(*image))
            backdrop = image->image;
    }
    return backdrop;
}

// The continuation of `backdrop` on one side ("above" or "below"), decoded; no surface and no
// error when it has none on that side.
Decoded Renderer::decode_continuation(int backdrop, const char* side) const {
    const media::Continuation& c = margins_[static_cast<std::size_t>(backdrop)];
    if ((std::string_view(side) == "above" ? c.above : c.below) <= 0) return {};
    return decode_art(media::margin_path(media_dir_, scale_, images_.at(backdrop).name, side), 1,
                      &listing_);
}

namespace {

// Where the continuations of a backdrop lie on `view` ([0] above the room, [1] below it), and
// the margins they show in.
struct Placement {
    SDL_Rect margin;
    PixelRect art;
};
std::array<Placement, 2> place_continuations(const media::Continuation& c, const View& view) {
    PixelRect room = room_pixels(view);
    return {{
        {{0, 0, view.output_w, room.y}, rect_pixels(0, -c.above, room_width, 0, view.room)},
        {{0, room.y + room.h, view.output_w, view.output_h - room.y - room.h},
         rect_pixels(0, room_height, room_width, room_height + c.below, view.room)},
    }};
}

}  // namespace

// Whether the margin art loaded is `backdrop`'s, for `view`'s margins.
bool Renderer::margin_art_fits(int backdrop, const View& view) const {
    return margin_art_.image == backdrop && margin_art_.room == room_pixels(view) &&
           margin_art_.output_w == view.output_w && margin_art_.output_h == view.output_h;
}

// Makes the decoded continuations of `backdrop` its margin art, in place of another's: of each
// only the rows that show in its margin on `view`.
std::string Renderer::load_continuations(int backdrop, const Decoded& above, const Decoded& below,
                                         const View& view) {
    drop_margin_art();
    const auto placed = place_continuations(margins_[static_cast<std::size_t>(backdrop)], view);
    const Decoded* decoded[] = {&above, &below};
    MarginSide* sides[] = {&margin_art_.above, &margin_art_.below};
    for (std::size_t i = 0; i < 2; ++i) {
        const Decoded& d = *decoded[i];
        if (!d.surface) {
            if (!d.error.empty()) return d.error;
            continue;  // no continuation on this side
        }
        const Placement& p = placed[i];
        RowSpan rows =
            rows_within(p.art.y, p.art.h, d.height(), p.margin.y, p.margin.y + p.margin.h);
        MarginSide& side = *sides[i];
        side.far = i == 0 ? d.top : d.bottom;
        side.rows = rows;
        side.all_rows = d.height();
        side.w = d.width();
        side.opaque = d.opaque;
        if (rows.count <= 0 || p.margin.w <= 0) continue;  // nothing of it shows
        std::string error;
        side.texture = make_texture(renderer_, d, rows.first, rows.count, error);
        if (!side.texture)
            return media::margin_path(media_dir_, scale_, images_.at(backdrop).name,
                                      i == 0 ? "above" : "below")
                       .string() +
                   ": cannot be made a texture: " + error;
    }
    margin_art_.image = backdrop;
    margin_art_.room = room_pixels(view);
    margin_art_.output_w = view.output_w, margin_art_.output_h = view.output_h;
    return {};
}

// A new screen's images, and the continuations of `backdrop` its margins show, decode side by
// side on worker threads: those the frame draws from command `from` on (past the layer's).
std::string Renderer::prefetch(const DrawList& list, std::size_t from, const View& view,
                               int backdrop) {
#ifdef __EMSCRIPTEN__
    // The web build (backends/sdl/web) runs without threads, where no worker can be started:
    // there draw() decodes each image itself when it is first drawn.
    (void)list, (void)from, (void)view, (void)backdrop;
    return {};
#endif
    if (from > 0) backdrop = -1;  // the layer holds the margins
    std::vector<int> missing;
    for (std::size_t i = from; i < list.size(); ++i) {
        const auto* image = std::get_if<DrawImage>(&list[i]);
        if (!image || image->image < 0 || image->image >= static_cast<int>(textures_.size()))
            continue;
        if (textures_[static_cast<std::size_t>(image->image)].texture) continue;
        if (std::find(missing.begin(), missing.end(), image->image) == missing.end())
            missing.push_back(image->image);
    }
    if (backdrop >= 0 && margin_art_fits(backdrop, view)) backdrop = -1;  // loaded already
    if (missing.size() + (backdrop >= 0 ? 2 : 0) < 2) return {};          // draw() loads one itself
    std::vector<std::function<Decoded()>> jobs;
    for (int image : missing) {
        const media::Image& meta = images_.at(image);
        if (Decoded* ahead = first_art_image(image))
            jobs.push_back([ahead] { return std::move(*ahead); });
        else
            jobs.push_back([this, path = art_path(media_dir_, scale_, meta.name),
                            frames = meta.frames] { return decode_art(path, frames, &listing_); });
    }
    if (backdrop >= 0 && first_art_ && first_art_->scale == scale_ &&
        first_art_->backdrop == backdrop && first_art_->above && first_art_->below) {
        jobs.push_back([this] { return std::move(*first_art_->above); });
        jobs.push_back([this] { return std::move(*first_art_->below); });
    } else if (backdrop >= 0) {
        jobs.push_back([this, backdrop] { return decode_continuation(backdrop, "above"); });
        jobs.push_back([this, backdrop] { return decode_continuation(backdrop, "below"); });
    }
    // Each image becomes a texture as soon as it and those before it are decoded, and its
    // decoded pixels go; a few decode ahead, not the whole screen at once.
    std::string first_error;
    Decoded above, below;
    decode_in_order(jobs, decode_workers, [&](std::size_t i, Decoded&& decoded) {
        if (i < missing.size()) {
            std::string error = upload(missing[i], decoded);
            if (first_error.empty()) first_error = error;
        } else {
            (i == missing.size() ? above : below) = std::move(decoded);
        }
    });
    if (backdrop >= 0) {
        std::string error = load_continuations(backdrop, above, below, view);
        if (first_error.empty()) first_error = error;
    }
    return first_error;
}

// Draws the continuations of `backdrop` (loaded) in the margins above and below the room, each
// margin first filled with its far edge's colour unless the rows drawn cover it all.
std::string Renderer::draw_continuations(int backdrop, const View& view) {
    const auto placed = place_continuations(margins_[static_cast<std::size_t>(backdrop)], view);
    MarginSide* sides[] = {&margin_art_.above, &margin_art_.below};
    for (std::size_t i = 0; i < 2; ++i) {
        const SDL_Rect& margin = placed[i].margin;
        MarginSide& side = *sides[i];
        if (margin.w <= 0 || margin.h <= 0 || !side.texture) continue;
        // The rows kept, where they lie within the whole continuation's place.
        const PixelRect& art = placed[i].art;
        const double px_per_row = static_cast<double>(art.h) / side.all_rows;
        SDL_FRect dst{static_cast<float>(art.x),
                      static_cast<float>(art.y + side.rows.first * px_per_row),
                      static_cast<float>(art.w), static_cast<float>(side.rows.count * px_per_row)};
        const bool covered = side.opaque && dst.x <= margin.x && dst.y <= margin.y &&
                             dst.x + dst.w >= margin.x + margin.w &&
                             dst.y + dst.h >= margin.y + margin.h;
        if (!covered) {
            SDL_SetRenderDrawColor(renderer_, side.far.r, side.far.g, side.far.b, 255);
            SDL_RenderFillRect(renderer_, &margin);
        }
        // A row per pixel, at whole pixels (art.x and art.y are): each lands on one pixel.
        set_sampling(side.texture, side.nearest, art.h == side.all_rows && art.w == side.w);
        SDL_RenderSetClipRect(renderer_, &margin);
        SDL_RenderCopyF(renderer_, side.texture, nullptr, &dst);
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    return {};
}

// The four margins around the room (above, below, left, right), each filled with its colour at
// `alpha` (255: opaque; else blended over what they show).
void Renderer::fill_margins(const View& view, const std::array<Rgb, 4>& colors, std::uint8_t alpha,
                            const std::array<bool, 4>& skip) {
    PixelRect room = room_pixels(view);
    const SDL_Rect margins[] = {
        {0, 0, view.output_w, room.y},
        {0, room.y + room.h, view.output_w, view.output_h - room.y - room.h},
        {0, room.y, room.x, room.h},
        {room.x + room.w, room.y, view.output_w - room.x - room.w, room.h},
    };
    SDL_SetRenderDrawBlendMode(renderer_, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    for (std::size_t i = 0; i < 4; ++i) {
        const SDL_Rect& rect = margins[i];
        if (rect.w <= 0 || rect.h <= 0 || skip[i]) continue;
        SDL_SetRenderDrawColor(renderer_, colors[i].r, colors[i].g, colors[i].b, alpha);
        SDL_RenderFillRect(renderer_, &rect);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
}

// Where in `list` the image lies whose edges colour the flat margins: the lowest that covers
// the whole room with its first frame (whatever lies over it is the art itself); -1: none.
int Renderer::lowest_cover(const DrawList& list) const {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto* image = std::get_if<DrawImage>(&list[i]);
        if (!image || image->image < 0 || image->image >= static_cast<int>(textures_.size()) ||
            !covers_room(*image))
            continue;
        if (image->frame == 0 && images_.at(image->image).frames >= 1) return static_cast<int>(i);
    }
    return -1;
}

std::string Renderer::draw_margins(const DrawList& list, const View& view, Rgb background,
                                   int backdrop) {
    Rgb top = background, bottom = background, left = background, right = background;
    if (const int cover = lowest_cover(list); cover >= 0) {
        Texture* t = nullptr;
        const int image = std::get<DrawImage>(list[static_cast<std::size_t>(cover)]).image;
        if (std::string error = texture(image, t); !error.empty()) return error;
        top = t->top, bottom = t->bottom, left = t->left, right = t->right;
    }
    // A frame without a backdrop to continue keeps the flat colours. A continuation fills its
    // margin itself (unless the prefetch of a new screen did, it is loaded here, in place of
    // another backdrop's).
    if (backdrop >= 0 && !margin_art_fits(backdrop, view))
        if (std::string error = load_continuations(backdrop, decode_continuation(backdrop, "above"),
                                                   decode_continuation(backdrop, "below"), view);
            !error.empty())
            return error;
    const bool continued = backdrop >= 0;
    fill_margins(view, {top, bottom, left, right}, 255,
                 {continued && margin_art_.above.texture, continued && margin_art_.below.texture,
                  false, false});
    if (backdrop >= 0) return draw_continuations(backdrop, view);
    return {};
}

namespace {

// Whether `cmd` is drawn in the room's space, and so within the room.
bool in_room(const DrawCmd& cmd) {
    return std::visit(
        [](const auto& c) {
            if constexpr (std::is_same_v<std::decay_t<decltype(c)>, DrawImage>)
                return true;
            else
                return c.space == Space::room;
        },
        cmd);
}

// How many of the first commands `a` and `b` have in common, up to the first command drawn in
// the display's space (which may draw outside the room, so no layer of the room holds it).
std::size_t room_prefix(const DrawList& a, const DrawList& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n] && in_room(a[n])) ++n;
    return n;
}

}  // namespace

// How many of `list`'s first commands the layer holds for this frame: 0 when the frame is drawn
// whole. Then `build` is how many of its first commands the frame leaves in a new layer (0:
// none), where the frame before began with the same commands. The layer holds the margins too,
// so they must come from the commands it holds: the backdrop they continue (`backdrop`, the
// frame's continued_backdrop) and the image whose edges colour them.
std::size_t Renderer::layer_part(const DrawList& list, const View& view, Rgb background,
                                 int backdrop, std::size_t& build) {
    build = 0;
    const PixelRect room = room_pixels(view);
    if (std::exchange(targets_lost_, false)) drop_layer();
    const int cover = lowest_cover(list);
    const bool same_place = layer_.room == room && layer_.output_w == view.output_w &&
                            layer_.output_h == view.output_h && layer_.scale == scale_ &&
                            layer_.background == background && layer_.backdrop == backdrop &&
                            layer_.cover == cover;
    if (layer_.texture && same_place && list.size() > layer_.count &&
        room_prefix(list, layer_.under) >= layer_.count)
        return layer_.count;
    // A layer pays once the frames keep changing from the same command on: the part before it
    // the same in this frame and the one before, as in the one before and the one before that.
    const std::size_t common = room_prefix(list, last_list_);
    const bool settled = common == last_common_;
    last_common_ = common;
    if (common == 0 || common >= list.size() || !settled) return 0;
    if (cover >= static_cast<int>(common)) return 0;  // the margins' colours change with the rest
    for (std::size_t i = common; i < list.size() && backdrop >= 0; ++i)
        if (const auto* image = std::get_if<DrawImage>(&list[i]); image && image->image == backdrop)
            return 0;  // so may the continued backdrop
    build = common;
    return 0;
}

// Whether drawing `list` whole needs art released because the layer held it.
bool Renderer::needs_held(const DrawList& list) const {
    if (margins_held_) return true;
    return std::any_of(list.begin(), list.end(), [this](const DrawCmd& cmd) {
        const auto* image = std::get_if<DrawImage>(&cmd);
        return image && image->image >= 0 && image->image < static_cast<int>(textures_.size()) &&
               textures_[static_cast<std::size_t>(image->image)].held;
    });
}

// Releases the art only the layer's first `count` commands of `list` draw, and the margins'
// continuations: the layer holds their pixels. They are marked held, so that drawing them
// again is not taken for a new screen.
void Renderer::release_layer_art(const DrawList& list, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto* image = std::get_if<DrawImage>(&list[i]);
        if (!image || image->image < 0 || image->image >= static_cast<int>(textures_.size()))
            continue;
        Texture& t = textures_[static_cast<std::size_t>(image->image)];
        if (!t.texture) continue;
        bool later = false;
        for (std::size_t j = count; j < list.size() && !later; ++j)
            if (const auto* drawn = std::get_if<DrawImage>(&list[j]))
                later = drawn->image == image->image;
        if (later) continue;
        SDL_DestroyTexture(t.texture);
        const std::uint64_t last_drawn = t.last_drawn;
        t = {};
        t.last_drawn = last_drawn;
        t.held = true;
    }
    if (margin_art_.image >= 0) {
        drop_margin_art();
        margins_held_ = true;
    }
}

// Keeps the output as the margins and `list`'s first `count` commands have left it as the
// layer. The pixels are read back from the output a strip at a time: the layer's texture is
// made only after the first strip is read, when the output is drawn and the art only those
// commands draw is released, so that the layer and that art are never held at once.
void Renderer::keep_layer(const DrawList& list, std::size_t count, const View& view, Rgb background,
                          int backdrop) {
    drop_layer();
    const int w = view.output_w, h = view.output_h;
    const int strip_rows = std::clamp(128 * 1024 / std::max(1, w * 4), 1, std::max(1, h));
    std::vector<std::uint32_t> strip(static_cast<std::size_t>(w) * strip_rows);
    const int pitch = w * 4;
    SDL_Rect rows{0, 0, w, std::min(strip_rows, h)};
    if (w <= 0 || h <= 0 ||
        SDL_RenderReadPixels(renderer_, &rows, SDL_PIXELFORMAT_ARGB8888, strip.data(), pitch) != 0)
        return;  // no reading back here: every frame is drawn whole
    // A screen whose whole frames keep needing the released art again keeps it.
    const bool release = reloads_ < max_layer_reloads;
    if (release) {
        release_layer_art(list, count);
        free_released_aside();
    }
    layer_.texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    bool filled = layer_.texture != nullptr;
    if (filled) {
        SDL_SetTextureBlendMode(layer_.texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(layer_.texture, SDL_ScaleModeNearest);
    }
    while (filled) {
        filled = SDL_UpdateTexture(layer_.texture, &rows, strip.data(), pitch) == 0;
        rows.y += rows.h;
        if (rows.y >= h) break;
        rows.h = std::min(strip_rows, h - rows.y);
        filled = filled && SDL_RenderReadPixels(renderer_, &rows, SDL_PIXELFORMAT_ARGB8888,
                                                strip.data(), pitch) == 0;
    }
    if (!filled) {
        drop_layer();  // the next frames are drawn whole, reloading what was released
        return;
    }
    layer_.count = count;
    layer_.under.assign(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count));
    layer_.room = room_pixels(view);
    layer_.output_w = w, layer_.output_h = h;
    layer_.scale = scale_;
    layer_.background = background;
    layer_.backdrop = backdrop;
    layer_.cover = lowest_cover(list);
}

// Where in `list` the frame's lowest whole-room image lies when it hides all below it: opaque,
// loaded, and drawn over every pixel of the room; -1: not so. Then neither the clear nor the
// room's commands before it show (the margins and the room tile the output, and the margins
// are filled opaque), and they are left out.
int Renderer::opaque_cover(const DrawList& list, const View& view) const {
    const int cover = lowest_cover(list);
    if (cover < 0) return -1;
    const auto& image = std::get<DrawImage>(list[static_cast<std::size_t>(cover)]);
    const Texture& t = textures_[static_cast<std::size_t>(image.image)];
    if (!t.texture || !t.opaque) return -1;
    const PixelRect room = room_pixels(view);
    const PixelRect p = image_pixels(images_.at(image.image), image.x, image.y, view.room);
    const bool whole = p.x <= room.x && p.y <= room.y && p.x + p.w >= room.x + room.w &&
                       p.y + p.h >= room.y + room.h;
    return whole ? cover : -1;
}

bool software_renderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

// An image drawn 1:1 onto whole pixels samples each texel at its centre, where the linear
// filter gives exactly the texel: there it is sampled nearest, which costs the rasteriser less;
// scaled, it is sampled linear (but on the software renderer, software_renderer()). The mode is
// the texture's, read when the queued draws are carried out, so the draws queued before a
// change are handed to the driver first.
void Renderer::set_sampling(SDL_Texture* texture, bool& nearest, bool one_to_one) {
    const bool want = one_to_one || software_;
    if (nearest == want) return;
    SDL_RenderFlush(renderer_);
    SDL_SetTextureScaleMode(texture, want ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    nearest = want;
}

std::string Renderer::draw(const DrawList& list, const View& view, Rgb background) {
    // The art decoded ahead serves this frame only; what it did not take goes with it.
    struct Forget {
        std::unique_ptr<FirstArt>& art;
        ~Forget() { art.reset(); }
    } forget{first_art_};
    int wanted = art_scale(view.room.scale);
    if (wanted != scale_) {
        drop_textures();
        scale_ = wanted;
    }
    text_.set_scale(scale_);
    release_unused(list);
    const int backdrop = continued_backdrop(list, view);
    std::size_t build = 0;
    const std::size_t under =
        whole_frames_ ? 0 : layer_part(list, view, background, backdrop, build);
    if (under == 0 && needs_held(list)) {
        // Drawn whole again: the layer goes before its art is decoded anew, and only so many
        // times a screen is its art released again.
        ++reloads_;
        margins_held_ = false;
        drop_layer();
        free_released();
    }
    // A new screen's images decode side by side before the first of them is drawn.
    if (std::string error = prefetch(list, under, view, backdrop); !error.empty()) return error;
    frames_over_layer_ += under > 0;
    std::size_t from = under;
    // What the room's commands draw below an opaque cover is hidden by it: they are left out.
    const int cover = opaque_cover(list, view);
    const std::size_t hidden = cover > 0 ? static_cast<std::size_t>(cover) : 0;
    if (under > 0) {
        SDL_RenderCopy(renderer_, layer_.texture, nullptr, nullptr);
    } else {
        if (cover < 0) {
            SDL_SetRenderDrawColor(renderer_, background.r, background.g, background.b, 255);
            SDL_RenderClear(renderer_);
        }
        if (std::string error = draw_margins(list, view, background, backdrop); !error.empty())
            return error;
        if (build > 0) {
            if (std::string error = draw_commands(list, 0, build, hidden, view); !error.empty())
                return error;
            SDL_RenderSetClipRect(renderer_, nullptr);
            keep_layer(list, build, view, background, backdrop);
            from = build;
        }
    }
    std::string error = draw_commands(list, from, list.size(), hidden, view);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (&list != &last_list_) last_list_ = list;
    return error;
}

// Draws commands [from, to) of `list`, but none of the room's before `hidden` (under an opaque
// cover).
std::string Renderer::draw_commands(const DrawList& list, std::size_t from, std::size_t to,
                                    std::size_t hidden, const View& view) {
    // Nothing of the room spills into the margins: an element partly outside the room is cut
    // at its edge, as on a phone whose display has the room's proportions.
    PixelRect room = room_pixels(view);
    SDL_Rect clip{room.x, room.y, room.w, room.h};

    for (std::size_t i = from; i < to; ++i) {
        const DrawCmd& cmd = list[i];
        if (i < hidden && in_room(cmd)) continue;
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
            set_sampling(t->texture, t->nearest, dst.w == src.w && dst.h == src.h);
            SDL_RenderCopy(renderer_, t->texture, &src, &dst);
            if (t->veil > 0 && image->frame == 0 && covers_room(*image)) {
                SDL_RenderSetClipRect(renderer_, nullptr);
                fill_margins(view, {t->top, t->bottom, t->left, t->right}, t->veil);
            }
        }
    }
    return {};
}

}  // namespace brisamo::sdl
