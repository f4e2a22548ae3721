// The element kinds of the ads subsystem.
#pragma once

#include <vector>

#include "platform/scene/scene.hpp"

namespace brisamo::ads {

void add_kinds(std::vector<Kind>& kinds);

}  // namespace brisamo::ads
