// The song player: the nineteen kinds oPlayer_Minimalist1sol ... oPlayer_Minimalist19sol.
#pragma once

#include <vector>

#include "platform/scene/scene.hpp"

namespace brisamo::songs {

void add_player_kinds(std::vector<Kind>& kinds);

}  // namespace brisamo::songs
