#include "songs/player.hpp"

namespace brisamo::songs {

void add_player_kinds(std::vector<Kind>& /*kinds*/) {}

}  // namespace brisamo::songs
