// The press-area rule of the app's screens: a press reaches every element whose area holds the
// pointer, whatever their depths, so the areas of the pressable elements that live on one screen
// must not overlap, and none may reach outside the room. This unit checks a list of areas
// against that rule; the art's tests run it over the laid-out screens, and the shell can run it
// over the live elements.
//
// And the decoration rule: what stands on a page (the leaf, the cat, the star, the flower, the
// bottom-row buttons, the player's buttons) is drawn where the page's own art leaves room for
// it, and none of them draws on another, so a picture is never half hidden behind a button.
#pragma once

#include <string>
#include <vector>

#include "engine/media/images.hpp"

namespace brisamo::media {

inline constexpr Box room_box{0, 0, 540, 640};  // the room, in room units

struct PressArea {
    std::string label;  // names the element in the findings, e.g. "j7sol at (92, 190)"
    Box box;
    // False for a touch box that may lawfully reach past the room's edge (the song player's
    // play box reaches 150 units right of its image); it still takes part in the overlap test.
    bool inside_room = true;
};

// Every pair of areas that overlap (sharing only an edge is no overlap) and every area that must
// stay inside `room` but does not, one line of text each, in the order of the list; empty when
// the screen keeps the rule.
std::vector<std::string> check_press_areas(const std::vector<PressArea>& areas,
                                           const Box& room = room_box);

// Where one thing on a screen draws, as boxes in room units (already placed).
struct Drawing {
    std::string label;  // e.g. "bintang at (407, 496)"
    std::vector<Box> boxes;
    bool page_art = false;  // the page's own art, on which the others stand
};

// Every pair in which a standing drawing overlaps the page's art or another standing drawing
// (sharing only an edge is no overlap), one line each naming both and the first place where
// they meet; page art against page art is not compared. Empty when the screen keeps the rule.
std::vector<std::string> check_decorations(const std::vector<Drawing>& drawings);

}  // namespace brisamo::media
