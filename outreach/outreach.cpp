#include "outreach/outreach.hpp"

#include "brisamo_settings.hpp"
#include "shell/toolkit.hpp"

namespace brisamo::outreach {

namespace {

// Each press opens the page again: nothing suppresses repeated presses.
void open_education_app(Scene& scene, Element&) {
    scene.services().open_url(settings::education_app_url);
}
void open_songs_app(Scene& scene, Element&) {
    scene.services().open_url(settings::songs_app_url);
}
void open_songs_app_alt(Scene& scene, Element&) {
    scene.services().open_url(settings::songs_app_url_alt);
}
void share(Scene& scene, Element&) {
    scene.services().share_text(share_text());
}

void oedukasi_step(Scene& scene, Element&) {
    if (shell::back_key_pressed(scene)) scene.end_app();
}

}  // namespace

std::string share_text() {
    return "Brisamo at " + std::string(settings::share_url);
}

void add_kinds(std::vector<Kind>& kinds) {
    kinds.push_back({.name = "oedukasi",
                     .image = "oedukasi",
                     .depth = shell::depth::button,
                     .on_step = oedukasi_step,
                     .on_press = open_education_app});
    kinds.push_back({.name = "object763",
                     .image = "object763",
                     .depth = shell::depth::button,
                     .on_press = open_education_app});
    kinds.push_back({.name = "object254",
                     .image = "object254",
                     .depth = shell::depth::button,
                     .on_press = open_songs_app});
    kinds.push_back({.name = "object355",
                     .image = "object355",
                     .depth = shell::depth::button,
                     .on_press = open_songs_app_alt});
    kinds.push_back({.name = "o_share",
                     .image = "o_share",
                     .depth = shell::depth::button,
                     .groups = shell::in_hapus_objek,
                     .on_press = share});
}

}  // namespace brisamo::outreach
