// The shell's element kinds: the home screen (cover, songs button, exit button), the prayer
// list's home button, the quit and restart buttons, the coloured buttons and the exit room's
// decorations; and the home screen's builder.
#pragma once

#include <vector>

#include "engine/scene/scene.hpp"

namespace brisamo::shell {

void add_kinds(std::vector<Kind>& kinds);

// The home screen in the order its elements are created: the cover at (0, 0), the prayers
// button at (15, 18), the songs button at (15, 256) and the exit button at (217, bottom-row y of
// the layout class taken now). The builder and the home room's starting layout both place it.
std::vector<Placement> home_screen(const Scene& scene);

// Stops all audio, clears hapus and hapus_objek, then lays out the home screen.
void build_home_screen(Scene& scene);

}  // namespace brisamo::shell
