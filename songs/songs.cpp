#include "songs/songs.hpp"

#include "songs/player.hpp"

namespace brisamo::songs {

void add_kinds(std::vector<Kind>& kinds) { add_player_kinds(kinds); }

}  // namespace brisamo::songs
