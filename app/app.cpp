#include "app/app.hpp"

#include "ads/ads.hpp"
#include "outreach/outreach.hpp"
#include "prayers/prayers.hpp"
#include "shell/shell.hpp"
#include "songs/songs.hpp"

namespace brisamo::app {

std::vector<Kind> kinds() {
    std::vector<Kind> all;
    shell::add_kinds(all);
    prayers::add_kinds(all);
    songs::add_kinds(all);
    ads::add_kinds(all);
    outreach::add_kinds(all);
    return all;
}

}  // namespace brisamo::app
