#include "app/app.hpp"

#include "ads/ads.hpp"
#include "brisamo_settings.hpp"
#include "engine/audio/engine.hpp"
#include "outreach/gate.hpp"
#include "outreach/outreach.hpp"
#include "prayers/prayers.hpp"
#include "shell/shell.hpp"
#include "shell/toolkit.hpp"
#include "songs/player.hpp"
#include "songs/songs.hpp"

namespace brisamo::app {

// The order of registration is the order in which a clear destroys the kinds' elements, which
// the trace shows: the prayers' kinds go before the shell's (the prayers button before the
// songs button, the list's title buttons before its home button).
std::vector<Kind> kinds() {
    std::vector<Kind> all;
    prayers::add_kinds(all);
    shell::add_kinds(all);
    songs::add_kinds(all);
    ads::add_kinds(all);
    outreach::add_kinds(all);
    return all;
}

std::string check_media(const media::ImageSet& images, const audio::Engine& audio) {
    std::string missing;
    for (int n = 1; n <= shell::prayer_count; ++n) {
        std::string name = prayers::narration(n);
        if (audio.sound(name).kind != audio::Handle::Kind::sound) missing += " sound " + name;
    }
    // Each part's line, joined: what a broken install lacks, all in one line.
    std::string line = missing.empty() ? "" : "missing from the media:" + missing;
    for (const std::string& part :
         {songs::check_player_media(images, audio), outreach::check_gate_media(images),
          prayers::check_read_along_media(images, audio)})
        if (!part.empty()) line += (line.empty() ? "" : "; ") + part;
    return line;
}

std::string screen_name(const Scene& scene) {
    if (scene.services().ads().covers_app()) return "interstitial";
    if (scene.count(outreach::gate_kind)) return "parental gate";
    for (const Element* e : scene.live()) {
        const int n = e->kind->n;
        if (n < 1) continue;
        if (e->kind->name == prayers::page_art_kind(n)) return "prayer page " + std::to_string(n);
        if (e->kind->name == songs::player_kind(n)) return "song page " + std::to_string(n);
    }
    if (scene.count(prayers::title_kind(1))) return "prayer list";
    if (scene.count(songs::title_kind(1))) return "song list";
    if (scene.room() == "rm_awal") return "home screen";
    if (scene.room() == "rm_awal1") return "exit room";
    return scene.room();
}

AppDefinition definition() {
    const auto& urls = settings::per_os::store_urls;
    return {kinds(),
            rooms(),
            std::string(first_room),
            check_media,
            {urls.android, urls.ios, urls.other},
            screen_name};
}

}  // namespace brisamo::app
