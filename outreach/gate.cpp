#include "outreach/gate.hpp"

#include <algorithm>

#include "brisamo_settings.hpp"
#include "shell/toolkit.hpp"

namespace brisamo::outreach {

const std::array<GateQuestion, 12> gate_questions{{
    {7, 5, {12, 10, 13, 11, 15, 14}},
    {3, 6, {8, 9, 11, 7, 10, 6}},
    {8, 4, {10, 14, 12, 13, 11, 9}},
    {2, 9, {13, 10, 12, 11, 9, 14}},
    {6, 6, {11, 13, 14, 10, 12, 15}},
    {5, 4, {10, 8, 7, 11, 6, 9}},
    {4, 7, {11, 12, 9, 13, 10, 14}},
    {8, 6, {13, 14, 12, 15, 16, 11}},
    {5, 8, {12, 15, 13, 11, 14, 10}},
    {9, 4, {14, 12, 11, 13, 15, 10}},
    {6, 9, {14, 16, 13, 17, 15, 12}},
    {7, 8, {16, 13, 14, 17, 12, 15}},
}};

namespace {

enum GateImage { panel, close_button, words, numerals, card };
enum CardFrame { waiting, held, held_long_enough };

constexpr Rgb bar_ink{35, 133, 90};  // the dark green of the held card's outline

int right_choice(const GateQuestion& q) {
    for (int i = 0; i < gate_choice_count; ++i)
        if (q.choices[static_cast<std::size_t>(i)] == q.a + q.b) return i;
    return -1;
}

media::Box part_box(const Scene& scene, const Element& gate, int image, GateSpot spot) {
    if (image < 0) return {};  // a part whose image is missing cannot be pressed
    return scene.images().area(image, gate.x + spot.x, gate.y + spot.y);
}

media::Box choice_box(const Scene& scene, const Element& gate, const GateFields& f, int i) {
    return part_box(scene, gate, f.image[card], gate_choice_spots[static_cast<std::size_t>(i)]);
}

void act(Scene& scene, const WayOut& way_out) {
    if (way_out.kind == WayOut::Kind::open_url)
        scene.services().open_url(way_out.target);
    else
        scene.services().share_text(way_out.target);
}

void close_gate(Scene& scene) { scene.destroy_all(gate_kind); }

// The finger lifted after a full hold: the right number passes, any other fails. Either way
// the gate goes first, so the screen is as it was when the device's store or share sheet opens.
void judge(Scene& scene, const GateFields& f) {
    const GateQuestion& q = gate_questions[static_cast<std::size_t>(f.question)];
    bool passed = f.held == right_choice(q);
    WayOut way_out = f.way_out;
    close_gate(scene);
    if (passed) act(scene, way_out);
}

void gate_create(Scene& scene, Element& e) {
    GateFields& f = e.make_fields<GateFields>();
    // The frame picks the sum: a child cannot learn where the right number stands.
    f.question = static_cast<int>(scene.frame_number() % gate_questions.size());
    for (std::size_t i = 0; i < gate_images.size(); ++i) f.image[i] = scene.image_index(gate_images[i]);
}

// The press that opened the gate is not one of the gate's: the scene gives no press to an
// element created during the same phase.
void gate_press(Scene& scene, Element& e) {
    auto* f = e.get<GateFields>();
    if (!f) return;
    const PointerState& p = scene.pointer();
    // A full hold that lifted and pressed again within one frame is judged on the lift.
    if (f->held >= 0 && f->held_frames >= gate_hold_frames) {
        judge(scene, *f);
        return;
    }
    if (part_box(scene, e, f->image[close_button], gate_close_spot).contains(p.x, p.y)) {
        close_gate(scene);
        return;
    }
    f->held = -1;
    for (int i = 0; i < gate_choice_count; ++i)
        if (choice_box(scene, e, *f, i).contains(p.x, p.y)) {
            f->held = i;
            f->held_frames = 0;
        }
    // Anywhere else on the gate a press does nothing.
}

void gate_step(Scene& scene, Element& e) {
    if (scene.back_key_pressed()) {  // the key is the gate's while it shows (shell::back_key_pressed)
        close_gate(scene);
        return;
    }
    auto* f = e.get<GateFields>();
    if (!f || f->held < 0) return;
    const PointerState& p = scene.pointer();
    const bool long_enough = f->held_frames >= gate_hold_frames;
    if (!p.held) {
        if (long_enough) judge(scene, *f);
        else f->held = -1;  // let go too soon: nothing, the gate waits
        return;
    }
    if (long_enough) return;  // waits for the lift
    if (choice_box(scene, e, *f, f->held).contains(p.x, p.y))
        ++f->held_frames;
    else
        f->held = -1;  // the finger slid off its number
}

void gate_draw(Scene& scene, Element& e) {
    auto* f = e.get<GateFields>();
    if (!f) return;
    const GateQuestion& q = gate_questions[static_cast<std::size_t>(f->question)];
    auto draw = [&](int image, int frame, GateSpot spot) {
        if (image >= 0) scene.draw_image(image, frame, e.x + spot.x, e.y + spot.y);
    };
    draw(f->image[panel], 0, {0, 0});
    draw(f->image[words], q.a - 1, gate_word_spots[0]);
    draw(f->image[words], q.b - 1, gate_word_spots[1]);
    for (int i = 0; i < gate_choice_count; ++i) {
        const GateSpot spot = gate_choice_spots[static_cast<std::size_t>(i)];
        int frame = f->held != i ? waiting : f->held_frames >= gate_hold_frames ? held_long_enough : held;
        draw(f->image[card], frame, spot);
        draw(f->image[numerals], q.choices[static_cast<std::size_t>(i)], spot);
        if (f->held == i) {
            // The counter: a bar along the card's foot that is full after the hold's two seconds.
            double done = std::min(1.0, static_cast<double>(f->held_frames) / gate_hold_frames);
            scene.set_color(bar_ink);
            scene.fill_rect(e.x + spot.x + 15, e.y + spot.y + 74, e.x + spot.x + 15 + 100 * done,
                            e.y + spot.y + 81);
            scene.set_color(black);
        }
    }
    draw(f->image[close_button], 0, gate_close_spot);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> GateFields::inspect() const {
    const GateQuestion& q = gate_questions[static_cast<std::size_t>(question)];
    std::string choices;
    for (int c : q.choices) choices += (choices.empty() ? "" : " ") + std::to_string(c);
    return {{"way_out", way_out.kind == WayOut::Kind::open_url ? "open_url" : "share"},
            {"target", way_out.target},
            {"question", std::to_string(question)},
            {"a", std::to_string(q.a)},
            {"b", std::to_string(q.b)},
            {"choices", choices},
            {"right", std::to_string(right_choice(q))},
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
    for (int i = 0; i < gate_choice_count; ++i)
        view.choices[static_cast<std::size_t>(i)] = choice_box(scene, *gate, *f, i);
    view.right = right_choice(gate_questions[static_cast<std::size_t>(f->question)]);
    view.held = f->held;
    view.held_frames = f->held_frames;
    return view;
}

std::string check_gate_media(const media::ImageSet& images) {
    // The frames each image needs: the number words 1 ... 9, the numerals up to 18, three cards.
    const std::array<int, 5> frames{1, 1, 9, 19, 3};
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

void add_gate_kind(std::vector<Kind>& kinds) {
    kinds.push_back({.name = std::string(gate_kind),
                     .image = "ujian",
                     .depth = shell::depth::dialog,
                     .modal = true,
                     .on_create = gate_create,
                     .on_step = gate_step,
                     .on_press = gate_press,
                     .on_draw = gate_draw});
}

}  // namespace brisamo::outreach
