/*
 * Runs a screen of elements frame by frame: replies are delivered, then presses, steps and drawing
 * are handled, and dead elements are freed last. The kinds' handlers do the work and may create or
 * destroy elements or ask for another room while a loop over the elements is under way. Two rules
 * make that possible: destroying only clears `alive`, leaving the memory in place until the frame
 * ends, and a room request is only noted, then carried out by settle() once no handler is running.
 * `modal_live_` follows the live modal elements and decides which elements can be pressed.
 */
#include "engine/scene/scene.hpp"

#include <algorithm>
#include <functional>

namespace brisamo {

namespace {

// Room changes that a single handler's request can set off in a row (an on_room_end or a
// starting layout's on_create may request another); past this the requests are dropped.
constexpr int max_room_changes_in_a_row = 16;

}  // namespace

std::string Scene::validate(const std::vector<Kind>& kinds, const std::vector<Room>& rooms,
                            const media::ImageSet& images) {
    std::unordered_map<std::string, int> seen;
    for (const Kind& kind : kinds) {
        if (kind.name.empty()) return "an element kind has no name";
        // The count is 0 the first time a name is met and is raised afterwards, so only a second
        // kind of the same name is reported.
        if (seen[kind.name]++) return "element kind `" + kind.name + "` is registered twice";
        if (!kind.image.empty() && images.find(kind.image) < 0)
            return "element kind `" + kind.name + "` needs image `" + kind.image +
                   "`, which the media set does not have";
    }
    for (const Room& room : rooms)
        if (!room.layout) return "room `" + room.name + "` has no starting layout";
    return {};
}

Scene::Scene(Services& services, audio::Engine& audio, const media::ImageSet& images,
             std::vector<Kind> kinds, std::vector<Room> rooms)
    : services_(services),
      audio_(audio),
      images_(images),
      kinds_(std::move(kinds)),
      rooms_(std::move(rooms)) {
    // `kind_images_` runs parallel to `kinds_`, with -1 for a kind without an image. Elements
    // point into `kinds_` and kind_image() computes positions from those pointers, so the vector
    // must not grow or be reordered after this.
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        kind_index_.emplace(kinds_[i].name, i);
        kind_images_.push_back(kinds_[i].image.empty() ? -1 : images_.find(kinds_[i].image));
    }
}

// The drawing colour, alignment and font are reset here and not in change_room() or frame(), so
// what a handler sets carries over to later frames and rooms. The first room is entered through
// the same request as later ones.
void Scene::start(std::string_view room) {
    color_ = black;
    valign_ = VAlign::top;
    font_.clear();
    requested_room_ = std::string(room);
    settle();
}

const Kind* Scene::find_kind(std::string_view name) const {
    auto it = kind_index_.find(name);
    return it == kind_index_.end() ? nullptr : &kinds_[it->second];
}

int Scene::kind_image(const Kind* kind) const {
    // std::less orders any two pointers, so a kind of another scene is told apart safely.
    std::less<const Kind*> before;
    if (kinds_.empty() || before(kind, kinds_.data()) ||
        !before(kind, kinds_.data() + kinds_.size()))
        return -1;
    // The pointer's distance from the start of `kinds_` is the kind's index: the fourth kind gives
    // 3 and reads `kind_images_[3]`, with no search by name.
    return kind_images_[static_cast<std::size_t>(kind - kinds_.data())];
}

// Runs the room's layout without creating anything, and lists each image once in the order it
// first appears.
std::vector<int> Scene::placed_images(std::string_view room) {
    std::vector<int> out;
    for (const Room& r : rooms_) {
        if (r.name != room || !r.layout) continue;
        for (const Placement& placement : r.layout(*this)) {
            int image = kind_image(find_kind(placement.kind));
            if (image >= 0 && std::find(out.begin(), out.end(), image) == out.end())
                out.push_back(image);
        }
    }
    return out;
}

const Room* Scene::current_room() const {
    for (const Room& room : rooms_)
        if (room.name == room_) return &room;
    return nullptr;
}

Element* Scene::create(std::string_view kind, double x, double y, std::optional<int> depth) {
    const Kind* found = find_kind(kind);
    if (!found) {
        if (observer_) observer_->error(*this, "no element kind `" + std::string(kind) + "`");
        return nullptr;
    }
    return create(*found, x, y, depth);
}

// The element is in the list and counted as modal before on_create runs, so the handler finds it
// through first() or live(). Elements are held by unique_ptr, so the reference and the returned
// pointer survive growth of the list, until purge() frees a dead element. on_create may already
// have destroyed the element, or set off a room change, by the time the pointer is returned.
Element* Scene::create(const Kind& kind, double x, double y, std::optional<int> depth) {
    auto owned = std::make_unique<Element>();
    Element& element = *owned;
    element.id = ++next_id_;
    element.kind = &kind;
    element.x = x;
    element.y = y;
    element.depth = depth.value_or(kind.depth);
    elements_.push_back(std::move(owned));
    if (kind.modal) ++modal_live_;
    if (observer_) observer_->element_created(*this, element);
    if (kind.on_create) call(kind.on_create, element);
    return &element;
}

void Scene::destroy_all(std::string_view kind) {
    const Kind* found = find_kind(kind);
    if (!found) {
        if (observer_) observer_->error(*this, "no element kind `" + std::string(kind) + "`");
        return;
    }
    destroy_elements_of(*found);
}

void Scene::destroy_marked(ClearGroups groups) {
    // Sharing one bit with `groups` is enough. Elements go kind by kind in the order of
    // registration, not in the order they were created.
    for (const Kind& kind : kinds_)
        if (kind.groups & groups) destroy_elements_of(kind);
}

void Scene::destroy_elements_of(const Kind& kind) {
    // Index loop: an on_destroy may create elements, which appends to the list.
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        Element& element = *elements_[i];
        if (!element.alive || element.kind != &kind) continue;
        // Cleared before on_destroy runs, so that a destroy call made from the handler skips this
        // element and does not lower `modal_live_` twice.
        element.alive = false;
        if (kind.modal) --modal_live_;
        if (observer_) observer_->element_destroyed(*this, element);
        if (kind.on_destroy) call(kind.on_destroy, element);
    }
}

std::vector<const Element*> Scene::live() const {
    std::vector<const Element*> out;
    for (const auto& element : elements_)
        if (element->alive) out.push_back(element.get());
    return out;
}

int Scene::count(std::string_view kind) const {
    int n = 0;
    for (const auto& element : elements_)
        if (element->alive && element->kind->name == kind) ++n;
    return n;
}

Element* Scene::first(std::string_view kind) const {
    for (const auto& element : elements_)
        if (element->alive && element->kind->name == kind) return element.get();
    return nullptr;
}

std::optional<media::Box> Scene::press_area(const Element& element) const {
    int image = kind_image(element.kind);
    if (image < 0) return std::nullopt;
    return images_.area(image, element.x, element.y);
}

std::optional<Point> Scene::press_centre(std::string_view kind) const {
    for (const auto& element : elements_) {
        if (!element->alive || element->kind->name != kind) continue;
        // The first live element that has an area answers. An area from 100 to 160 across gives x
        // = 130.
        if (auto area = press_area(*element))
            return Point{(area->left + area->right) / 2, (area->top + area->bottom) / 2};
    }
    return std::nullopt;
}

std::vector<Pressable> Scene::pressables() const {
    std::vector<Pressable> out;
    for (const auto& element : elements_) {
        const Kind& kind = *element->kind;
        // The same modal rule as in press_phase(): while a modal element lives, the others are not
        // offered.
        if (!element->alive || (modal_live_ > 0 && !kind.modal)) continue;
        // A kind with on_parts lists its own pressable parts, and its label and image area are
        // then not used.
        if (kind.on_parts) {
            kind.on_parts(*this, *element, out);
        } else if (kind.on_press && !kind.label.empty()) {
            if (auto area = press_area(*element)) out.push_back({kind.label, *area});
        }
    }
    return out;
}

void Scene::go_to_room(std::string_view room) {
    for (const Room& r : rooms_)
        if (r.name == room) {
            // Only noted here: settle() makes the change once the outermost handler has returned.
            // A later request in the same handler replaces this one.
            requested_room_ = r.name;
            return;
        }
    if (observer_) observer_->error(*this, "no room `" + std::string(room) + "`");
}

void Scene::restart_room() {
    requested_room_ = room_;
}

// The rest of the current frame still runs. After that frame() returns at once, and settle() drops
// room requests that are pending.
void Scene::end_app() {
    if (ended_) return;
    ended_ = true;
    if (observer_) observer_->app_ended(*this);
}

// The depth counts nested handlers, as when an on_step creates an element whose on_create runs
// inside it. The settle() of the inner call does nothing then, and the outermost one carries out
// the request.
void Scene::call(Handler handler, Element& element) {
    ++handler_depth_;
    handler(*this, element);
    --handler_depth_;
    settle();
}

void Scene::settle() {
    if (handler_depth_ > 0) return;
    for (int changes = 0; requested_room_; ++changes) {
        std::string target = std::move(*requested_room_);
        // Emptied before the change, so that a value found at the next turn is a new request from
        // a handler that ran during it.
        requested_room_.reset();
        if (ended_) return;
        // `changes` runs from 0, so sixteen changes are made and a seventeenth request in the row
        // is dropped, leaving the scene in the room it reached.
        if (changes == max_room_changes_in_a_row) {
            if (observer_)
                observer_->error(*this, "room changes do not settle; stopped at `" + room_ + "`");
            return;
        }
        change_room(target);
    }
}

void Scene::change_room(const std::string& target) {
    const Room* room = nullptr;
    for (const Room& r : rooms_)
        if (r.name == target) room = &r;
    if (!room) {
        if (observer_) observer_->error(*this, "no room `" + target + "`");
        return;
    }
    // Handlers run here as part of the change: their own requests wait for the next turn of
    // settle() instead of nesting a change inside this one.
    ++handler_depth_;
    if (!room_.empty()) {
        // Collected first because an on_room_end may create elements, and growing `elements_`
        // would invalidate a loop over it. `alive` is tested again since an earlier handler may
        // have destroyed a later element.
        std::vector<Element*> ending;
        for (const auto& element : elements_)
            if (element->alive && element->kind->on_room_end) ending.push_back(element.get());
        for (Element* element : ending)
            if (element->alive) element->kind->on_room_end(*this, *element);
        // Elements left at the end of a room get no on_destroy, only on_room_end. They are not
        // freed here, because the handler that asked for the change may have been called from a
        // loop still holding pointers to them.
        for (const auto& element : elements_) element->alive = false;
        modal_live_ = 0;
        if (observer_) observer_->room_ended(*this, room_);
    }
    // Set before the layout runs, so that the layout and each on_create already see the new room,
    // and a restart_room() from them means this one.
    room_ = room->name;
    if (observer_) observer_->room_started(*this, room_);
    for (const Placement& placement : room->layout(*this))
        create(placement.kind, placement.x, placement.y);
    --handler_depth_;
}

void Scene::deliver_replies(std::span<const ReplyRecord> replies) {
    if (observer_)
        for (const ReplyRecord& reply : replies) observer_->reply_arrived(*this, reply);
    for (const ReplyRecord& reply : replies) {
        // Gathered anew for each reply: an element created while the first reply was handled also
        // receives the second.
        std::vector<Element*> receivers;
        for (const auto& element : elements_)
            if (element->alive && element->kind->on_async_reply) receivers.push_back(element.get());
        for (Element* element : receivers) {
            if (!element->alive) continue;
            // The same steps as call(), written out because this handler takes the reply as well.
            // If settle() changes the room, the remaining receivers are dead and are skipped.
            ++handler_depth_;
            element->kind->on_async_reply(*this, *element, reply);
            --handler_depth_;
            settle();
        }
    }
}

void Scene::press_phase() {
    if (!pointer_.went_down) return;
    // Only the elements live when the phase begins can be pressed.
    std::vector<Element*>& candidates = press_candidates_;
    candidates.clear();
    for (const auto& element : elements_)
        if (element->alive && element->kind->on_press) candidates.push_back(element.get());
    for (Element* element : candidates) {
        // Tested again before each press, since the handler before it may have destroyed this
        // element or opened a modal one, which then keeps the same press from the non-modal
        // elements behind it.
        if (!element->alive || (modal_live_ > 0 && !element->kind->modal)) continue;
        auto area = press_area(*element);
        if (area && area->contains(pointer_.x, pointer_.y)) call(element->kind->on_press, *element);
    }
}

void Scene::step_phase() {
    // The size is read again at each turn, so an element created during this phase is stepped in
    // the same frame.
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        Element& element = *elements_[i];
        if (element.alive && element.kind->on_step) call(element.kind->on_step, element);
    }
}

void Scene::draw_phase() {
    std::vector<Element*>& order = draw_order_;
    order.clear();
    for (const auto& element : elements_)
        if (element->alive) order.push_back(element.get());
    // Greater depths come first in the draw list, so depth 10 is listed before depth 0. Equal
    // depths go by id, older first; ids are unique, so the order does not change from frame to
    // frame.
    std::sort(order.begin(), order.end(), [](const Element* a, const Element* b) {
        return a->depth != b->depth ? a->depth > b->depth : a->id < b->id;
    });
    for (Element* element : order) {
        // An earlier on_draw may have destroyed this element. One created by an on_draw is not in
        // `order` and is first drawn in the next frame.
        if (!element->alive) continue;
        if (element->kind->on_draw) {
            call(element->kind->on_draw, *element);
        } else {
            int image = kind_image(element->kind);
            if (image >= 0) draw_list_.push_back(DrawImage{image, 0, element->x, element->y});
        }
    }
}

// Run last in frame(), when none of the phases holds a pointer into the list any more; freeing
// earlier would leave their element pointers dangling.
void Scene::purge() {
    std::erase_if(elements_, [](const std::unique_ptr<Element>& e) { return !e->alive; });
}

void Scene::frame(const FrameInput& input, std::span<const ReplyRecord> replies) {
    // Returning before the list is cleared leaves the last frame's drawing in place after the app
    // has ended.
    if (ended_) return;
    ++frame_number_;
    draw_list_.clear();

    // These two flags last one frame, while `held` carries over. A down and an up in the same
    // frame set both flags and leave `held` false, so a quick tap still counts as a press.
    pointer_.went_down = pointer_.went_up = false;
    back_key_ = input.back_key;
    for (const PointerEvent& event : input.pointer) {
        pointer_.x = event.x;
        pointer_.y = event.y;
        switch (event.type) {
            case PointerEvent::Type::down:
                pointer_.went_down = true;
                pointer_.held = true;
                break;
            case PointerEvent::Type::move:
                break;
            case PointerEvent::Type::up:
                pointer_.went_up = true;
                pointer_.held = false;
                break;
        }
    }

    deliver_replies(replies);
    press_phase();
    step_phase();
    draw_phase();
    purge();
}

void Scene::fill_rect(double x1, double y1, double x2, double y2) {
    // The colour is copied into the command, so changing it later affects only what is drawn
    // afterwards.
    draw_list_.push_back(DrawRect{x1, y1, x2, y2, color_});
}

void Scene::draw_text(double x, double y, std::string text) {
    DrawText cmd;
    cmd.x = x;
    cmd.y = y;
    cmd.text = std::move(text);
    cmd.font = font_;
    cmd.color = color_;
    cmd.valign = valign_;
    draw_list_.push_back(std::move(cmd));
}

void Scene::draw_image(int image, int frame, double x, double y) {
    // Drops an index outside the image set, including the -1 that stands for no image.
    if (image < 0 || image >= static_cast<int>(images_.all().size())) return;
    draw_list_.push_back(DrawImage{image, frame, x, y});
}

}  // namespace brisamo
