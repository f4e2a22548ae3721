#include "backends/sdl/art_decode.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "backends/sdl/media_check.hpp"
#include "engine/media/png_decode.hpp"

namespace brisamo::sdl {

Decoded::Decoded(Decoded&& other) noexcept {
    *this = std::move(other);
}

Decoded& Decoded::operator=(Decoded&& other) noexcept {
    if (this != &other) {
        if (surface) SDL_FreeSurface(surface);
        surface = std::exchange(other.surface, nullptr);
        indexed = other.indexed;
        palette = other.palette;
        error = std::move(other.error);
        top = other.top, bottom = other.bottom, left = other.left, right = other.right;
        veil = other.veil;
        opaque = other.opaque;
    }
    return *this;
}

Decoded::~Decoded() {
    if (surface) SDL_FreeSurface(surface);
}

int Decoded::width() const {
    return surface ? surface->w : 0;
}
int Decoded::height() const {
    return surface ? surface->h : 0;
}

namespace {

// The pixel format of a surface that IMG_Load made. SDL keeps one shared SDL_PixelFormat per
// format, made on first use by whichever thread asks first and handed out under SDL's own
// spinlock; that lock is inside SDL, which ThreadSanitizer does not see, so this read on a
// decode worker looks to it like a race with the worker that made the format. It is the one
// report scripts/tsan.supp suppresses, by this function's name, which is why it is a function
// of its own and never inlined, and reads all it needs of the format itself. (A palette
// format is the surface's own, never shared.)
struct FormatSeen {
    Uint32 format;
    SDL_Palette* palette;
};
[[gnu::noinline]] FormatSeen sdl_shared_pixel_format(const SDL_Surface* surface) {
    return {surface->format->format, surface->format->palette};
}

std::uint32_t rgba32(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    const std::uint8_t bytes[4] = {r, g, b, a};  // RGBA32 is these bytes in this order
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

// Each index's RGBA32 pixel, as SDL's own conversion gives it: a palette whose entries are all
// fully transparent carries no alpha at all and is opaque, and the colour key's index is
// transparent. Indices past the palette's end are transparent black.
std::array<std::uint32_t, 256> palette_pixels(const SDL_Surface* surface,
                                              const SDL_Palette& palette) {
    std::array<std::uint32_t, 256> out{};
    const int count = std::min(palette.ncolors, 256);
    const bool no_alpha = std::all_of(palette.colors, palette.colors + count,
                                      [](const SDL_Color& c) { return c.a == 0; });
    for (int i = 0; i < count; ++i) {
        const SDL_Color& c = palette.colors[i];
        out[static_cast<std::size_t>(i)] = rgba32(c.r, c.g, c.b, no_alpha ? 255 : c.a);
    }
    Uint32 key = 0;
    if (SDL_GetColorKey(const_cast<SDL_Surface*>(surface), &key) == 0 && key < 256) {
        const SDL_Color& c = palette.colors[key];
        out[key] = static_cast<int>(key) < count ? rgba32(c.r, c.g, c.b, 0) : 0;
    }
    return out;
}

void find_edges(Decoded& out, int frames);
void find_opacity(Decoded& out);

}  // namespace

void decode_in_order(const std::vector<std::function<Decoded()>>& jobs, int workers,
                     const std::function<void(std::size_t, Decoded&&)>& use) {
    std::vector<Decoded> results(jobs.size());
    std::vector<char> ready(jobs.size(), 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;  // the next job a worker takes
    std::size_t used = 0;  // results handed to `use` so far
    const std::size_t ahead = static_cast<std::size_t>(std::max(1, workers));
    // Out of memory in a job is that image's one-line fault, not an abort of the process.
    auto run = [&](std::size_t i) {
        try {
            return jobs[i]();
        } catch (const std::bad_alloc& e) {
            Decoded failed;
            failed.error = std::string("not enough memory: ") + e.what();
            return failed;
        }
    };
    auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return next >= jobs.size() || next < used + ahead; });
            if (next >= jobs.size()) return;
            const std::size_t i = next++;
            lock.unlock();
            Decoded decoded = run(i);
            lock.lock();
            results[i] = std::move(decoded);
            ready[i] = 1;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    // However this returns (a `use` that throws, out of memory while making a texture), the
    // workers take no further job and are joined first: a thread destroyed unjoined would end
    // the process with an abort, not the fault's one line.
    struct Stop {
        std::vector<std::thread>& threads;
        std::mutex& mutex;
        std::condition_variable& changed;
        std::size_t& next;
        std::size_t end;
        ~Stop() {
            {
                std::lock_guard lock(mutex);
                next = end;
            }
            changed.notify_all();
            for (std::thread& t : threads) t.join();
        }
    } stop{threads, mutex, changed, next, jobs.size()};
    threads.reserve(ahead);
    for (std::size_t t = 0; t < std::min(ahead, jobs.size()); ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads (out of memory, a process limit): those made do the work
        }
    }
    if (threads.empty()) {  // none at all: this thread decodes each in turn
        for (std::size_t i = 0; i < jobs.size(); ++i) use(i, run(i));
        return;
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        Decoded decoded;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ready[i] != 0; });
            decoded = std::move(results[i]);
        }
        use(i, std::move(decoded));
        std::lock_guard lock(mutex);
        used = i + 1;
        changed.notify_all();
    }
}

void expand_rows(const Decoded& decoded, int first_row, int rows, std::uint32_t* out) {
    const SDL_Surface* s = decoded.surface;
    for (int y = first_row; y < first_row + rows; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
        if (decoded.indexed) {
            for (int x = 0; x < s->w; ++x) *out++ = decoded.palette[row[x]];
        } else {
            std::memcpy(out, row, static_cast<std::size_t>(s->w) * 4);
            out += s->w;
        }
    }
}

namespace {

Decoded decoded_by_loader(std::span<const unsigned char> bytes, const std::filesystem::path& path,
                          int frames, bool listed);

// The pipeline's form, decoded straight into the surface's pixels.
Decoded decoded_by_own_reader(std::span<const unsigned char> file, const media::PngForm& form,
                              const std::filesystem::path& path, int frames) {
    Decoded out;
    out.surface = SDL_CreateRGBSurfaceWithFormat(
        0, form.size.width, form.size.height, form.indexed ? 8 : 32,
        form.indexed ? SDL_PIXELFORMAT_INDEX8 : SDL_PIXELFORMAT_RGBA32);
    if (!out.surface) {
        out.error = path.string() + ": cannot be loaded: " + SDL_GetError();
        return out;
    }
    out.indexed = form.indexed;
    std::string why;
    if (!media::decode_png(file, form, static_cast<unsigned char*>(out.surface->pixels),
                           static_cast<std::size_t>(out.surface->pitch), out.palette, why)) {
        SDL_FreeSurface(std::exchange(out.surface, nullptr));
        out.error = path.string() + ": cannot be loaded: " + why;
        return out;
    }
    find_edges(out, frames);
    find_opacity(out);
    return out;
}

}  // namespace

Decoded decode_art(const std::filesystem::path& path, int frames, const media::Listing* listing) {
    Decoded out;
    // Read safely and its size checked first, so that neither a file that cannot be read nor a
    // header that claims a huge picture reaches the decoder; then the very bytes to be decoded
    // against the install's list, as start-up checked the file.
    media::PngSize size;
    auto bytes = media::read_png(path, size, out.error);
    if (!bytes) return out;
    if (listing)
        if (out.error = listing->check_bytes(path, *bytes); !out.error.empty()) return out;
    if (auto form = media::png_form(*bytes))
        return decoded_by_own_reader(*bytes, *form, path, frames);
    return decoded_by_loader(*bytes, path, frames, listing != nullptr);
}

std::optional<Decoded> decode_own_form(std::span<const unsigned char> file,
                                       const std::filesystem::path& path, int frames) {
    if (auto form = media::png_form(file)) return decoded_by_own_reader(file, *form, path, frames);
    return std::nullopt;
}

namespace {

Decoded decoded_by_loader(std::span<const unsigned char> bytes, const std::filesystem::path& path,
                          int frames, bool listed) {
    Decoded out;
    SDL_Surface* loaded =
        IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!loaded) {
        // Bytes that match the install's list decode on any machine with the memory for it:
        // what failed then is the allocation inside the decoder, which says only "error".
        out.error = path.string() +
                    (listed ? ": cannot be decoded, its bytes as installed (not enough memory?): "
                            : ": cannot be loaded: ") +
                    IMG_GetError();
        return out;
    }
    return decoded_from(loaded, path.string(), frames);
}

}  // namespace

Decoded decoded_from(SDL_Surface* loaded, const std::string& name, int frames) {
    Decoded out;
    const FormatSeen format = sdl_shared_pixel_format(loaded);
    if (format.format == SDL_PIXELFORMAT_INDEX8 && format.palette) {
        out.surface = loaded;
        out.indexed = true;
        out.palette = palette_pixels(loaded, *format.palette);
    } else if (format.format == SDL_PIXELFORMAT_RGBA32) {
        out.surface = loaded;
    } else {  // any other form the loader gives (the web build's own loader): converted whole
        out.surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!out.surface) {
            out.error = name + ": cannot be converted: " + SDL_GetError();
            return out;
        }
    }
    find_edges(out, frames);
    find_opacity(out);
    return out;
}

namespace {

// The mean colours of the first frame's four edges.
void find_edges(Decoded& out, int frames) {
    const SDL_Surface* s = out.surface;
    const int frame_w = s->w / std::max(1, frames);
    auto pixel = [&](int x, int y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
        std::uint32_t p;
        if (out.indexed)
            p = out.palette[row[x]];
        else
            std::memcpy(&p, row + x * 4, sizeof p);
        return p;
    };
    // The mean colour of `count` pixels from (x0, y0) in steps of (dx, dy).
    auto mean = [&](int x0, int y0, int dx, int dy, int count) {
        unsigned long sum[3] = {0, 0, 0};
        for (int i = 0; i < count; ++i) {
            std::uint32_t p = pixel(x0 + i * dx, y0 + i * dy);
            std::uint8_t c[4];
            std::memcpy(c, &p, sizeof c);
            for (int k = 0; k < 3; ++k) sum[k] += c[k];
        }
        auto avg = [&](int k) { return static_cast<std::uint8_t>(sum[k] / std::max(count, 1)); };
        return Rgb{avg(0), avg(1), avg(2)};
    };
    out.top = mean(0, 0, 1, 0, frame_w);
    out.bottom = mean(0, s->h - 1, 1, 0, frame_w);
    out.left = mean(0, 0, 0, 1, s->h);
    out.right = mean(frame_w - 1, 0, 0, 1, s->h);
    // A veil: the same translucent opacity all round the edges.
    auto alpha = [&](int x, int y) {
        std::uint32_t p = pixel(x, y);
        std::uint8_t c[4];
        std::memcpy(c, &p, sizeof c);
        return c[3];
    };
    if (frame_w > 0 && s->h > 0) {
        const std::uint8_t first = alpha(0, 0);
        bool even = first > 0 && first < 255;
        for (int x = 0; even && x < frame_w; ++x)
            even = alpha(x, 0) == first && alpha(x, s->h - 1) == first;
        for (int y = 0; even && y < s->h; ++y)
            even = alpha(0, y) == first && alpha(frame_w - 1, y) == first;
        if (even) out.veil = first;
    }
}

// Whether every pixel is opaque. A palette image needs only the highest index it uses (one
// plain pass over the bytes) and every entry up to it opaque; past the palette's end an index
// is transparent. This runs on the decode workers, not on the render thread.
void find_opacity(Decoded& out) {
    const SDL_Surface* s = out.surface;
    out.opaque = false;
    if (!s || s->w <= 0 || s->h <= 0) return;
    const auto* pixels = static_cast<const std::uint8_t*>(s->pixels);
    if (out.indexed) {
        std::uint8_t highest = 0;
        for (int y = 0; y < s->h; ++y) {
            const std::uint8_t* row = pixels + y * s->pitch;
            for (int x = 0; x < s->w; ++x) highest = std::max(highest, row[x]);
        }
        for (int i = 0; i <= highest; ++i) {
            std::uint8_t c[4];
            std::memcpy(c, &out.palette[static_cast<std::size_t>(i)], sizeof c);
            if (c[3] != 255) return;
        }
        out.opaque = true;
        return;
    }
    std::uint8_t lowest = 255;
    for (int y = 0; y < s->h; ++y) {
        const std::uint8_t* row = pixels + y * s->pitch;
        for (int x = 0; x < s->w; ++x) lowest = std::min(lowest, row[4 * x + 3]);
    }
    out.opaque = lowest == 255;
}

}  // namespace

SDL_Texture* make_texture(SDL_Renderer* renderer, const Decoded& decoded, int first_row, int rows,
                          std::string& error) {
    const SDL_Surface* s = decoded.surface;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, s->w, rows);
    if (!texture) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, decoded.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    int failed = 0;
    if (!decoded.indexed) {
        failed = SDL_UpdateTexture(
            texture, nullptr, static_cast<const std::uint8_t*>(s->pixels) + first_row * s->pitch,
            s->pitch);
    } else {
        // About 128 KiB a strip at the widest art: the expansion stays in the cache.
        const int strip = std::max(1, 32 * 1024 / std::max(1, s->w));
        std::vector<std::uint32_t> buffer(static_cast<std::size_t>(s->w) *
                                          static_cast<std::size_t>(strip));
        for (int y = 0; y < rows && failed == 0; y += strip) {
            const int n = std::min(strip, rows - y);
            expand_rows(decoded, first_row + y, n, buffer.data());
            const SDL_Rect rect{0, y, s->w, n};
            failed = SDL_UpdateTexture(texture, &rect, buffer.data(), s->w * 4);
        }
    }
    if (failed != 0) {
        error = SDL_GetError();
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

}  // namespace brisamo::sdl
