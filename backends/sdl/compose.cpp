/*
 * Builds one frame by appending to a fresh list in painting order, so that later commands cover
 * earlier ones and the lists it reads stay unchanged.
 */
#include "backends/sdl/compose.hpp"

#include <string_view>

#include "engine/fit.hpp"

namespace brisamo::sdl {

DrawList compose(const Scene& scene, const DrawList& over_app, const ClipboardShare& share,
                 const TextPainter& text) {
    DrawList out;
    // The 3 are the background and the notice's two commands, its box and its text.
    out.reserve(scene.draw_list().size() + over_app.size() + 3);
    const Room* room = scene.current_room();
    out.push_back(DrawRect{0, 0, room_width, room_height, room ? room->background : black});
    out.insert(out.end(), scene.draw_list().begin(), scene.draw_list().end());
    out.insert(out.end(), over_app.begin(), over_app.end());
    if (share.notice_frames() > 0) {
        static constexpr std::string_view notice = "Teks disalin";
        double w = text.width(notice), cx = room_width / 2, y = 320;
        // The box takes its width from the measured text: a text 100 wide gives a box 132 wide and
        // 44 high.
        out.push_back(DrawRect{cx - w / 2 - 16, y - 22, cx + w / 2 + 16, y + 22, {48, 48, 48}});
        DrawText line;
        line.x = cx - w / 2;
        line.y = y;
        line.text = notice;
        line.font = "font0";
        line.color = {255, 255, 255};
        line.valign = VAlign::middle;
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace brisamo::sdl
