// The outreach subsystem's element kinds: the four store link buttons, which open the store
// pages of the publisher's other apps (`oedukasi` also ends the app on the back key), the share
// button, which hands this app's store address to the device's sharing facility, and the
// parental gate in front of all five (outreach/gate.hpp). Every address is the one for the
// device's OS kind: Google Play's on Android and elsewhere, the App Store's on iOS.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/scene.hpp"

namespace brisamo::outreach {

void add_kinds(std::vector<Kind>& kinds);

// What the share button shares on `os`: "Brisamo at " and this app's store address for that OS
// kind, nothing more (Android's by default).
std::string share_text(OsKind os = OsKind::android);

}  // namespace brisamo::outreach
