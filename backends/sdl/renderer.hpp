// Renders one frame's draw list with an SDL renderer: the margins, then every command in order.
// Images are loaded as textures the first time they are drawn (from media/img/1x, 2x or 3x, chosen
// by the output's pixels per room unit); a change of art scale or a lost render device drops
// them so they are loaded again. Only the current screen's art is kept: when a frame needs an
// image that is not loaded (a new screen), every texture that frame does not draw is released
// before the new ones are decoded (the old backdrop's continuations too), and a texture no
// drawn frame has used for `idle_draws` drawn frames is released too. So the memory holds one
// screen's decoded art, not every image ever shown (`free_released` has the GL driver's part
// in that); decoding and making textures is art_decode.hpp's. The first frame may find its art
// decoded ahead (FirstArt, made while the window was); what it does not take goes with it. Text is
// drawn from the font's glyph atlas (text.hpp).
//
// The margins around the room continue the art. When the room is narrower than the display's
// shape, the margins above and below it show the continuations (media/margins.txt) of the
// topmost whole-room backdrop the frame draws that has them, the sky going on above and the
// ground or the page's pattern below, and past their ends their far edges' colour. Otherwise,
// and in the side margins, the margin takes the edge colour of the frame's lowest image that
// covers the whole room (its top edge above, and so on), or the room's background colour.
// Only the current backdrop's continuations are kept as textures, and of them only the rows
// the margins show. A whole-room image drawn with a translucent edge (a veil: the parental
// gate's dimmed screen) dims the margins as it dims the room, with its edges' colours at their
// opacity, so nothing around a dialog stays bright.
//
// What does not change the picture is left to the cheaper path: an image drawn 1:1 onto whole
// pixels (2x art at 2 pixels per unit) is sampled nearest, which there gives exactly the linear
// filter's pixels, and linear wherever it is scaled; an image whose every pixel is opaque is
// drawn without blending; and nothing is filled that is then wholly covered: no clear when an
// opaque image covers the whole room (the margins and the room tile the output), none of the
// room's commands below such an image, no flat margin under a continuation, and no far-edge
// colour where the continuation's rows cover their margin.
//
// A frame that changes only its last commands (a playing song's knob, bar and time labels)
// costs those commands, not the whole page: once two drawn frames in a row begin with the same
// commands (only the room's), and so did the two before them, the output as the margins and
// those commands leave it is read back into a texture of the output's size, the layer, and
// every later frame that begins with them copies the layer onto the output and draws only the
// rest over it. The pixels are those of drawing every command: the layer holds exactly what the
// output held at that point, read pixel for pixel. While the layer holds them, the textures
// only those commands draw (the backdrop) and the margins' continuations are released, before
// the layer's texture is made, so the page's peak memory holds the one or the other; a frame
// that must be drawn whole again drops the layer and decodes them anew, and a screen that has
// needed that `max_layer_reloads` times keeps them beside its layer. A new screen, a
// lost render device, another view, or margins that the later commands change draw the whole
// list again.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backends/sdl/view.hpp"
#include "engine/draw.hpp"
#include "engine/media/images.hpp"
#include "engine/media/integrity.hpp"
#include "engine/media/margins.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace brisamo::sdl {

class TextPainter;
struct Decoded;

// A screen's art decoded ahead, before the renderer exists (start-up decodes the first room's
// while the window and the renderer are made): only a cache the first frame's prefetch takes
// from, by image and art scale, the continuations by backdrop and side. The first frame frees
// whatever it did not take.
struct FirstArt {
    int scale = 0;  // the art scale it was decoded at; 0: none
    std::vector<std::pair<int, Decoded>> images;
    int backdrop = -1;  // whose continuations `above` and `below` are; -1: none
    std::unique_ptr<Decoded> above, below;

    FirstArt();
    FirstArt(FirstArt&&) noexcept;
    FirstArt& operator=(FirstArt&&) noexcept;
    ~FirstArt();
};

// Whether `renderer` is SDL's software renderer (the desktop's fallback where no GL driver can
// be loaded). SDL 2.26's software renderer scales a linearly sampled copy through intermediate
// surfaces it allocates for every copy and never checks: when memory runs out, it crashes. Its
// textures are sampled nearest, which it scales in place.
bool software_renderer(SDL_Renderer* renderer);

class Renderer {
  public:
    Renderer(SDL_Renderer* renderer, const media::ImageSet& images, const media::Margins& margins,
             std::filesystem::path media_dir, TextPainter& text, const media::Listing& listing);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws `list`, and the margins (`background` where no image gives their colours). Returns an
    // empty string, or one line naming the image that could not be loaded (the frame loop then ends
    // the app with it).
    std::string draw(const DrawList& list, const View& view, Rgb background);
    // Drawn frames that started from the layer (--timing); no layer at all (--whole-frames:
    // the tests compare the two pictures).
    std::uint64_t frames_over_layer() const { return frames_over_layer_; }
    void draw_whole_frames() { whole_frames_ = true; }
    // Decodes `wanted` (and, with `continuations`, the continuations of the first of them that
    // has them: the room's backdrop) at art scale `scale` on the calling thread, each file
    // checked against `listing` as the frame's own decoding checks it; a file that fails is
    // kept with its error, which the frame that draws it reports as it would have. Touches no
    // renderer; nothing in the web build (no thread to run it beside the window).
    static FirstArt decode_first_art(const media::ImageSet& images, const media::Margins& margins,
                                     const std::filesystem::path& media_dir,
                                     const media::Listing& listing, int scale,
                                     const std::vector<int>& wanted, bool continuations);
    // The art decoded ahead for the first frame (decode_first_art); what that frame does not
    // take is freed when it is drawn.
    void take_first_art(FirstArt art);
    // How many images and continuations are loaded as textures now (the tests: what the layer
    // lets go of).
    std::size_t loaded_art() const;
    // Forgets every texture (after the render device was reset).
    void drop_textures();
    int scale() const { return scale_; }
    // Drawn frames after which a texture that none of them used is released.
    static constexpr std::uint64_t idle_draws = 600;
    // How thick, in dp, the room's rectangles are drawn at least (the song bar is half a unit).
    static constexpr double thin_rect_dp = 3;
    // How many images of a new screen decode at once, ahead of the one becoming a texture.
    static constexpr int decode_workers = 4;
    // How many times a screen's art released for the layer is decoded again (a frame drawn
    // whole needed it) before that screen keeps it beside its layer.
    static constexpr int max_layer_reloads = 2;

  private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int frame_w = 0, h = 0;        // one frame's size in pixels
        Rgb top, bottom, left, right;  // mean colours of frame 0's edges
        std::uint8_t veil = 0;         // frame 0's edges' opacity where it is a veil (Decoded)
        std::uint64_t last_drawn = 0;  // the drawn frame (draws_) that last used it
        bool held = false;     // released while the layer holds its pixels (not a new screen's)
        bool opaque = false;   // every pixel opaque (Decoded): drawn without blending
        bool nearest = false;  // sampled nearest (drawn 1:1, or software_), else linear
    };
    // One continuation, loaded: only its rows that show in the margin.
    struct MarginSide {
        SDL_Texture* texture = nullptr;        // null: none, or nothing of it shows
        RowSpan rows;                          // the rows the texture holds
        int all_rows = 0;                      // the whole continuation's height
        Rgb far;                               // the colour of its far edge
        int w = 0;                             // its width in pixels
        bool opaque = false, nearest = false;  // as Texture's
    };
    // The continuations of one backdrop, loaded for one view's margins.
    struct MarginArt {
        int image = -1;  // the backdrop they continue; -1: none loaded
        PixelRect room;  // the room's place, and the output's size, they were loaded for
        int output_w = 0, output_h = 0;
        MarginSide above, below;
    };
    // The room's pixels as the first commands of a frame leave them.
    struct Layer {
        SDL_Texture* texture = nullptr;
        std::size_t count = 0;  // the commands it holds: the first `count` of `under`
        DrawList under;
        PixelRect room;  // where it lies, on an output of the size below, at the art's scale
        int output_w = 0, output_h = 0, scale = 0;
        Rgb background;
        int backdrop = -1, cover = -1;  // the margins': continued_backdrop, lowest_cover
    };
    void release_unused(const DrawList& list);
    void drop_layer();
    std::size_t layer_part(const DrawList& list, const View& view, Rgb background, int backdrop,
                           std::size_t& build);
    bool needs_held(const DrawList& list) const;
    void release_layer_art(const DrawList& list, std::size_t count);
    void keep_layer(const DrawList& list, std::size_t count, const View& view, Rgb background,
                    int backdrop);
    int lowest_cover(const DrawList& list) const;
    std::string draw_commands(const DrawList& list, std::size_t from, std::size_t to,
                              std::size_t hidden, const View& view);
    void free_released();
    void free_released_aside();
    // `backdrop`: the frame's continued_backdrop.
    std::string draw_margins(const DrawList& list, const View& view, Rgb background, int backdrop);
    void fill_margins(const View& view, const std::array<Rgb, 4>& colors, std::uint8_t alpha,
                      const std::array<bool, 4>& skip = {});
    int opaque_cover(const DrawList& list, const View& view) const;
    void set_sampling(SDL_Texture* texture, bool& nearest, bool one_to_one);
    std::string draw_continuations(int backdrop, const View& view);
    void drop_margin_art();
    std::string texture(int image, Texture*& out);
    Decoded* first_art_image(int image);
    std::string prefetch(const DrawList& list, std::size_t from, const View& view, int backdrop);
    std::string upload(int image, const Decoded& decoded);
    bool covers_room(const DrawImage& image) const;
    int continued_backdrop(const DrawList& list, const View& view) const;
    Decoded decode_continuation(int backdrop, const char* side) const;
    bool margin_art_fits(int backdrop, const View& view) const;
    std::string load_continuations(int backdrop, const Decoded& above, const Decoded& below,
                                   const View& view);

    SDL_Renderer* renderer_;
    const media::ImageSet& images_;
    const media::Margins& margins_;
    std::filesystem::path media_dir_;
    TextPainter& text_;
    const media::Listing& listing_;  // every file read is checked against it
    int scale_ = 2;
    std::vector<Texture> textures_;  // by image index; null texture: not loaded yet
    MarginArt margin_art_;
    std::uint64_t draws_ = 0;  // frames drawn so far
    Layer layer_;
    DrawList last_list_;           // the list of the frame drawn before
    std::size_t last_common_ = 0;  // how many first commands it had in common with its own
    std::uint64_t frames_over_layer_ = 0;
    bool whole_frames_ = false;
    bool software_ = false;                // software_renderer(): every texture sampled nearest
    bool targets_lost_ = false;            // set from SDL's event watch: a render target lost
    bool margins_held_ = false;            // the continuations released while the layer holds them
    int reloads_ = 0;                      // of the art released for the layer, on this screen
    std::unique_ptr<FirstArt> first_art_;  // until the first frame is drawn
};

}  // namespace brisamo::sdl
