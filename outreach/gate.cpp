#include "outreach/gate.hpp"

#include <algorithm>
#include <string_view>

#include "brisamo_settings.hpp"
#include "shell/toolkit.hpp"

namespace brisamo::outreach {

std::int64_t gate_wait_frames(int wrong) {
    std::int64_t wait = gate_first_wait_frames;
    for (int i = 1; i < wrong && wait < gate_longest_wait_frames; ++i) wait *= 2;
    return std::min(wait, gate_longest_wait_frames);
}

GateQuestion gate_question(std::uint64_t frame) {
    // The answer first, so that each of 10 ... 18 comes as often; then one of the 19 - answer
    // pairs of numbers 1 ... 9 that make it.
    const int answer = 10 + static_cast<int>(frame % 9);
    const int pairs = 19 - answer;
    const int a = answer - 9 + static_cast<int>((frame / 9) % static_cast<std::uint64_t>(pairs));
    return {a, answer - a};
}

namespace {

enum GateImage { panel, close_button, words, labels, key };
enum KeyFrame { key_up, key_held, key_held_long_enough };

constexpr std::string_view wait_name = "ujian.wait";  // Scene::kept
// The quiet colours of the parts drawn as text and boxes: dark grey ink on the panel's white.
constexpr Rgb ink{55, 58, 64}, soft_ink{96, 100, 108}, box_edge{150, 154, 160},
    box_face{255, 255, 255};

std::string answer_of(const GateQuestion& q) {
    return std::to_string(q.a + q.b);
}

media::Box part_box(const Scene& scene, const Element& gate, int image, GateSpot spot) {
    if (image < 0) return {};  // a part whose image is missing cannot be pressed
    return scene.images().area(image, gate.x + spot.x, gate.y + spot.y);
}

media::Box key_box(const Scene& scene, const Element& gate, const GateFields& f, int i) {
    return part_box(scene, gate, f.image[key], gate_key_spots[static_cast<std::size_t>(i)]);
}

void act(Scene& scene, const WayOut& way_out) {
    if (way_out.kind == WayOut::Kind::open_url)
        scene.services().open_url(way_out.target);
    else
        scene.services().share_text(way_out.target);
}

void close_gate(Scene& scene) {
    scene.destroy_all(gate_kind);
}

// The wait's whole seconds still to come, at least 1 while it lasts.
int seconds_left(const Scene& scene, const GateFields& f) {
    const std::uint64_t now = scene.frame_number();
    constexpr std::uint64_t second = frames_per_second;
    return f.wait_until > now ? static_cast<int>((f.wait_until - now + second - 1) / second) : 0;
}

// A new sum, picked by the frame: a child cannot learn the digits to type.
void ask(Scene& scene, GateFields& f) {
    f.waiting = false;
    f.question = gate_question(scene.frame_number());
    f.typed.clear();
    f.held = -1;
    f.held_frames = 0;
}

// A wrong answer: no sum for a while, longer after each (GateWait), the message instead.
void wrong_answer(Scene& scene, GateFields& f) {
    GateWait& wait = scene.kept<GateWait>(wait_name);
    ++wait.wrong;
    wait.until_frame =
        scene.frame_number() + static_cast<std::uint64_t>(gate_wait_frames(wait.wrong));
    f.waiting = true;
    f.wait_until = wait.until_frame;
    f.typed.clear();
    f.held = -1;
    f.held_frames = 0;
}

// The finger lifted after a full hold of "OK": the right answer passes, anything else is
// wrong. Passed, the gate goes first, so the screen is as it was when the device's store or
// share sheet opens.
void judge(Scene& scene, GateFields& f) {
    if (f.typed != answer_of(f.question)) {
        wrong_answer(scene, f);
        return;
    }
    WayOut way_out = f.way_out;
    close_gate(scene);
    act(scene, way_out);
}

void gate_create(Scene& scene, Element& e) {
    GateFields& f = e.make_fields<GateFields>();
    for (std::size_t i = 0; i < gate_images.size(); ++i)
        f.image[i] = scene.image_index(gate_images[i]);
    ask(scene, f);
    f.wait_until = scene.kept<GateWait>(wait_name).until_frame;
    f.waiting = scene.frame_number() < f.wait_until;
}

// The press that opened the gate is not one of the gate's: the scene gives no press to an
// element created during the same phase.
void gate_press(Scene& scene, Element& e) {
    auto* f = e.get<GateFields>();
    if (!f) return;
    const PointerState& p = scene.pointer();
    // A full hold that lifted and pressed again within one frame is judged on the lift.
    if (f->held == gate_ok_key && f->held_frames >= gate_hold_frames) {
        judge(scene, *f);
        if (!scene.first(gate_kind)) return;
    }
    if (part_box(scene, e, f->image[close_button], gate_close_spot).contains(p.x, p.y)) {
        close_gate(scene);
        return;
    }
    f->held = -1;
    if (f->waiting) return;  // no keys while the wait lasts
    for (int i = 0; i < gate_key_count; ++i) {
        if (!key_box(scene, e, *f, i).contains(p.x, p.y)) continue;
        f->held = i;
        f->held_frames = 0;
        // A digit counts on its press, once. Every answer has two: a third is a wrong answer,
        // so a child's run of presses on the keys ends in a wait long before it gives the right
        // two digits and then a held "OK".
        if (i < 10 && f->typed.size() >= gate_answer_digits) {
            wrong_answer(scene, *f);
            return;
        }
        if (i < 10) f->typed += static_cast<char>('0' + i);
        if (i == gate_clear_key) f->typed.clear();
    }
    // Anywhere else on the gate a press does nothing.
}

void gate_step(Scene& scene, Element& e) {
    if (scene.back_key_pressed()) {  // the key is the gate's while it shows
                                     // (shell::back_key_pressed)
        close_gate(scene);
        return;
    }
    auto* f = e.get<GateFields>();
    if (!f) return;
    if (f->waiting && scene.frame_number() >= f->wait_until) ask(scene, *f);
    if (f->held < 0) return;
    const PointerState& p = scene.pointer();
    const bool long_enough = f->held_frames >= gate_hold_frames;
    if (!p.held) {
        if (f->held == gate_ok_key && long_enough)
            judge(scene, *f);
        else
            f->held = -1;  // a key let go: only "OK" held long enough gives the answer
        return;
    }
    if (long_enough) return;  // waits for the lift
    if (key_box(scene, e, *f, f->held).contains(p.x, p.y))
        ++f->held_frames;
    else
        f->held = -1;  // the finger slid off its key
}

void gate_draw(Scene& scene, Element& e) {
    auto* f = e.get<GateFields>();
    if (!f) return;
    auto draw = [&](int image, int frame, GateSpot spot) {
        if (image >= 0) scene.draw_image(image, frame, e.x + spot.x, e.y + spot.y);
    };
    auto line = [&](double x, double y, Rgb color, std::string text) {
        scene.set_color(color);
        scene.draw_text(e.x + x, e.y + y, std::move(text));
    };
    draw(f->image[panel], 0, {0, 0});
    scene.set_font("font0");
    scene.set_valign(VAlign::middle);
    if (f->waiting) {
        line(60, 250, ink, "Jawabannya belum benar.");
        line(60, 290, soft_ink, "Pertanyaan baru muncul sebentar lagi.");
        line(60, 330, soft_ink,
             "Tunggu " + std::to_string(seconds_left(scene, *f)) + " detik, ya.");
    } else {
        line(60, 170, ink, "Berapa hasilnya?");
        draw(f->image[words], f->question.a - 1, gate_word_spots[0]);
        line(246, gate_word_spots[0].y + 25, soft_ink, "tambah");
        draw(f->image[words], f->question.b - 1, gate_word_spots[1]);
        for (std::size_t i = 0; i < gate_answer_spots.size(); ++i) {
            const GateSpot s = gate_answer_spots[i];
            scene.set_color(box_edge);
            scene.fill_rect(e.x + s.x, e.y + s.y, e.x + s.x + gate_answer_w,
                            e.y + s.y + gate_answer_h);
            scene.set_color(box_face);
            scene.fill_rect(e.x + s.x + 2, e.y + s.y + 2, e.x + s.x + gate_answer_w - 2,
                            e.y + s.y + gate_answer_h - 2);
            if (i < f->typed.size()) draw(f->image[labels], f->typed[i] - '0', s);
        }
        for (int i = 0; i < gate_key_count; ++i) {
            const GateSpot spot = gate_key_spots[static_cast<std::size_t>(i)];
            const bool ok_held = f->held == gate_ok_key && i == gate_ok_key;
            const int frame = !ok_held ? (f->held == i ? key_held : key_up)
                              : f->held_frames >= gate_hold_frames ? key_held_long_enough
                                                                   : key_held;
            draw(f->image[key], frame, spot);
            draw(f->image[labels], i, spot);
            if (ok_held) {
                // The counter: a bar along the key's foot that is full after the hold's two
                // seconds.
                double done = std::min(1.0, static_cast<double>(f->held_frames) / gate_hold_frames);
                scene.set_color(ink);
                scene.fill_rect(e.x + spot.x + 8, e.y + spot.y + 54, e.x + spot.x + 8 + 64 * done,
                                e.y + spot.y + 58);
            }
        }
        line(60, 578, soft_ink, "Ketik jawabannya, lalu tahan OK selama 2 detik.");
    }
    scene.set_color(black);
    scene.set_valign(VAlign::top);
    scene.set_font("");
    draw(f->image[close_button], 0, gate_close_spot);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> GateFields::inspect() const {
    return {{"way_out", way_out.kind == WayOut::Kind::open_url ? "open_url" : "share"},
            {"target", way_out.target},
            {"waiting", waiting ? "1" : "0"},
            {"a", std::to_string(question.a)},
            {"b", std::to_string(question.b)},
            {"typed", typed},
            {"held", std::to_string(held)},
            {"held_frames", std::to_string(held_frames)}};
}

bool gate_on(const Scene& scene) {
    return scene.services().parental_gate().value_or(
        settings::per_os::parental_gate[shell::os_kind(scene)]);
}

void leave_app(Scene& scene, WayOut way_out) {
    if (!gate_on(scene)) {
        act(scene, way_out);
        return;
    }
    if (scene.first(gate_kind)) return;  // one gate at a time
    Element* gate = scene.create(gate_kind, 0, 0);
    if (auto* f = gate ? gate->get<GateFields>() : nullptr) f->way_out = std::move(way_out);
}

std::optional<GateView> gate_view(const Scene& scene) {
    const Element* gate = scene.first(gate_kind);
    const auto* f = gate ? gate->get<GateFields>() : nullptr;
    if (!f) return std::nullopt;
    GateView view;
    view.close = part_box(scene, *gate, f->image[close_button], gate_close_spot);
    for (int i = 0; i < gate_key_count; ++i)
        view.keys[static_cast<std::size_t>(i)] = key_box(scene, *gate, *f, i);
    view.waiting = f->waiting;
    if (f->waiting) {
        view.seconds_left = seconds_left(scene, *f);
    } else {
        view.answer = answer_of(f->question);
    }
    view.typed = f->typed;
    view.held = f->held;
    view.held_frames = f->held_frames;
    return view;
}

std::string check_gate_media(const media::ImageSet& images) {
    // The frames each image needs: the number words 1 ... 9, the keys' twelve labels, three keys.
    const std::array<int, 5> frames{1, 1, 9, gate_key_count, 3};
    std::string missing;
    for (std::size_t i = 0; i < gate_images.size(); ++i) {
        int index = images.find(gate_images[i]);
        if (index < 0 || images.at(index).frames < frames[i])
            missing += (missing.empty() ? "" : ", ") + std::string("image ") +
                       std::string(gate_images[i]) +
                       (index < 0 ? "" : " with " + std::to_string(frames[i]) + " frames");
    }
    return missing.empty() ? "" : "missing from the media: " + missing;
}

namespace {

// What a screen reader offers of the gate: its question read out in words (or the wait), the
// keys and the close button.
void gate_parts(const Scene& scene, const Element& gate, std::vector<Pressable>& out) {
    const auto* f = gate.get<GateFields>();
    if (!f) return;
    static constexpr std::array<std::string_view, 10> words{
        "nol", "satu", "dua", "tiga", "empat", "lima", "enam", "tujuh", "delapan", "sembilan"};
    std::string question = "Untuk orang tua. ";
    if (f->waiting)
        question += "Tunggu " + std::to_string(seconds_left(scene, *f)) + " detik.";
    else
        question += "Berapa " + std::string(words.at(static_cast<std::size_t>(f->question.a))) +
                    " tambah " + std::string(words.at(static_cast<std::size_t>(f->question.b))) +
                    "?";
    if (auto panel = scene.press_area(gate)) out.push_back({question, *panel, false});
    for (int i = 0; i < gate_key_count; ++i) {
        std::string label = i == gate_clear_key ? "Hapus"
                            : i == gate_ok_key  ? "OK, tahan dua detik"
                                                : std::to_string(i);
        // OK is held a little past its two seconds, so that a press of it passes as a finger's.
        const int hold = i == gate_ok_key ? gate_hold_frames + frames_per_second / 4 : 0;
        if (f->image[key] >= 0) out.push_back({label, key_box(scene, gate, *f, i), true, hold});
    }
    if (f->image[close_button] >= 0)
        out.push_back({"Tutup", part_box(scene, gate, f->image[close_button], gate_close_spot)});
}

}  // namespace

void add_gate_kind(std::vector<Kind>& kinds) {
    kinds.push_back({.name = std::string(gate_kind),
                     .image = "ujian",
                     .depth = shell::depth::dialog,
                     .modal = true,
                     .on_parts = gate_parts,
                     .on_create = gate_create,
                     .on_step = gate_step,
                     .on_press = gate_press,
                     .on_draw = gate_draw});
}

}  // namespace brisamo::outreach
