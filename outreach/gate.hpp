// The parental gate `ujian` (a test for grown-ups): a dialog in front of every way out of the app
// (the four store link buttons and the share button), so that a child does not leave the app, or
// message someone, by pressing around, nor by pressing and holding at random.
//
// A press on one of those buttons shows the gate over the current screen instead of acting. The
// gate asks for a sum written in words ("tujuh tambah lima") whose answer always has two digits
// (10 to 18). The answer is typed on a keypad of ten digits, one tap a digit ("Hapus" empties
// it), and the "OK" key is held for two seconds while a bar fills; the gate judges when the
// finger lifts. A passed gate does exactly what the press would have done without it (the same
// address opened, the same text shared). A wrong answer (anything but the two right digits
// under a held "OK", or a third digit typed) turns the gate into a calm message: no sum is asked
// for a while, 30 s after the first wrong answer, then 60, 120, 240 and at most 300 s after each
// further one, counted while the app runs and forgotten when it ends; the wait shows its seconds,
// and when it is over the gate asks a new sum. The close button or the back key dismisses the gate
// at any time, and nothing else happens. Taps alone never decide anything. A child pressing and
// holding at random passes one sum in more than a hundred (docs/privacy.md has the measure).
//
// While it shows, presses and the back key reach only the gate (a modal kind), so the buttons
// beneath do not act through it, and the front end hides the ads banner (engine/front_end). A
// room change takes it away like every element.
//
// Whether it is on is a setting per OS kind (`parental_gate`, app/settings.txt), which a test,
// the simulator or the desktop's --gate may switch (Services::parental_gate). docs/rooms.md has
// its layout, docs/privacy.md the reasons for its task.
#pragma once

#include <array>
#include <cstdint>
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

// The keypad: keys 0 ... 9 type their digit, then the key that empties the answer and the key
// that is held to give it.
inline constexpr int gate_key_count = 12;
inline constexpr int gate_clear_key = 10;
inline constexpr int gate_ok_key = 11;
inline constexpr int gate_answer_digits = 2;

// The waits after wrong answers, in frames: the first (30 s), doubled after each further one,
// and the longest (5 min).
inline constexpr std::int64_t gate_first_wait_frames = 30 * frames_per_second;
inline constexpr std::int64_t gate_longest_wait_frames = 300 * frames_per_second;
// The wait after the `wrong`-th wrong answer (1 for the first).
std::int64_t gate_wait_frames(int wrong);

// One sum of the gate: a + b, each 1 ... 9 (shown as words), a + b from 10 to 18.
struct GateQuestion {
    int a = 0, b = 0;
};
// The sum asked by a gate that opens (or asks anew) in `frame`: every answer 10 ... 18 comes as
// often, and each with every pair of numbers that makes it.
GateQuestion gate_question(std::uint64_t frame);

// Where the gate's parts stand, relative to the gate's position (it is created at (0, 0), so
// these are room units). Each part is an image of the media set (press areas from images.txt).
struct GateSpot {
    double x = 0, y = 0;
};
inline constexpr GateSpot gate_close_spot{436, 64};                                 // ujian_tutup
inline constexpr std::array<GateSpot, 2> gate_word_spots{{{50, 196}, {340, 196}}};  // ujian_kata
// The two boxes the typed digits show in, each of a key's size (a digit's label fits it).
inline constexpr std::array<GateSpot, gate_answer_digits> gate_answer_spots{
    {{188, 262}, {272, 262}}};
inline constexpr double gate_answer_w = 80, gate_answer_h = 64;
// The keys, in the order of their numbers: 0 ... 9, "Hapus", "OK" (ujian_pilihan).
inline constexpr std::array<GateSpot, gate_key_count> gate_key_spots{{
    {414, 418},  // 0
    {46, 342},
    {138, 342},
    {230, 342},
    {322, 342},
    {414, 342},  // 1 ... 5
    {46, 418},
    {138, 418},
    {230, 418},
    {322, 418},  // 6 ... 9
    {46, 494},   // Hapus
    {414, 494},  // OK
}};
// The images: the panel (the kind's own, the whole room, dimmed), the close button, the number
// words 1 ... 9 (frames 0 ... 8), the keys' labels (frames 0 ... 9 the digits, 10 "Hapus",
// 11 "OK") and a key (frames: waiting, held, held long enough).
inline constexpr std::array<std::string_view, 5> gate_images{"ujian", "ujian_tutup", "ujian_kata",
                                                             "ujian_angka", "ujian_pilihan"};

// How long a wrong answer keeps the gate from asking, and how many there were, while the app
// runs (Scene::kept).
struct GateWait : Fields {
    int wrong = 0;
    std::uint64_t until_frame = 0;  // no sum is asked before this frame
};

// The gate's state, in the element's fields.
struct GateFields : Fields {
    WayOut way_out;
    bool waiting = false;          // a wrong answer's wait: the message shows, no sum
    std::uint64_t wait_until = 0;  // the frame the wait ends in (GateWait)
    GateQuestion question;
    std::string typed;                             // the digits typed so far, at most two
    int held = -1;                                 // the key held since a press on it, -1 for none
    int held_frames = 0;                           // frames it has been held, from the press on
    std::array<int, 5> image{-1, -1, -1, -1, -1};  // indices of gate_images, -1 where missing

    std::vector<std::pair<std::string, std::string>> inspect() const override;
};

// The gate for the scene's device: the switch if one is set, else the setting for its OS kind.
bool gate_on(const Scene& scene);

// What every way out calls: with the gate off, does it at once; with it on, shows the gate
// (one at a time) and keeps the way out for a pass.
void leave_app(Scene& scene, WayOut way_out);

// The gate as a tester reaches it (the simulator, the tests, the monkey): its controls' boxes,
// the right answer and what has been typed and held. Nothing while no gate shows.
struct GateView {
    media::Box close;
    std::array<media::Box, gate_key_count> keys{};
    bool waiting = false;
    int seconds_left = 0;  // of the wait, while waiting
    std::string answer;    // the two digits of the sum's answer ("" while waiting)
    std::string typed;
    int held = -1;
    int held_frames = 0;
};
std::optional<GateView> gate_view(const Scene& scene);

// One line naming the gate's images the media lack or hold with too few frames, or "".
std::string check_gate_media(const media::ImageSet& images);

void add_gate_kind(std::vector<Kind>& kinds);

}  // namespace brisamo::outreach
