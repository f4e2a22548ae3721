#include "engine/media/press_check.hpp"

#include <sstream>

namespace brisamo::media {

namespace {

std::string describe(const Box& b) {
    std::ostringstream out;
    out << b.left << ".." << b.right << " x " << b.top << ".." << b.bottom;
    return out.str();
}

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
        for (std::size_t j = i + 1; j < areas.size(); ++j) {
            const PressArea& b = areas[j];
            if (a.box.overlaps(b.box))
                findings.push_back(a.label + " (" + describe(a.box) + ") overlaps " + b.label +
                                   " (" + describe(b.box) + ")");
        }
    }
    return findings;
}

}  // namespace brisamo::media
