// The element kinds of the outreach subsystem.
#pragma once

#include <vector>

#include "platform/scene/scene.hpp"

namespace brisamo::outreach {

void add_kinds(std::vector<Kind>& kinds);

}  // namespace brisamo::outreach
