#include "songs/songs.hpp"

namespace brisamo::songs {

void add_kinds(std::vector<Kind>& /*kinds*/) {}

}  // namespace brisamo::songs
