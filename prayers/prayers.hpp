// The prayers subsystem: the prayer list (backdrop, twelve title buttons, home button) and the
// page of prayer N (page backdrop, page art, back-to-list button, replay button, flower), both
// built in place in the room that shows the home screen, and the page's narration `sounddN`.
// With the read-along setting on, the page art lights the word its narration is saying.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/engine.hpp"
#include "engine/draw.hpp"
#include "engine/scene/scene.hpp"

namespace brisamo::prayers {

// Where the title button of prayer N stands on the list. The grid is not filled row by row:
// read left to right, the rows show 1 2 3 / 5 6 4 / 7 8 9 / 11 12 10.
struct GridSpot {
    int n;
    double x, y;
};

inline constexpr std::array<GridSpot, 12> grid{{
    {1, 43, 32},
    {2, 183, 32},
    {3, 328, 32},
    {4, 328, 173},
    {5, 43, 173},
    {6, 183, 173},
    {7, 43, 313},
    {8, 183, 313},
    {9, 328, 313},
    {10, 328, 454},
    {11, 43, 454},
    {12, 183, 454},
}};

// The other fixed positions of the two screens (the bottom row's y comes from the layout class).
namespace spot {
inline constexpr double home_x = 442, home_y = -1;  // one unit above the top edge
inline constexpr double back_to_list_x = 217, replay_x = 20;
inline constexpr double flower_x = 40, flower_y = 350;
}  // namespace spot

// The kind and sound names of the families for prayer n (1 ... 12).
std::string title_kind(int n);     // ojdN
std::string page_art_kind(int n);  // odN
std::string replay_kind(int n);    // oulangdN
std::string narration(int n);      // sounddN

// What a page art element keeps: whether its narration has been started (0 or 1), and the
// voice saying it now (started by the page or by its replay button), which the read-along
// follows. Only sound1check is the page's own state; the voice is not inspected.
struct PageFields : Fields {
    int sound1check = 0;
    audio::Handle voice;
    std::vector<std::pair<std::string, std::string>> inspect() const override;
};

// The read-along's light: a soft rounded box in the page's frame colour round the word's box of
// media/words.txt, drawn under the page art's letters as filled rectangles (the body, and above
// and below it bands a unit high that step in to round the corners `radius` units deep).
namespace read_along {
inline constexpr Rgb light{0xff, 0xd9, 0xa0};
inline constexpr double radius = 4;
}  // namespace read_along

// Stops all audio, clears hapus_objek and hapus, then lays out the list: the backdrop at (0, 0),
// the title buttons in the order of N at their grid spots, the home button at (442, -1).
void build_prayer_list(Scene& scene);
// Clears hapus_objek (stopping nothing), then lays out prayer n's page, with the bottom row at
// the y of the layout class taken now. A number outside 1 ... 12 builds nothing.
void build_prayer_page(Scene& scene, int n);

// With the read-along on: whether media/words.txt gives every prayer page its Arabic and
// transliteration words, none said after its narration ends. One line naming what is wrong,
// or an empty string; with the read-along off, always empty.
std::string check_read_along_media(const media::ImageSet& images, const audio::Engine& audio);

void add_kinds(std::vector<Kind>& kinds);

}  // namespace brisamo::prayers
