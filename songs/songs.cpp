// The song list, the song pages and the songs room's control `o_mainsol`.
//
// Two screens are swapped inside the songs room: the list (a home-room button and nineteen title
// buttons) and the page of song N (page art, the player, the back, list and next buttons, and
// the leaf, cat and star). Every swap leaves all audio stopped before the next player exists:
// the list button's on_create clears `daun` (which stops all audio) and the page builder creates
// the list button before the player, whichever button started the build.
#include "songs/songs.hpp"

#include <string>

#include "shell/toolkit.hpp"
#include "songs/player.hpp"

namespace brisamo::songs {

using shell::LayoutValue;

std::string title_kind(int n) {
    return shell::family_name("j#sol", n);
}
std::string back_kind(int n) {
    return shell::family_name("back#sol", n);
}
std::string next_kind(int n) {
    return shell::family_name("next#sol", n);
}
std::string page_art_kind(int n) {
    return n == 10 ? "o_10sol1" : shell::family_name("o_#sol", n);  // there is no o_10sol
}
std::string player_kind(int n) {
    return shell::family_name("oPlayer_Minimalist#sol", n);
}

namespace {

bool is_song(int n) {
    return n >= 1 && n <= static_cast<int>(song_table.size());
}
const SongRow& row_of(int n) {
    return song_table[static_cast<std::size_t>(n - 1)];
}

// The list button's on_create: it lays out the page's decorations after removing whatever
// decorations stood there, and with them (through `daun`) every voice still sounding.
void list_button_create(Scene& scene, Element&) {
    shell::daun(scene);
    scene.create("odaun", spot::leaf_x, spot::leaf_y);
    shell::LayoutClass layout = shell::layout_class(scene);
    scene.create("ucing", spot::cat_x, shell::layout_y(LayoutValue::cat_y, layout));
    scene.create("bintang", spot::star_x, shell::layout_y(LayoutValue::star_y, layout));
}
void list_button_step(Scene& scene, Element&) {
    shell::keep_awake(scene);
}
void list_button_press(Scene& scene, Element&) {
    build_song_list(scene);
}

void home_room_press(Scene& scene, Element&) {
    scene.go_to_room("rm_awal");
    shell::stop_all_audio(scene);
}

void room_control_step(Scene& scene, Element&) {
    if (!shell::back_key_pressed(scene)) return;
    scene.end_app();
    shell::stop_all_audio(scene);
}
void room_control_press(Scene& scene, Element&) {
    scene.go_to_room("rm_main");
    shell::stop_all_audio(scene);
}

// j1sol alone clears `daun` as it is created: the cat outlives the `hapus_objek` clear that
// opens the list, and goes here.
void first_title_create(Scene& scene, Element&) {
    shell::daun(scene);
}
// A title press stops nothing itself: the page's list button stops all audio.
void title_press(Scene& scene, Element& e) {
    build_song_page(scene, e.kind->n);
}
void back_press(Scene& scene, Element& e) {
    shell::stop_all_audio(scene);
    build_song_page(scene, row_of(e.kind->n).back);
}
void next_press(Scene& scene, Element& e) {
    shell::stop_all_audio(scene);
    build_song_page(scene, row_of(e.kind->n).next);
}

// The four numbered families of this unit, one definition each; the number is Kind::n, which
// the handlers read to find the song's row of song_table.
Kind title_button(int n) {
    return {.name = title_kind(n),
            .image = title_kind(n),
            .depth = shell::depth::button,
            .n = n,
            .groups = shell::in_hapus_objek,
            .label = "Lagu " + std::to_string(n),
            .on_create = n == 1 ? first_title_create : nullptr,
            .on_press = title_press};
}
Kind back_button(int n) {
    return {.name = back_kind(n),
            .image = "backsol",
            .depth = shell::depth::button,
            .n = n,
            .groups = shell::in_hapus_objek,
            .label = "Lagu sebelumnya",
            .on_press = back_press};
}
Kind next_button(int n) {
    return {.name = next_kind(n),
            .image = "nextsol",
            .depth = shell::depth::button,
            .n = n,
            .groups = shell::in_hapus_objek,
            .label = "Lagu berikutnya",
            .on_press = next_press};
}
Kind page_art(int n) {
    return {.name = page_art_kind(n),
            .image = page_art_kind(n),
            .depth = shell::depth::page_art,
            .n = n,
            .groups = shell::in_hapus_objek};
}

}  // namespace

void build_song_page(Scene& scene, int n) {
    if (!is_song(n)) return;
    shell::hapus_objek(scene);
    shell::LayoutClass layout = shell::layout_class(scene);
    double bottom_row_y = shell::layout_y(LayoutValue::bottom_row_y, layout);
    scene.create("object7sol", spot::list_x, bottom_row_y);
    scene.create(player_kind(n), spot::player_x, shell::layout_y(LayoutValue::player_y, layout),
                 shell::depth::player);
    scene.create(next_kind(n), spot::next_x, bottom_row_y);
    scene.create(back_kind(n), spot::back_x, bottom_row_y);
    scene.create(page_art_kind(n), 0, 0);
}

std::vector<Placement> song_list() {
    std::vector<Placement> out = {{"object34sol", spot::home_x, spot::home_y}};
    for (const SongRow& row : song_table) out.push_back({title_kind(row.n), title_x, row.title_y});
    return out;
}

void build_song_list(Scene& scene) {
    shell::stop_all_audio(scene);
    shell::hapus_objek(scene);
    for (const Placement& p : song_list()) scene.create(p.kind, p.x, p.y);
}

// A clear destroys in the order of registration, which the trace shows: a song page goes page
// art, player, back and next buttons, then the list button and the decorations.
void add_kinds(std::vector<Kind>& kinds) {
    for (Kind (*family)(int) : {title_button, page_art})
        for (const SongRow& row : song_table) kinds.push_back(family(row.n));
    add_player_kinds(kinds);
    for (Kind (*family)(int) : {back_button, next_button})
        for (const SongRow& row : song_table) kinds.push_back(family(row.n));

    using shell::depth::button, shell::depth::decoration, shell::in_hapus_objek, shell::in_daun;
    kinds.push_back({.name = "object7sol",
                     .image = "object7sol",
                     .depth = button,
                     .groups = in_hapus_objek,
                     .label = "Daftar lagu",
                     .on_create = list_button_create,
                     .on_step = list_button_step,
                     .on_press = list_button_press});
    kinds.push_back({.name = "object34sol",
                     .image = "object34sol",
                     .depth = button,
                     .groups = in_hapus_objek,
                     .label = "Beranda",
                     .on_press = home_room_press});
    kinds.push_back({.name = "o_mainsol",
                     .image = "o_mainsol",
                     .depth = button,
                     .groups = in_hapus_objek,
                     .label = "Sholawat & Lagu",
                     .on_step = room_control_step,
                     .on_press = room_control_press});
    // The cat outlives hapus_objek: only daun takes it.
    kinds.push_back({.name = "odaun",
                     .image = "odaun",
                     .depth = decoration,
                     .groups = in_hapus_objek | in_daun});
    kinds.push_back({.name = "ucing", .image = "ucing", .depth = decoration, .groups = in_daun});
    kinds.push_back({.name = "bintang",
                     .image = "bintang",
                     .depth = decoration,
                     .groups = in_hapus_objek | in_daun});
}

}  // namespace brisamo::songs
