/*
 * Compares boxes pair by pair and reports each breach of the screen rules as a line of text.
 * check_press_areas tests areas against the room and against each other, while check_decorations
 * tests drawings made of several boxes. Both keep no state and go on after a finding, so one run
 * lists the faults of the whole screen.
 */
#include "engine/media/press_check.hpp"

#include <algorithm>
#include <sstream>

namespace brisamo::media {

namespace {

std::string describe(const Box& b) {
    std::ostringstream out;
    out << b.left << ".." << b.right << " x " << b.top << ".." << b.bottom;
    return out.str();
}

// A box that touches the room's edge, or fills the room exactly, counts as inside.
bool inside(const Box& b, const Box& room) {
    return b.left >= room.left && b.top >= room.top && b.right <= room.right &&
           b.bottom <= room.bottom;
}

}  // namespace

std::vector<std::string> check_press_areas(const std::vector<PressArea>& areas, const Box& room) {
    std::vector<std::string> findings;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const PressArea& a = areas[i];
        if (a.inside_room && !inside(a.box, room))
            findings.push_back(a.label + " (" + describe(a.box) + ") reaches outside the room (" +
                               describe(room) + ")");
        // Starting at i + 1 reports a pair once and never tests an area against itself.
        for (std::size_t j = i + 1; j < areas.size(); ++j) {
            const PressArea& b = areas[j];
            if (a.box.overlaps(b.box))
                findings.push_back(a.label + " (" + describe(a.box) + ") overlaps " + b.label +
                                   " (" + describe(b.box) + ")");
        }
    }
    return findings;
}

std::vector<std::string> check_decorations(const std::vector<Drawing>& drawings) {
    std::vector<std::string> findings;
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        for (std::size_t j = i + 1; j < drawings.size(); ++j) {
            const Drawing& a = drawings[i];
            const Drawing& b = drawings[j];
            if (a.page_art && b.page_art) continue;
            // If one of the two is page art it becomes `other`, whatever the list order. If
            // neither is, the earlier drawing is named first.
            const Drawing& standing = a.page_art ? b : a;
            const Drawing& other = a.page_art ? a : b;
            for (const Box& s : standing.boxes) {
                auto hit = std::find_if(other.boxes.begin(), other.boxes.end(),
                                        [&](const Box& o) { return s.overlaps(o); });
                if (hit == other.boxes.end()) continue;
                // The shared part runs from the larger left and top to the smaller right and
                // bottom: 0..10 and 6..20 meet in 6..10.
                Box meet{std::max(s.left, hit->left), std::max(s.top, hit->top),
                         std::min(s.right, hit->right), std::min(s.bottom, hit->bottom)};
                findings.push_back(standing.label + " draws on " + other.label + " at " +
                                   describe(meet));
                // One finding per pair is enough, so the remaining boxes are skipped.
                break;
            }
        }
    }
    return findings;
}

}  // namespace brisamo::media
