// The songs subsystem: the song list, the song pages and the song player.
#pragma once

#include <array>
#include <vector>

#include "platform/scene/scene.hpp"

namespace brisamo::songs {

// Per song N: the y of its title button on the list (x 92), and the songs its back and next
// buttons open. The title ys are not evenly spaced.
struct SongRow {
    int n;
    double title_y;
    int back;
    int next;
};

inline constexpr std::array<SongRow, 19> song_table{{
    {1, 29, 19, 2},    {2, 57, 1, 3},     {3, 84, 2, 4},     {4, 109, 3, 5},
    {5, 136, 4, 6},    {6, 163, 5, 7},    {7, 190, 6, 8},    {8, 216, 7, 9},
    {9, 242, 8, 10},   {10, 269, 9, 11},  {11, 295, 10, 12}, {12, 322, 11, 13},
    {13, 348, 12, 14}, {14, 375, 13, 15}, {15, 401, 14, 16}, {16, 428, 15, 17},
    {17, 455, 16, 18}, {18, 481, 17, 19}, {19, 508, 18, 1},
}};

inline constexpr double title_x = 92;

void add_kinds(std::vector<Kind>& kinds);

}  // namespace brisamo::songs
