// The parental gate `ujian` (a test for grown-ups): a dialog in front of every way out of the app (the four store
// link buttons and the share button), so that a child who cannot read yet does not leave the
// app, or message someone, by pressing around.
//
// A press on one of those buttons shows the gate over the current screen instead of acting. The
// gate asks for a sum written in words ("tujuh tambah lima") and offers six numbers; the right
// one has to be held for two seconds while a bar fills, and the gate judges when the finger
// lifts. A passed gate does exactly what the press would have done without it (the same address
// opened, the same text shared); a wrong number held to the end fails it, its close button or
// the back key dismisses it: either way the gate goes and nothing else happens. Taps alone never
// decide anything. While it shows, presses and the back key reach only the gate (a modal kind),
// so the buttons beneath do not act through it. A room change takes it away like every element.
//
// Whether it is on is a setting per OS kind (`parental_gate`, app/settings.txt), which a test,
// the simulator or the desktop's --gate may switch (Services::parental_gate). docs/rooms.md has
// its layout, docs/privacy.md the reasons for its task.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/clock.hpp"
#include "engine/media/images.hpp"
#include "engine/scene/scene.hpp"

namespace brisamo::outreach {

// A way out of the app: an address to open or a text to share, exactly as the button asked.
struct WayOut {
    enum class Kind { open_url, share };
    Kind kind = Kind::open_url;
    std::string target;  // the address, or the text
};

inline constexpr std::string_view gate_kind = "ujian";
inline constexpr int gate_hold_frames = 2 * frames_per_second;  // two seconds
inline constexpr int gate_choice_count = 6;

// One sum of the gate: a + b, each 1 ... 9 (shown as words), and the six numbers offered.
struct GateQuestion {
    int a = 0, b = 0;
    std::array<int, gate_choice_count> choices{};
};

// The sums the gate asks, one taken by the frame in which the gate opens; the right number
// stands at every place of the six, twice each.
extern const std::array<GateQuestion, 12> gate_questions;

// Where the gate's parts stand, relative to the gate's position (it is created at (0, 0), so
// these are room units). Each part is an image of the media set (press areas from images.txt).
struct GateSpot {
    double x = 0, y = 0;
};
inline constexpr GateSpot gate_close_spot{436, 104};  // ujian_tutup
inline constexpr std::array<GateSpot, 2> gate_word_spots{{{50, 208}, {340, 208}}};  // ujian_kata
inline constexpr std::array<GateSpot, gate_choice_count> gate_choice_spots{
    {{55, 272}, {205, 272}, {355, 272}, {55, 382}, {205, 382}, {355, 382}}};  // ujian_pilihan
// The images: the panel (the kind's own, the whole room, dimmed), the close button, the number
// words 1 ... 9 (frames 0 ... 8), the numerals 0 ... 18 (frames 0 ... 18) and a choice's card
// (frames: waiting, held, held long enough).
inline constexpr std::array<std::string_view, 5> gate_images{
    "ujian", "ujian_tutup", "ujian_kata", "ujian_angka", "ujian_pilihan"};

// The gate's state, in the element's fields.
struct GateFields : Fields {
    WayOut way_out;
    int question = 0;     // index into gate_questions
    int held = -1;        // the choice held since a press on it, -1 for none
    int held_frames = 0;  // frames it has been held, from the press on
    std::array<int, 5> image{-1, -1, -1, -1, -1};  // indices of gate_images, -1 where missing

    std::vector<std::pair<std::string, std::string>> inspect() const override;
};

// The gate for the scene's device: the switch if one is set, else the setting for its OS kind.
bool gate_on(const Scene& scene);

// What every way out calls: with the gate off, does it at once; with it on, shows the gate
// (one at a time) and keeps the way out for a pass.
void leave_app(Scene& scene, WayOut way_out);

// The gate as a tester reaches it (the simulator, the tests, the monkey): its controls' boxes
// and which choice is right. Nothing while no gate shows.
struct GateView {
    media::Box close;
    std::array<media::Box, gate_choice_count> choices{};
    int right = -1;
    int held = -1;
    int held_frames = 0;
};
std::optional<GateView> gate_view(const Scene& scene);

// One line naming the gate's images the media lack or hold with too few frames, or "".
std::string check_gate_media(const media::ImageSet& images);

void add_gate_kind(std::vector<Kind>& kinds);

}  // namespace brisamo::outreach
