// libFuzzer target: the SDL backend's input filters (backends/sdl/input.hpp, SDL-free) on
// arbitrary runs of raw events: mouse and touch events of several fingers, synthetic ones,
// positions in and far outside the window, keys with repeats and unmatched ups, the focus lost
// (a reset) and the window resized. Their rules, checked after every event:
//   - the events that pass make sessions of one pointer: a down, moves, an up, all of the same
//     source and finger; a synthetic event never passes;
//   - a down passes whenever no pointer is held, and the holder's move and up always pass;
//   - a passed event's position is the raw one mapped by the window's fit;
//   - the back key passes once per press: only a back key's down that is no repeat and follows
//     an up of it (or nothing) passes, and every such down does.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "backends/sdl/input.hpp"
#include "engine/fit.hpp"
#include "tools/fuzz/fuzz.hpp"

namespace brisamo::fuzz {
namespace {

void fail(const std::string& what) {
    fuzz::fail("fuzz_input", what);
}

const std::int32_t keycodes[] = {
    sdl::back_keycode_desktop, sdl::back_keycode_phone, 'a', 13, 27, 0, -8};
const double window_sides[] = {540, 640, 1080, 2400, 1, 0, -5, 1e9};

bool same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

int run_one(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    sdl::PointerFilter pointer;
    sdl::KeyFilter keys;
    Fit fit = fit_room(1080, 1920, 0);  // the pointer filter's mapping; no banner needed
    struct Holder {
        sdl::RawPointer::Source source;
        std::int64_t id;
    };
    std::optional<Holder> holder;  // who holds the pointer, as the passed events show it
    bool back_down = false;        // a back key went down and has not come up

    for (int event = 0; !in.empty(); ++event) {
        const std::string at = "event " + std::to_string(event) + ": ";
        const std::uint8_t what = in.byte();
        if (what % 8 < 5) {
            sdl::RawPointer raw;
            raw.source = what & 8 ? sdl::RawPointer::Source::touch : sdl::RawPointer::Source::mouse;
            raw.type = static_cast<PointerEvent::Type>(in.byte() % 3);
            raw.id = in.byte() % 4 - 1;
            raw.synthetic = (what & 16) != 0;
            raw.x_px = in.between(-200, 2600);
            raw.y_px = in.between(-200, 2600);
            const bool was_held = pointer.held();
            const bool holds = holder && holder->source == raw.source && holder->id == raw.id;
            const std::optional<PointerEvent> out = pointer.feed(raw, fit);
            if (was_held != holder.has_value())
                fail(at + "held() disagrees with the events that passed");
            if (!out) {
                if (raw.synthetic) continue;
                if (raw.type == PointerEvent::Type::down && !holder)
                    fail(at + "a down with no pointer held was dropped");
                if (raw.type != PointerEvent::Type::down && holds)
                    fail(at + "the holder's move or up was dropped");
                continue;
            }
            if (raw.synthetic) fail(at + "a synthetic event passed");
            if (out->type != raw.type) fail(at + "an event changed its type");
            if (!same(out->x, fit.to_room_x(raw.x_px)) || !same(out->y, fit.to_room_y(raw.y_px)))
                fail(at + "a position not mapped by the fit");
            if (raw.type == PointerEvent::Type::down) {
                if (holder) fail(at + "a second down passed while a pointer is held");
                holder = Holder{raw.source, raw.id};
            } else {
                if (!holds) fail(at + "a move or up of a pointer that does not hold passed");
                if (raw.type == PointerEvent::Type::up) holder.reset();
            }
            if (pointer.held() != holder.has_value())
                fail(at + "held() disagrees with the events that passed");
        } else if (what % 8 == 5) {
            sdl::RawKey key{in.pick(keycodes), in.byte() % 2 == 0, in.byte() % 4 == 0};
            const bool back =
                key.keycode == sdl::back_keycode_desktop || key.keycode == sdl::back_keycode_phone;
            const bool passed = keys.feed(key);
            const bool due = back && key.down && !key.repeat && !back_down;
            if (passed != due)
                fail(at + (passed ? "a key passed that is no new back key press"
                                  : "a back key press was dropped"));
            if (back) back_down = key.down && (back_down || !key.repeat);
        } else if (what % 8 == 6) {  // the window lost focus
            pointer.reset();
            holder.reset();
        } else {                                         // the window resized
            const double width = in.pick(window_sides);  // before the height, on every compiler
            fit = fit_room(width, in.pick(window_sides), 0);
        }
    }
    return 0;
}

}  // namespace
}  // namespace brisamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return brisamo::fuzz::run_one(data, size);
}
