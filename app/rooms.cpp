// The three rooms and their starting layouts. Each room's table lists its elements in the order
// they are created; `bottom_row` places an element at the bottom-row y of the layout class
// taken when the room starts. A screen that a builder also lays out (the home screen, the song
// list) comes from that builder's own table. docs/rooms.md shows the layouts with their reasons.
#include <string_view>

#include "app/app.hpp"
#include "shell/shell.hpp"
#include "shell/toolkit.hpp"
#include "songs/songs.hpp"

namespace brisamo::app {

namespace {

struct Spot {
    std::string_view kind;
    double x = 0, y = 0;
    bool bottom_row = false;
};

std::vector<Placement> place(Scene& scene, std::initializer_list<Spot> spots,
                             std::vector<Placement> out = {}) {
    double bottom_row_y = shell::layout_y(scene, shell::LayoutValue::bottom_row_y);
    for (const Spot& spot : spots)
        out.push_back({std::string(spot.kind), spot.x, spot.bottom_row ? bottom_row_y : spot.y});
    return out;
}

// The home room: the home screen as build_home_screen lays it out, the share button and the
// banner. No interstitial here, so none shows on leaving the first screen of the app.
std::vector<Placement> home_room(Scene& scene) {
    return place(scene, {{"o_share", 420, 400}, {"o_iklan", 0, 0}}, shell::home_screen(scene));
}

// The songs room: the song list as build_song_list lays it out, the songs-room badge and the
// interstitial.
std::vector<Placement> songs_room(Scene& scene) {
    return place(scene, {{"o_mainsol", 446, 96}, {"ads_tolven", 0, 0}}, songs::song_list());
}

// The exit room: thanks, the publisher's other apps, sharing, quitting or going home.
std::vector<Placement> exit_room(Scene& scene) {
    return place(scene, {
                            {"tang", 0, 0},
                            {"love", 380, 60},
                            {"oedukasi", 40, 250},
                            {"object763", 290, 250},
                            {"object254", 40, 370},
                            {"object355", 290, 370},
                            {"o_share", 40, 505},
                            {"exitgame", 225, 505},
                            {"o_biru", 410, 505},
                            {"ads_tolven", 0, 0},
                        });
}

}  // namespace

std::vector<Room> rooms() {
    return {
        {"rm_awal", Rgb{255, 244, 214}, home_room},
        {"rm_main", Rgb{226, 244, 255}, songs_room},
        {"rm_awal1", Rgb{255, 236, 244}, exit_room},
    };
}

}  // namespace brisamo::app
