/*
 * Turns presses on the store link buttons and the share button into requests to leave the app.
 * Each press handler looks up the text or address for the device's OS kind, packs it in a WayOut
 * and hands it to leave_app, which acts at once or keeps it behind the gate. The handlers take
 * effect through the kinds that add_kinds appends.
 */
#include "outreach/outreach.hpp"

#include "brisamo_settings.hpp"
#include "outreach/gate.hpp"
#include "shell/toolkit.hpp"

namespace brisamo::outreach {

namespace {

// The address of a store setting for the scene's device.
WayOut open(const Scene& scene, const PerOs<std::string_view>& setting) {
    // The target is copied into a string of its own because an open gate holds it over many
    // frames, until a pass.
    return {WayOut::Kind::open_url, std::string(setting[shell::os_kind(scene)])};
}

// Each press opens the page again (through the gate where it is on): nothing suppresses
// repeated presses.
void open_education_app(Scene& scene, Element&) {
    leave_app(scene, open(scene, settings::per_os::education_app_url));
}
void open_songs_app(Scene& scene, Element&) {
    leave_app(scene, open(scene, settings::per_os::songs_app_url));
}
void open_songs_app_alt(Scene& scene, Element&) {
    leave_app(scene, open(scene, settings::per_os::songs_app_url_alt));
}
void share(Scene& scene, Element&) {
    // With Kind::share the target is the message itself, so it goes to share_text of the services,
    // not to open_url.
    leave_app(scene, {WayOut::Kind::share, share_text(shell::os_kind(scene))});
}

// Runs every step, not on a press, and ends the app without passing through leave_app.
void oedukasi_step(Scene& scene, Element&) {
    if (shell::back_key_pressed(scene)) scene.end_app();
}

}  // namespace

std::string share_text(OsKind os) {
    return "Brisamo at " + std::string(settings::per_os::share_url[os]);
}

// Designated initialisers must follow the order in which Kind declares its members.
void add_kinds(std::vector<Kind>& kinds) {
    kinds.push_back({.name = "oedukasi",
                     .image = "oedukasi",
                     .depth = shell::depth::button,
                     .label = "Aplikasi edukasi di toko aplikasi",
                     .on_step = oedukasi_step,
                     .on_press = open_education_app});
    // Shares its press handler with `oedukasi` but has no on_step, so it does not react to the
    // back key.
    kinds.push_back({.name = "object763",
                     .image = "object763",
                     .depth = shell::depth::button,
                     .label = "Aplikasi edukasi di toko aplikasi",
                     .on_press = open_education_app});
    kinds.push_back({.name = "object254",
                     .image = "object254",
                     .depth = shell::depth::button,
                     .label = "Aplikasi lagu anak di toko aplikasi",
                     .on_press = open_songs_app});
    kinds.push_back({.name = "object355",
                     .image = "object355",
                     .depth = shell::depth::button,
                     .label = "Aplikasi lagu anak lainnya di toko aplikasi",
                     .on_press = open_songs_app_alt});
    kinds.push_back({.name = "o_share",
                     .image = "o_share",
                     .depth = shell::depth::button,
                     .groups = shell::in_hapus_objek,
                     .label = "Bagikan",
                     .on_press = share});
    // leave_app creates the gate by its kind name, so the gate is registered together with the
    // buttons that need it.
    add_gate_kind(kinds);
}

}  // namespace brisamo::outreach
