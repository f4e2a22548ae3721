#include "shell/toolkit.hpp"

#include <cmath>

#include "engine/audio/engine.hpp"

namespace brisamo::shell {

std::string_view layout_class_name(LayoutClass layout) {
    return layout == LayoutClass::short_screen ? "short" : "tall";
}

LayoutClass layout_class(const DisplayMetrics& display) {
    double density = display.vdpi;
    if (!(density > 0) || !std::isfinite(density)) density = 160;
    if (!(display.height_px > 0)) return LayoutClass::short_screen;
    double dp_height = display.height_px / (density / 160.0);
    return dp_height <= 720 ? LayoutClass::short_screen : LayoutClass::tall_screen;
}

LayoutClass layout_class(const Scene& scene) { return layout_class(scene.services().display()); }

double layout_y(LayoutValue value, LayoutClass layout) {
    for (const LayoutRow& row : layout_table)
        if (row.value == value) return layout == LayoutClass::short_screen ? row.short_y : row.tall_y;
    return 0;
}

double layout_y(const Scene& scene, LayoutValue value) {
    return layout_y(value, layout_class(scene));
}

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

namespace {

std::vector<std::string> make_hapus_objek() {
    std::vector<std::string> kinds;
    auto add_family = [&](std::string_view pattern, int count) {
        for (auto& name : family_names(pattern, count)) kinds.push_back(std::move(name));
    };
    add_family("j#sol", song_count);
    for (int n = 1; n <= song_count; ++n)  // song 10's page art is o_10sol1
        kinds.push_back(n == 10 ? "o_10sol1" : family_name("o_#sol", n));
    add_family("oPlayer_Minimalist#sol", song_count);
    add_family("back#sol", song_count);
    add_family("next#sol", song_count);
    add_family("ojd#", prayer_count);
    add_family("od#", prayer_count);
    add_family("oulangd#", prayer_count);
    for (const char* name : {"odoa", "osolawat", "exitpromo", "exitawal", "oputih", "object394",
                             "object7sol", "object34sol", "o_mainsol", "obunga", "odaun",
                             "bintang", "love", "tang", "o_share", "exitgame"})
        kinds.emplace_back(name);
    return kinds;
}

}  // namespace

const std::vector<std::string>& clear_group_members(ClearGroup group) {
    static const std::vector<std::string> hapus_objek_kinds = make_hapus_objek();
    static const std::vector<std::string> hapus_kinds = {
        "o_biru", "o_hejo", "o_merah", "o_ungu", "o_oreny", "obcover", "obdoa", "object394",
        "exitawal"};
    static const std::vector<std::string> daun_kinds = {"obunga", "odaun", "bintang", "love",
                                                        "ucing"};
    switch (group) {
        case ClearGroup::hapus_objek: return hapus_objek_kinds;
        case ClearGroup::hapus: return hapus_kinds;
        case ClearGroup::daun: return daun_kinds;
    }
    return daun_kinds;
}

void clear(Scene& scene, ClearGroup group) {
    if (group == ClearGroup::daun) stop_all_audio(scene);
    for (const std::string& kind : clear_group_members(group)) scene.destroy_all(kind);
}

void hapus_objek(Scene& scene) { clear(scene, ClearGroup::hapus_objek); }
void hapus(Scene& scene) { clear(scene, ClearGroup::hapus); }
void daun(Scene& scene) { clear(scene, ClearGroup::daun); }

void play_once(Scene& scene, std::string_view sound) {
    audio::Engine& engine = scene.audio();
    engine.play_once(engine.sound(sound));
}

void stop_all_audio(Scene& scene) { scene.audio().stop_all(); }

void keep_awake(Scene& scene) {
    OsKind os = scene.services().os_kind();
    if (os == OsKind::android || os == OsKind::ios) scene.services().keep_awake();
}

// While a dialog (the parental gate) shows, the back key is the dialog's: it closes it, and
// the controls beneath do not also end the app on it.
bool back_key_pressed(const Scene& scene) {
    return scene.back_key_pressed() && !scene.modal_shown();
}

OsKind os_kind(const Scene& scene) { return scene.services().os_kind(); }

}  // namespace brisamo::shell
