// The app as one whole: every element kind of every subsystem and the three rooms, and the room
// it starts in. Both backends and the simulator run exactly this.
#pragma once

#include <string_view>
#include <vector>

#include "platform/scene/scene.hpp"

namespace brisamo::app {

std::vector<Kind> kinds();
std::vector<Room> rooms();
inline constexpr std::string_view first_room = "rm_awal";

}  // namespace brisamo::app
