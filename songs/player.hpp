// The song player: the nineteen kinds oPlayer_Minimalist1sol ... oPlayer_Minimalist19sol, one
// definition with the song number in Kind::n. A player draws itself (seek bar, elapsed and total
// time, knob, play and loop buttons), reads the pointer's global state every frame and makes its
// own hit tests (it has no on_press), and owns at most one voice of its song: it starts the song
// by itself in its first frame and stops it when it is destroyed.
//
// The handle rule: `snd` is that one voice while it exists and the song itself while none does,
// so a seek with no voice moves the song's start offset and the next start begins there.
// docs/player.md describes the states and fields in brief.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/engine.hpp"
#include "engine/draw.hpp"
#include "engine/scene/scene.hpp"
#include "shell/toolkit.hpp"

namespace brisamo::songs {

// Everything a player keeps. Coordinates are room units, times seconds, flags 0 or 1.
struct PlayerFields : Fields {
    int current = 0;                                       // index of this player's song in `sound`
    std::array<audio::Handle, shell::song_count> sound{};  // index i: song i + 1 (sounds_config)
    audio::Handle snd;                                     // the voice, or the song itself
    double length = 0;                                     // the song's length, read every frame
    double position = 0;                                   // position of `snd`, read every frame
    double x_bar = 0;                                      // left end of the seek bar
    double y_bar = 0;                                      // centre line of the seek bar
    double size_bar_x = 180;                               // length of the bar
    double size_bar_y = 0.25;                              // half-height of the bar
    double btn = 0;                                        // x of the knob
    int play = 1;                                          // 1: the song is to sound
    int loop = 0;
    int a0 = 1;                  // drag mode: the knob follows the pointer
    double mouse_xprevious = 0;  // pointer x as of the previous frame
    double mouse_hspeed = 0;     // |pointer x - mouse_xprevious|
    double p = 0;                // knob fraction (btn - x_bar) / size_bar_x
    double x_btn_play = 435, y_btn_play = 0;
    double x_btn_loop = 45, y_btn_loop = 0;
    int spr_button = -1, spr_play = -1, spr_loop = -1;  // image indices; -1 where missing
    int img_play = 0, img_loop = 0;                     // frames to draw
    int colli_area0 = 0, colli_btn_play = 0, colli_btn_loop = 0;

    std::vector<std::pair<std::string, std::string>> inspect() const override;
};

// The colours the player draws with.
inline constexpr Rgb bar_grey{205, 205, 205};
inline constexpr Rgb elapsed_orange{255, 84, 0};
inline constexpr Rgb total_grey{128, 128, 128};

// "MM:SS": minutes and seconds each at least two digits, longer minutes shown whole ("100:00").
// Negative and non-finite times show as "00:00".
std::string time_label(double seconds);

// Fills `sound` with the recordings lagu1 ... lagu19.
void sounds_config(const Scene& scene, PlayerFields& f);
// mouse_hspeed <- horizontal distance of the pointer from mouse_xprevious; then remember it.
void mouse_mov(const Scene& scene, PlayerFields& f);

// The name of song N's recording, "lagu7" for 7.
std::string song_sound_name(int n);

// One line naming what the player needs and the media lack (its three images, the nineteen
// songs), or an empty string. The player runs without them: a missing image is not drawn and
// its touch box shrinks to the button's position, a missing song never sounds.
std::string check_player_media(const media::ImageSet& images, const audio::Engine& audio);

void add_player_kinds(std::vector<Kind>& kinds);

}  // namespace brisamo::songs
