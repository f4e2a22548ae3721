// The songs subsystem: the song list, the song pages and the songs room's control. The song
// player's own kinds live in songs/player.*; this unit decides where and when a player is
// created (on a song page, at depth shell::depth::player) and lets the next clear destroy it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/scene/scene.hpp"
#include "shell/toolkit.hpp"

namespace brisamo::songs {

// Per song N: the y of its title button on the list (x 92), and the songs its back and next
// buttons open. The title ys are not evenly spaced.
struct SongRow {
    int n;
    double title_y;
    int back;
    int next;
};

inline constexpr std::array<SongRow, shell::song_count> song_table{{
    {1, 29, 19, 2},    {2, 57, 1, 3},     {3, 84, 2, 4},     {4, 109, 3, 5},    {5, 136, 4, 6},
    {6, 163, 5, 7},    {7, 190, 6, 8},    {8, 216, 7, 9},    {9, 242, 8, 10},   {10, 269, 9, 11},
    {11, 295, 10, 12}, {12, 322, 11, 13}, {13, 348, 12, 14}, {14, 375, 13, 15}, {15, 401, 14, 16},
    {16, 428, 15, 17}, {17, 455, 16, 18}, {18, 481, 17, 19}, {19, 508, 18, 1},
}};
// One row for every song, in order: a row left out would be a song 0 the list cannot open.
static_assert([] {
    for (std::size_t i = 0; i < song_table.size(); ++i)
        if (song_table[i].n != static_cast<int>(i) + 1) return false;
    return true;
}());

inline constexpr double title_x = 92;

// Where the song page puts its elements (x; the ys of the bottom row, player, cat and star come
// from the layout class).
namespace spot {
inline constexpr double list_x = 217, back_x = 120, next_x = 310, player_x = 369;
inline constexpr double leaf_x = 40, leaf_y = 300, cat_x = -60, star_x = 407;
inline constexpr double home_x = 442, home_y = -1;  // the list's home-room button
}  // namespace spot

// The kind names of the five families for song n (1 ... 19).
std::string title_kind(int n);     // jNsol
std::string back_kind(int n);      // backNsol
std::string next_kind(int n);      // nextNsol
std::string page_art_kind(int n);  // o_Nsol; song 10's is o_10sol1
std::string player_kind(int n);    // oPlayer_MinimalistNsol

// Replaces whatever the songs room shows with song n's page. A number outside 1 ... 19 builds
// nothing and leaves the screen as it is.
void build_song_page(Scene& scene, int n);
// The song list in the order its elements are created: the home-room button at (442, -1), then
// the nineteen title buttons at (92, title y). The builder and the songs room's starting
// layout both place it.
std::vector<Placement> song_list();

// Replaces whatever the songs room shows with the song list.
void build_song_list(Scene& scene);

void add_kinds(std::vector<Kind>& kinds);

}  // namespace brisamo::songs
