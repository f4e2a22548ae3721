// The screen toolkit: the operations every screen is built from. The layout class and its table
// of positions, the three clear groups, the two audio helpers, keep-awake, the back key and the
// OS kind. It keeps no state of its own: everything it works on is the scene's live elements.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/scene.hpp"

namespace brisamo::shell {

enum class LayoutClass { short_screen, tall_screen };

std::string_view layout_class_name(LayoutClass layout);

// dp height = height / (density / 160): at most 720 is short, above is tall. A density that is
// not a positive number counts as 160; a height that is not positive is short.
LayoutClass layout_class(const DisplayMetrics& display);
LayoutClass layout_class(const Scene& scene);  // taken afresh from the device at every call

// Every position of the app that depends on the layout class.
enum class LayoutValue { bottom_row_y, player_y, play_button_y, loop_button_y, cat_y, star_y };

struct LayoutRow {
    LayoutValue value;
    std::string_view name;
    double short_y, tall_y;
};

inline constexpr LayoutRow layout_table[] = {
    {LayoutValue::bottom_row_y, "bottom-row y", 545, 507},
    {LayoutValue::player_y, "player y", 533, 496},
    {LayoutValue::play_button_y, "play button y", 568, 530},
    {LayoutValue::loop_button_y, "loop button y", 569, 531},
    {LayoutValue::cat_y, "cat y", 438, 401},
    {LayoutValue::star_y, "star y", 496, 460},
};

double layout_y(LayoutValue value, LayoutClass layout);
double layout_y(const Scene& scene, LayoutValue value);  // with the class taken now

// Clear groups: fixed sets of element kinds whose elements are destroyed together. A kind's
// groups are marks on the kind (Kind::groups), set by the subsystem that registers it:
//   kinds.push_back({.name = "odaun", ..., .groups = shell::in_hapus_objek | shell::in_daun});
// A clear destroys the members' elements kind by kind in the order the kinds were registered.
enum class ClearGroup { hapus_objek, hapus, daun };

inline constexpr ClearGroups mark(ClearGroup group) {
    return ClearGroups{1} << static_cast<unsigned>(group);
}
inline constexpr ClearGroups in_hapus_objek = mark(ClearGroup::hapus_objek);
inline constexpr ClearGroups in_hapus = mark(ClearGroup::hapus);
inline constexpr ClearGroups in_daun = mark(ClearGroup::daun);

// The names of the kinds marked with `group`, in the order a clear destroys them.
std::vector<std::string> clear_group_members(const std::vector<Kind>& kinds, ClearGroup group);
void clear(Scene& scene, ClearGroup group);  // daun stops all audio first
void hapus_objek(Scene& scene);
void hapus(Scene& scene);
void daun(Scene& scene);

// Starts a new voice of the named sound from its start offset, priority 10, not looped.
void play_once(Scene& scene, std::string_view sound);
void stop_all_audio(Scene& scene);

// Asks the device to keep its screen on, on Android and iOS only.
void keep_awake(Scene& scene);
// True in the frame the back key went down, unless a dialog (a modal kind) shows: then the key
// is the dialog's own, which reads it from the scene.
bool back_key_pressed(const Scene& scene);
OsKind os_kind(const Scene& scene);

// The kind names of a numbered family: pattern with one `#` for the number, 1 ... count.
std::vector<std::string> family_names(std::string_view pattern, int count);
std::string family_name(std::string_view pattern, int n);

// Default depths: backdrops under page art, page art under decorations, decorations under
// buttons; the song player is created at player_depth, over everything else.
namespace depth {
inline constexpr int backdrop = 300;       // obcover, obdoa, tang
inline constexpr int page_backdrop = 200;  // oputih, over the prayer list's backdrop
inline constexpr int page_art = 100;       // od1 ... od12, the song pages' art
inline constexpr int decoration = 0;       // flower, leaf, cat, star, heart
inline constexpr int button = -10;         // everything that can be pressed
inline constexpr int dialog = -5000;       // the parental gate, over every button of a screen
inline constexpr int player = -10000;      // the song player, given explicitly at creation
}  // namespace depth

inline constexpr int prayer_count = 12;
inline constexpr int song_count = 19;

}  // namespace brisamo::shell
