// The outreach subsystem's element kinds: the four store link buttons, which open the store
// pages of the publisher's other apps (`oedukasi` also ends the app on the back key), and the
// share button, which hands this app's store address to the device's sharing facility.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/scene.hpp"

namespace brisamo::outreach {

void add_kinds(std::vector<Kind>& kinds);

// What the share button shares: "Brisamo at " and this app's store address, nothing more.
std::string share_text();

}  // namespace brisamo::outreach
