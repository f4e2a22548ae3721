// Text from the font's glyph atlases: left-aligned from x, placed vertically on y by the command's
// alignment, in its colour (the atlas is white glyphs with alpha, tinted per command), scaled
// from the atlas's pixels to the output so it stays crisp at the output's density. Room text
// uses the atlas of the art's scale (2x or 3x); text in display pixels, which may be drawn much
// larger, the smallest of the 2x, 3x, 4x and 6x atlases that it does not scale up. Every
// atlas's metrics are read and its PNG checked at start-up (they measure text); an atlas becomes
// a texture when text is first drawn from it, so a first frame without text decodes none.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "backends/sdl/view.hpp"
#include "engine/draw.hpp"
#include "engine/fit.hpp"
#include "engine/media/integrity.hpp"

struct SDL_Renderer;

namespace brisamo::sdl {

class TextPainter {
  public:
    // Loads the font `font0` from media_dir/font (font0@2x, 3x, 4x and 6x, each a PNG atlas and
    // its glyph table), the atlases checked but not decoded. On failure returns nullptr and sets
    // `error` to one line naming the file.
    static std::unique_ptr<TextPainter> load(SDL_Renderer* renderer,
                                             const std::filesystem::path& media_dir,
                                             std::string& error);
    ~TextPainter();

    // Draws `text` with `fit` mapping its units to output pixels. Returns an empty string, or
    // one line naming the atlas that could not be made a texture.
    std::string draw(const DrawText& text, const Fit& fit);
    // The width of `text` in the font's units (room units at size 0).
    double width(std::string_view text) const;
    // The install's checksums, against which each atlas's bytes are checked when it is made a
    // texture (after start-up, so a file replaced since is refused); must outlive this.
    void check_reads_against(const media::Listing& listing);
    // The art's scale (renderer.hpp), which picks the atlas room text is drawn from (room_atlas).
    void set_scale(int scale);
    // Forgets the atlases' textures after the render device lost them, and reads the metrics
    // again; else as load().
    std::string reload();

    struct State;

  private:
    void drop_textures();
    explicit TextPainter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace brisamo::sdl
