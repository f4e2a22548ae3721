// The element kinds of the prayers subsystem.
#pragma once

#include <vector>

#include "platform/scene/scene.hpp"

namespace brisamo::prayers {

void add_kinds(std::vector<Kind>& kinds);

}  // namespace brisamo::prayers
