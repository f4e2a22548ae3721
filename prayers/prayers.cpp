// The prayer list, the prayer pages and their narration.
//
// The list and a page replace each other in place. The list backdrop `obdoa` is no member of
// hapus_objek, so it stays under a page (under `oputih`) until the next list build clears hapus;
// there is never more than one. A page narrates once: its page art starts `sounddN` in its first
// on_step and marks that in `sound1check`; only the replay button plays it again, and the
// back-to-list button (through build_prayer_list) silences it.
//
// The read-along is drawn by the page art itself, so the page keeps its elements: while the voice
// in its fields plays, its on_draw puts the light of each word being said (media/words.txt) under
// its own image, whose letters stand on a transparent ground. A replay starts a new voice at 0,
// so the light starts again at the first word; when the voice ends, or the page is left, there is
// no voice and no light. With the setting off the kind has no on_draw and draws as its image.
#include "prayers/prayers.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "brisamo_settings.hpp"
#include "engine/media/words.hpp"
#include "shell/toolkit.hpp"

namespace brisamo::prayers {

using shell::LayoutValue;

std::string title_kind(int n) {
    return shell::family_name("ojd#", n);
}
std::string page_art_kind(int n) {
    return shell::family_name("od#", n);
}
std::string replay_kind(int n) {
    return shell::family_name("oulangd#", n);
}
std::string narration(int n) {
    return shell::family_name("soundd#", n);
}

std::vector<std::pair<std::string, std::string>> PageFields::inspect() const {
    return {{"sound1check", std::to_string(sound1check)}};
}

namespace {

bool is_prayer(int n) {
    return n >= 1 && n <= shell::prayer_count;
}

void prayers_button_press(Scene& scene, Element&) {
    build_prayer_list(scene);
}

// ojd1 alone clears `daun` as it is created: all audio stops once more, and any flower, leaf,
// star, cat or heart still standing goes.
void first_title_create(Scene& scene, Element&) {
    shell::daun(scene);
}
// A title press stops nothing itself: nothing sounds on the list.
void title_press(Scene& scene, Element& e) {
    build_prayer_page(scene, e.kind->n);
}

void page_art_create(Scene&, Element& e) {
    e.make_fields<PageFields>().sound1check = 0;
}
// Starts prayer n's narration once and hands its voice to the page art, when there is one.
void narrate(Scene& scene, int n, PageFields* fields) {
    audio::Engine& engine = scene.audio();
    const audio::Handle voice = engine.play_once(engine.sound(narration(n)));
    if (fields != nullptr) fields->voice = voice;
}

void page_art_step(Scene& scene, Element& e) {
    PageFields* fields = e.get<PageFields>();
    if (fields == nullptr || fields->sound1check != 0) return;
    narrate(scene, e.kind->n, fields);
    fields->sound1check = 1;
}

// How far each band of a light's rounded corners steps in, from the outermost: a circle of
// radius read_along::radius met at the middle of each unit-high band.
constexpr double corner_steps[] = {2.8, 1.4, 0.7, 0.25};
static_assert(std::size(corner_steps) == static_cast<std::size_t>(read_along::radius));

void draw_light(Scene& scene, const media::Box& image_area, const media::Box& word) {
    const double left = image_area.left + word.left, right = image_area.left + word.right;
    const double top = image_area.top + word.top, bottom = image_area.top + word.bottom;
    const double r = read_along::radius;
    scene.fill_rect(left, top + r, right, bottom - r);
    for (std::size_t band = 0; band < std::size(corner_steps); ++band) {
        const double in = corner_steps[band], y = static_cast<double>(band);
        scene.fill_rect(left + in, top + y, right - in, top + y + 1);
        scene.fill_rect(left + in, bottom - y - 1, right - in, bottom - y);
    }
}

void page_art_draw(Scene& scene, Element& e) {
    const int image = scene.image_index(e.kind->image);
    const PageFields* fields = e.get<PageFields>();
    const audio::Engine& engine = scene.audio();
    if (fields != nullptr && engine.is_playing(fields->voice)) {
        const double at = engine.position(fields->voice);
        const Rgb before = scene.color();
        scene.set_color(read_along::light);
        for (const media::Word& word : scene.images().words().of(image))
            if (word.said_at(at)) draw_light(scene, scene.images().area(image, e.x, e.y), word.box);
        scene.set_color(before);
    }
    scene.draw_image(image, 0, e.x, e.y);
}

void replay_press(Scene& scene, Element& e) {
    shell::stop_all_audio(scene);
    Element* page = scene.first(page_art_kind(e.kind->n));
    narrate(scene, e.kind->n, page ? page->get<PageFields>() : nullptr);
}

void back_to_list_create(Scene& scene, Element&) {
    scene.create("obunga", spot::flower_x, spot::flower_y);
}
void back_to_list_step(Scene& scene, Element&) {
    shell::keep_awake(scene);
}
void back_to_list_press(Scene& scene, Element&) {
    build_prayer_list(scene);
}

// The prayers' titles as the pages show them, prayer 1 first: the title buttons' labels.
constexpr std::array<std::string_view, 12> titles{
    "Doa Sebelum Tidur",      "Doa Bangun Tidur",      "Doa Sebelum Makan",
    "Doa Sesudah Makan",      "Doa Masuk Kamar Mandi", "Doa Keluar Kamar Mandi",
    "Doa untuk Ayah dan Ibu", "Doa Sebelum Belajar",   "Doa Keluar Rumah",
    "Doa Masuk Rumah",        "Doa Bercermin",         "Doa Naik Kendaraan"};

// The three numbered families, one definition each; the prayer number is Kind::n.
Kind title_button(int n) {
    return {.name = title_kind(n),
            .image = title_kind(n),
            .depth = shell::depth::button,
            .n = n,
            .groups = shell::in_hapus_objek,
            .label = std::string(titles.at(static_cast<std::size_t>(n - 1))),
            .on_create = n == 1 ? first_title_create : nullptr,
            .on_press = title_press};
}
Kind page_art(int n) {
    return {.name = page_art_kind(n),
            .image = page_art_kind(n),
            .depth = shell::depth::page_art,
            .n = n,
            .groups = shell::in_hapus_objek,
            .on_create = page_art_create,
            .on_step = page_art_step,
            .on_draw = settings::read_along ? page_art_draw : nullptr};
}
Kind replay_button(int n) {
    return {.name = replay_kind(n),
            .image = "oulangd",
            .depth = shell::depth::button,
            .n = n,
            .groups = shell::in_hapus_objek,
            .label = "Ulangi doa",
            .on_press = replay_press};
}

}  // namespace

void build_prayer_list(Scene& scene) {
    shell::stop_all_audio(scene);
    shell::hapus_objek(scene);
    shell::hapus(scene);
    scene.create("obdoa", 0, 0);
    for (const GridSpot& s : grid) scene.create(title_kind(s.n), s.x, s.y);
    scene.create("exitawal", spot::home_x, spot::home_y);
}

void build_prayer_page(Scene& scene, int n) {
    if (!is_prayer(n)) return;
    shell::hapus_objek(scene);
    scene.create("oputih", 0, 0);
    scene.create(page_art_kind(n), 0, 0);
    double bottom_row_y = shell::layout_y(scene, LayoutValue::bottom_row_y);
    scene.create("object394", spot::back_to_list_x, bottom_row_y);
    scene.create(replay_kind(n), spot::replay_x, bottom_row_y);
}

std::string check_read_along_media(const media::ImageSet& images, const audio::Engine& audio) {
    if (!settings::read_along) return {};
    for (const GridSpot& s : grid) {
        const std::string page = page_art_kind(s.n);
        const auto words = images.words().of(images.find(page));
        for (const char* part : {"arabic", "latin"})
            if (std::none_of(words.begin(), words.end(),
                             [&](const media::Word& w) { return w.part == part; }))
                return "words.txt: " + page + " has no " + part + " words to light";
        const double length = audio.length(audio.sound(narration(s.n)));
        for (const media::Word& w : words)
            if (w.end > length)
                return "words.txt: " + page + "'s " + w.part + " word " + std::to_string(w.index) +
                       " ends after " + narration(s.n) + " does";
    }
    return {};
}

void add_kinds(std::vector<Kind>& kinds) {
    for (Kind (*family)(int) : {title_button, page_art, replay_button})
        for (const GridSpot& s : grid) kinds.push_back(family(s.n));

    using shell::depth::button, shell::in_hapus_objek, shell::in_hapus, shell::in_daun;
    kinds.push_back({.name = "odoa",
                     .image = "odoa",
                     .depth = button,
                     .groups = in_hapus_objek,
                     .label = "Doa Harian",
                     .on_press = prayers_button_press});
    kinds.push_back(
        {.name = "obdoa", .image = "obdoa", .depth = shell::depth::backdrop, .groups = in_hapus});
    kinds.push_back({.name = "oputih",
                     .image = "oputih",
                     .depth = shell::depth::page_backdrop,
                     .groups = in_hapus_objek});
    kinds.push_back({.name = "object394",
                     .image = "object394",
                     .depth = button,
                     .groups = in_hapus_objek | in_hapus,
                     .label = "Daftar doa",
                     .on_create = back_to_list_create,
                     .on_step = back_to_list_step,
                     .on_press = back_to_list_press});
    kinds.push_back({.name = "obunga",
                     .image = "obunga",
                     .depth = shell::depth::decoration,
                     .groups = in_hapus_objek | in_daun});
}

}  // namespace brisamo::prayers
