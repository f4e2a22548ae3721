// Renders one frame's draw list with an SDL renderer: the margins, then every command in order.
// Images are loaded as textures the first time they are drawn (from media/img/2x or 3x, chosen
// by the output's pixels per room unit) and kept; a change of art scale or a lost render device
// drops them so they are loaded again. Text is drawn from the font's glyph atlas (text.hpp).
//
// The margins around the room continue the art: when the frame's lowest image covers the whole
// room (a backdrop or page image), the margin above the room takes the colour of that image's
// top edge, the one below its bottom edge, and the side margins its side edges; otherwise the
// margins take the room's background colour.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw.hpp"
#include "platform/media/images.hpp"
#include "platform/sdl/view.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace brisamo::sdl {

class TextPainter;
struct Decoded;

class Renderer {
public:
    Renderer(SDL_Renderer* renderer, const media::ImageSet& images,
             std::filesystem::path media_dir, TextPainter& text);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws `list`, and the margins (`background` where no image gives their colours). Returns an empty string, or one line naming the
    // image that could not be loaded (the frame loop then ends the app with it).
    std::string draw(const DrawList& list, const View& view, Rgb background);
    // Forgets every texture (after the render device was reset).
    void drop_textures();
    int scale() const { return scale_; }

private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int frame_w = 0, h = 0;  // one frame's size in pixels
        Rgb top, bottom, left, right;  // mean colours of frame 0's edges
    };
    void draw_margins(const DrawList& list, const View& view, Rgb background);
    std::string texture(int image, Texture*& out);
    std::string prefetch(const DrawList& list);
    std::string upload(int image, Decoded& decoded);

    SDL_Renderer* renderer_;
    const media::ImageSet& images_;
    std::filesystem::path media_dir_;
    TextPainter& text_;
    int scale_ = 2;
    std::vector<Texture> textures_;  // by image index; null texture: not loaded yet
};

}  // namespace brisamo::sdl
