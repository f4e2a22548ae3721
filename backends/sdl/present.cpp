/*
 * Works out which whole output pixels each draw command lands on, so that two frames can be
 * compared by what they would show. Rectangles and text use the room's or the display's fit
 * according to their space, while images always use the room's.
 */
#include "backends/sdl/present.hpp"

#include <cmath>
#include <variant>

namespace brisamo::sdl {

namespace {

int px(double v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

// Rounds the edges, not the size: edges at 10.4 and 20.6 give x 10 and width 11, and a neighbour
// starting at 20.6 begins at 21, leaving no gap.
PixelRect image_pixels(const media::Image& meta, double x, double y, const Fit& fit) {
    double left = x - meta.origin_x, top = y - meta.origin_y;
    int x1 = px(fit.to_display_x(left)), y1 = px(fit.to_display_y(top));
    int x2 = px(fit.to_display_x(left + meta.width)), y2 = px(fit.to_display_y(top + meta.height));
    return {x1, y1, x2 - x1, y2 - y1};
}

PixelList to_pixels(const DrawList& list, const View& view, const media::ImageSet& images) {
    PixelList out;
    out.reserve(list.size());
    for (const DrawCmd& cmd : list) {
        // Fields that a kind does not set keep their defaults, so they cannot make two equal
        // commands differ.
        PixelCmd p;
        if (const auto* rect = std::get_if<DrawRect>(&cmd)) {
            const Fit& fit = rect->space == Space::display ? view.display : view.room;
            p.kind = PixelCmd::Kind::rect;
            p.place = rect_pixels(rect->x1, rect->y1, rect->x2, rect->y2, fit);
            p.color = rect->color;
        } else if (const auto* text = std::get_if<DrawText>(&cmd)) {
            const Fit& fit = text->space == Space::display ? view.display : view.room;
            p.kind = PixelCmd::Kind::text;
            p.place = {px(fit.to_display_x(text->x)), px(fit.to_display_y(text->y)), 0, 0};
            p.color = text->color;
            p.text = text->text;
            p.valign = text->valign;
            // Left unrounded, so even a slight change of scale makes the text count as different.
            p.size = text->size * fit.scale;
        } else if (const auto* image = std::get_if<DrawImage>(&cmd)) {
            // Skipped commands leave no entry, so positions in the result may not match those in
            // `list`.
            if (image->image < 0 || image->image >= static_cast<int>(images.all().size())) continue;
            p.kind = PixelCmd::Kind::image;
            p.place = image_pixels(images.at(image->image), image->x, image->y, view.room);
            p.image = image->image;
            p.frame = image->frame;
        }
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace brisamo::sdl
