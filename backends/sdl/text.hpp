// Text from the font's glyph atlases: left-aligned from x, placed vertically on y by the command's
// alignment, in its colour (the atlas is white glyphs with alpha, tinted per command), scaled
// from the atlas's pixels to the output so it stays crisp at the output's density. Room text
// uses the atlas of the art's scale (2x or 3x); text in display pixels, which may be drawn much
// larger, the smallest of the 2x, 3x, 4x and 6x atlases that it does not scale up.
//
// The metrics of every atlas are read at start-up (they measure text); an atlas itself is read,
// checked and made a texture when text is first drawn from it, so the first frame loads only
// the one it draws with. The renderer decodes the atlases a new frame needs beside its images
// (atlases_to_load, decode_atlas, take_atlas).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/draw.hpp"
#include "engine/fit.hpp"
#include "engine/media/font.hpp"
#include "engine/media/integrity.hpp"
#include "backends/sdl/texture.hpp"
#include "backends/sdl/view.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace brisamo::sdl {

class TextPainter {
public:
    // `fonts`: font0's metrics at each of atlas_scales, in that order; each atlas is checked
    // against them (its size, its chunks) and against its line in `sums` where given. Both
    // must outlive this.
    TextPainter(SDL_Renderer* renderer, std::span<const media::Font> fonts,
                const media::Checksums* sums);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Draws `text` with `fit` mapping its units to output pixels. Returns "" or one line naming
    // the atlas that could not be loaded.
    std::string draw(const DrawText& text, const Fit& fit);
    // The width of `text` in the font's units (room units at size 0).
    double width(std::string_view text) const;
    // The atlas to draw with: 2 or 3 pixels per room unit, as the art (renderer.hpp).
    void set_scale(int scale);
    // Forgets the atlases' textures (after the render device lost them); they load again when
    // drawn.
    void drop_textures();

    // The atlases (indices into atlas_scales) that drawing the text of `list` in `view` needs
    // and that are not loaded.
    std::vector<int> atlases_to_load(const DrawList& list, const View& view) const;
    // Reads, checks and decodes atlas `which`. Any thread.
    Decoded decode_atlas(int which) const;
    // Makes atlas `which` a texture from its decoded pixels; "" or one line.
    std::string take_atlas(int which, const Decoded& decoded);

private:
    int atlas_of(const DrawText& text, const Fit& fit) const;
    const media::Font& font() const { return fonts_[static_cast<std::size_t>(which_)]; }

    SDL_Renderer* renderer_;
    std::span<const media::Font> fonts_;
    const media::Checksums* sums_;
    std::vector<SDL_Texture*> atlases_;  // by index into atlas_scales; null: not loaded
    int which_ = 0;                      // the room's atlas: 0 for 2x, 1 for 3x
};

}  // namespace brisamo::sdl
