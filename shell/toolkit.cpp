/*
 * Turns device metrics into positions, builds numbered names, and wraps the scene and audio
 * operations shared by the screens. Positions are looked up from the layout class, and the three
 * named clears all pass through one function that destroys elements by group mark.
 */
#include "shell/toolkit.hpp"

#include <cmath>

#include "engine/audio/engine.hpp"

namespace brisamo::shell {

std::string_view layout_class_name(LayoutClass layout) {
    return layout == LayoutClass::short_screen ? "short" : "tall";
}

// For example, 1920 pixels at 480 dpi give 1920 / 3 = 640 and the short layout, while 2400 pixels
// give 800 and the tall one.
LayoutClass layout_class(const DisplayMetrics& display) {
    double density = display.vdpi;
    // The negated comparison also catches NaN; infinity passes it and needs the second test, or
    // the dp height would come out as 0.
    if (!(density > 0) || !std::isfinite(density)) density = 160;
    if (!(display.height_px > 0)) return LayoutClass::short_screen;
    double dp_height = display.height_px / (density / 160.0);
    return dp_height <= 720 ? LayoutClass::short_screen : LayoutClass::tall_screen;
}

LayoutClass layout_class(const Scene& scene) {
    return layout_class(scene.services().display());
}

double layout_y(LayoutValue value, LayoutClass layout) {
    for (const LayoutRow& row : layout_table)
        if (row.value == value)
            return layout == LayoutClass::short_screen ? row.short_y : row.tall_y;
    // Reached only by a value with no row in the table, so a new LayoutValue needs its row too.
    return 0;
}

double layout_y(const Scene& scene, LayoutValue value) {
    return layout_y(value, layout_class(scene));
}

// Replaces the first `#` only, so "od#" with 12 gives "od12"; a pattern without one comes back
// unchanged.
std::string family_name(std::string_view pattern, int n) {
    std::string name(pattern);
    auto at = name.find('#');
    if (at != std::string::npos) name.replace(at, 1, std::to_string(n));
    return name;
}

std::vector<std::string> family_names(std::string_view pattern, int count) {
    std::vector<std::string> names;
    for (int n = 1; n <= count; ++n) names.push_back(family_name(pattern, n));
    return names;
}

// The marks are single bits: a kind in hapus_objek and hapus carries 1 | 2 = 3 and is listed for
// either group.
std::vector<std::string> clear_group_members(const std::vector<Kind>& kinds, ClearGroup group) {
    std::vector<std::string> names;
    for (const Kind& kind : kinds)
        if (kind.groups & mark(group)) names.push_back(kind.name);
    return names;
}

// The other two groups leave audio to their callers and to the destroyed elements' own handlers.
void clear(Scene& scene, ClearGroup group) {
    if (group == ClearGroup::daun) stop_all_audio(scene);
    scene.destroy_marked(mark(group));
}

void hapus_objek(Scene& scene) {
    clear(scene, ClearGroup::hapus_objek);
}
void hapus(Scene& scene) {
    clear(scene, ClearGroup::hapus);
}
void daun(Scene& scene) {
    clear(scene, ClearGroup::daun);
}

// The voice's handle is dropped, so a caller that must follow its voice has to use the engine
// directly.
void play_once(Scene& scene, std::string_view sound) {
    audio::Engine& engine = scene.audio();
    engine.play_once(engine.sound(sound));
}

void stop_all_audio(Scene& scene) {
    scene.audio().stop_all();
}

void keep_awake(Scene& scene) {
    OsKind os = scene.services().os_kind();
    if (os == OsKind::android || os == OsKind::ios) scene.services().keep_awake();
}

// While a dialog (the parental gate) shows, the back key is the dialog's: it closes it, and
// the controls beneath do not also end the app on it.
bool back_key_pressed(const Scene& scene) {
    return scene.back_key_pressed() && !scene.modal_shown();
}

OsKind os_kind(const Scene& scene) {
    return scene.services().os_kind();
}

}  // namespace brisamo::shell
