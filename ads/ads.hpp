// The ads subsystem's element kinds: the interstitial element `ads_tolven`, which requests one
// interstitial when it is created, notes when it has loaded and shows it when its room ends,
// and the banner element `o_iklan`, which centres one banner on the bottom edge of the display
// and logs where it went. Both talk to the ads facility only through AdsService.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/scene.hpp"

namespace brisamo::ads {

void add_kinds(std::vector<Kind>& kinds);

// The interstitial element's state.
struct InterstitialFields : Fields {
    std::string app_id;
    std::string interstitial_id;
    int interstitial_loaded = 0;  // 1 while a requested interstitial has loaded and not shown

    std::vector<std::pair<std::string, std::string>> inspect() const override;
};

}  // namespace brisamo::ads
