/*
 * Defines the kinds the shell contributes and what pressing them does: move to another room,
 * restart the room, end the app, or rebuild the home screen in place. A rebuild empties the
 * current room through the toolkit's clear groups and then creates elements from one placement
 * list. The group marks set at registration therefore decide what a rebuild, here or in the prayer
 * screens, removes.
 */
#include "shell/shell.hpp"

#include "shell/toolkit.hpp"

namespace brisamo::shell {

// The prayers button's kind is registered by the prayers subsystem, so its kinds must be
// registered too before this list is built from.
std::vector<Placement> home_screen(const Scene& scene) {
    return {{"obcover", 0, 0},
            {"odoa", 15, 18},
            {"osolawat", 15, 256},
            {"exitpromo", 217, layout_y(scene, LayoutValue::bottom_row_y)}};
}

// Both clears are needed: the cover is marked for hapus only, while the three home buttons are
// marked for hapus_objek only. Running this over a standing home screen therefore leaves no
// duplicates. Neither clear is a general audio stop, hence the separate call.
void build_home_screen(Scene& scene) {
    stop_all_audio(scene);
    hapus(scene);
    hapus_objek(scene);
    for (const Placement& p : home_screen(scene)) scene.create(p.kind, p.x, p.y);
}

namespace {

// Runs in each step of the songs button, so the request is renewed for as long as that button
// stands.
void osolawat_step(Scene& scene, Element&) {
    keep_awake(scene);
}
void osolawat_press(Scene& scene, Element&) {
    scene.go_to_room("rm_main");
}
void exitpromo_press(Scene& scene, Element&) {
    scene.go_to_room("rm_awal1");
}
// The pressed button is in both groups, so the rebuild destroys it too; its Element must not be
// used after the call.
void exitawal_press(Scene& scene, Element&) {
    build_home_screen(scene);
}
void exitgame_press(Scene& scene, Element&) {
    scene.end_app();
}
void object101_press(Scene& scene, Element&) {
    scene.restart_room();
}
void o_biru_press(Scene& scene, Element&) {
    scene.go_to_room("rm_awal");
}

}  // namespace

void add_kinds(std::vector<Kind>& kinds) {
    kinds.push_back(
        {.name = "obcover", .image = "obcover", .depth = depth::backdrop, .groups = in_hapus});
    kinds.push_back({.name = "osolawat",
                     .image = "osolawat",
                     .depth = depth::button,
                     .groups = in_hapus_objek,
                     .label = "Sholawat & Lagu",
                     .on_step = osolawat_step,
                     .on_press = osolawat_press});
    kinds.push_back({.name = "exitpromo",
                     .image = "exitpromo",
                     .depth = depth::button,
                     .groups = in_hapus_objek,
                     .label = "Keluar",
                     .on_press = exitpromo_press});
    // Marked for both groups because opening a prayer page clears hapus_objek alone: this button
    // must go then, while the list's backdrop, in hapus only, stays.
    kinds.push_back({.name = "exitawal",
                     .image = "exitawal",
                     .depth = depth::button,
                     .groups = in_hapus_objek | in_hapus,
                     .label = "Beranda",
                     .on_press = exitawal_press});
    kinds.push_back({.name = "exitgame",
                     .image = "exitgame",
                     .depth = depth::button,
                     .groups = in_hapus_objek,
                     .label = "Tutup aplikasi",
                     .on_press = exitgame_press});
    // With no group mark, this button is left standing by all three clears.
    kinds.push_back({.name = "object101",
                     .image = "object101",
                     .depth = depth::button,
                     .label = "Mulai lagi",
                     .on_press = object101_press});
    kinds.push_back({.name = "o_biru",
                     .image = "o_biru",
                     .depth = depth::button,
                     .groups = in_hapus,
                     .label = "Kembali ke awal",
                     .on_press = o_biru_press});
    // The other coloured buttons are members of `hapus` only: they take no press.
    for (const char* name : {"o_hejo", "o_merah", "o_ungu", "o_oreny"})
        kinds.push_back({.name = name, .image = name, .depth = depth::button, .groups = in_hapus});
    kinds.push_back({.name = "love",
                     .image = "love",
                     .depth = depth::decoration,
                     .groups = in_hapus_objek | in_daun});
    // Unlike the cover, this backdrop goes with hapus_objek, and a hapus alone leaves it.
    kinds.push_back(
        {.name = "tang", .image = "tang", .depth = depth::backdrop, .groups = in_hapus_objek});
}

}  // namespace brisamo::shell
