/*
 * Lets through the events of one pointer and one press of the back key at a time, each filter
 * keeping just the state that tells a repeat or a second finger from the first.
 */
#include "backends/sdl/input.hpp"

namespace brisamo::sdl {

std::optional<PointerEvent> PointerFilter::feed(const RawPointer& event, const Fit& room) {
    if (event.synthetic) return std::nullopt;
    // Source and id are compared together, because a finger's id may equal the button number:
    // SDL's left button is 1.
    bool owns = owner_ && owner_->source == event.source && owner_->id == event.id;
    switch (event.type) {
        case PointerEvent::Type::down:
            if (owner_) return std::nullopt;  // another finger while the first is down
            owner_ = Owner{event.source, event.id};
            break;
        case PointerEvent::Type::move:
            if (!owns) return std::nullopt;
            break;
        case PointerEvent::Type::up:
            if (!owns) return std::nullopt;
            owner_.reset();
            break;
    }
    return PointerEvent{event.type, room.to_room_x(event.x_px), room.to_room_y(event.y_px)};
}

bool KeyFilter::feed(const RawKey& key) {
    if (key.keycode != back_keycode_desktop && key.keycode != back_keycode_phone) return false;
    if (!key.down) {
        // Both codes share this flag, so the release of either ends the press.
        back_held_ = false;
        return false;
    }
    if (key.repeat || back_held_) return false;
    back_held_ = true;
    return true;
}

}  // namespace brisamo::sdl
