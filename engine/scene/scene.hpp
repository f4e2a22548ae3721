// The scene runtime: element kinds, elements, rooms and the frame loop.
//
// A frame runs in three phases: (1) if the pointer went down, the on_press of every live element
// whose kind has one and whose image area contains the pointer runs once, whatever its depth; an
// element created or destroyed during this phase gets no press; (2) the on_step of every live
// element runs, elements created in phase 1 (or earlier in phase 2) included; (3) every live
// element is drawn in order of decreasing depth, equal depths in order of creation (the later
// one on top), by its kind's on_draw or as its kind's image.
//
// A modal kind is a dialog over the screen (the parental gate): while an element of one lives,
// presses reach only elements of modal kinds, so the buttons beneath do not act through it.
// The rule is checked at each press, so a press that opens a dialog also keeps every later
// element of the same phase from being pressed.
//
// Room changes (go_to_room, restart_room) are requests: they take effect as soon as the
// outermost handler that made them has returned. Every live element's on_room_end runs, the
// room's elements are removed without on_destroy, and the target room creates its starting
// layout. Replies of the ads service, handed in with the frame's input, are delivered as
// on_async_reply at the start of the frame, never inside another handler. The scene knows
// nothing else of the ads facility: the backend's front end (engine/front_end) takes the
// replies from it, keeps the pointer from the app while the facility's overlay covers it, and
// draws the facility's layer over the app.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/draw.hpp"
#include "engine/media/images.hpp"
#include "engine/services.hpp"

namespace brisamo {

namespace audio {
class Engine;
}

class Scene;
struct Element;

using Handler = void (*)(Scene&, Element&);

// One thing a screen reader offers of the screen: its label (the app's own words) and its box in
// room units. A button is pressed at its box's centre, and held there for `hold_frames` frames
// where it must be held (0: a tap); a text only reads out (a dialog's question).
struct Pressable {
    std::string label;
    media::Box box;
    bool button = true;
    int hold_frames = 0;
};
// Lists an element's pressables where one label and one press area do not say it: an element
// pressed in several places, or labelled by its state.
using PartsHandler = void (*)(const Scene&, const Element&, std::vector<Pressable>&);
using ReplyHandler = void (*)(Scene&, Element&, const ReplyRecord&);

// The state a kind keeps in its elements. A kind with fields derives its own struct from this and
// creates it in on_create; inspect() lists the fields for the simulator.
struct Fields {
    virtual ~Fields() = default;
    virtual std::vector<std::pair<std::string, std::string>> inspect() const { return {}; }
};

// The clear groups a kind belongs to, one bit for each group (the app's groups are named in
// shell/toolkit.hpp). Each subsystem marks its own kinds; clearing a group acts on the marks.
using ClearGroups = unsigned;

struct Kind {
    std::string name;
    std::string image;  // image of the media set; empty: not drawn as an image, no press area
    int depth = 0;      // default depth
    int n = 0;          // the member's number in a numbered family; 0 outside families
    ClearGroups groups = 0;
    bool modal = false;      // while one of its elements lives, presses reach modal kinds only
    std::string label = {};  // a pressable kind's accessible label: what a screen reader says of it
    PartsHandler on_parts = nullptr;  // in place of label and press area, where it has several
    Handler on_create = nullptr;
    Handler on_step = nullptr;
    Handler on_press = nullptr;
    Handler on_draw = nullptr;
    Handler on_destroy = nullptr;
    Handler on_room_end = nullptr;
    ReplyHandler on_async_reply = nullptr;
};

struct Element {
    std::uint64_t id = 0;
    const Kind* kind = nullptr;
    double x = 0, y = 0;
    int depth = 0;
    bool alive = true;
    std::unique_ptr<Fields> fields;

    template <class T>
    T& make_fields() {
        fields = std::make_unique<T>();
        return static_cast<T&>(*fields);
    }
    // The fields as T, or nullptr when the element has none of that type.
    template <class T>
    T* get() const {
        return dynamic_cast<T*>(fields.get());
    }
};

// One element of a starting layout.
struct Placement {
    std::string kind;
    double x = 0, y = 0;
};

struct Room {
    std::string name;
    Rgb background;  // what shows where no element covers the room
    std::vector<Placement> (*layout)(Scene&) = nullptr;  // evaluated at every start
};

// The primary pointer as the app reads it: where it is (room units) and whether it went down
// or up in the current frame (both can happen in one frame).
struct PointerState {
    double x = 0, y = 0;
    bool held = false;
    bool went_down = false;
    bool went_up = false;
};

struct PointerEvent {
    enum class Type { down, move, up };
    Type type = Type::down;
    double x = 0, y = 0;  // room units
};

// What happened since the previous frame.
struct FrameInput {
    std::vector<PointerEvent> pointer;
    bool back_key = false;  // the back key went down
};

// Receives what the simulator traces. Every method defaults to doing nothing.
struct SceneObserver {
    virtual ~SceneObserver() = default;
    virtual void room_started(const Scene&, const std::string& /*room*/) {}
    virtual void room_ended(const Scene&, const std::string& /*room*/) {}
    virtual void element_created(const Scene&, const Element&) {}
    virtual void element_destroyed(const Scene&, const Element&) {}
    virtual void app_ended(const Scene&) {}
    // A reply of the ads service about to be delivered; every reply of a frame is announced
    // before the first is delivered.
    virtual void reply_arrived(const Scene&, const ReplyRecord& /*reply*/) {}
    virtual void error(const Scene&, const std::string& /*line*/) {}
};

// A point in room units.
struct Point {
    double x = 0, y = 0;
};

class Scene {
  public:
    // Checks that kinds, rooms and images fit together: every kind named and registered once,
    // every kind's image in the set, every room with a starting layout. Returns one line naming
    // the first fault, or an empty string. The kinds a starting layout places are known only
    // when the room starts (a layout depends on the display): one the scene does not have is
    // reported then, as the observer's error, like every create of an unknown kind.
    static std::string validate(const std::vector<Kind>& kinds, const std::vector<Room>& rooms,
                                const media::ImageSet& images);

    Scene(Services& services, audio::Engine& audio, const media::ImageSet& images,
          std::vector<Kind> kinds, std::vector<Room> rooms);

    // Start-up: the drawing colour is black, then `room` starts with its starting layout.
    void start(std::string_view room);
    // Runs one frame: the pointer state from `input`, `replies` delivered to every live
    // element with an on_async_reply, then the three phases. Nothing once the app has ended.
    void frame(const FrameInput& input, std::span<const ReplyRecord> replies = {});

    // Elements. Only kinds of this scene have elements: creating or destroying by a name that no
    // kind has does nothing but report the observer's error.
    Element* create(std::string_view kind, double x, double y,
                    std::optional<int> depth = std::nullopt);
    void destroy_all(std::string_view kind);
    // Every element of every kind marked with one of `groups`, kind by kind in the order the
    // kinds were registered, each kind's elements in the order they were created.
    void destroy_marked(ClearGroups groups);
    const Kind* find_kind(std::string_view name) const;   // looks up without allocating
    bool modal_shown() const { return modal_live_ > 0; }  // an element of a modal kind lives
    const std::vector<Kind>& kinds() const { return kinds_; }
    std::vector<const Element*> live() const;  // in order of creation
    int count(std::string_view kind) const;
    Element* first(std::string_view kind) const;
    // Where an element can be pressed: its kind's image placed with its origin on the element.
    // Nothing for a kind without an image, or an element of another scene.
    std::optional<media::Box> press_area(const Element& element) const;
    // The centre of the press area of the first live element of `kind` that has one, or
    // nothing: where tests and tools tap an element.
    std::optional<Point> press_centre(std::string_view kind) const;
    // What a screen reader offers now, in order of creation: each live element that can be
    // pressed (while a dialog shows, the dialog's own) as its kind's label and press area, or
    // as its kind's parts.
    std::vector<Pressable> pressables() const;

    // State a subsystem keeps for the whole run of the app, past every room (an element's
    // fields end with its room): one T per name, made on first use, gone with the scene, so a
    // new start of the app begins without it.
    template <class T>
    T& kept(std::string_view name) {
        auto it = kept_.find(name);
        if (it == kept_.end()) it = kept_.emplace(std::string(name), std::make_unique<T>()).first;
        return static_cast<T&>(*it->second);
    }

    // Rooms.
    void go_to_room(std::string_view room);
    void restart_room();
    void end_app();
    bool ended() const { return ended_; }
    const std::string& room() const { return room_; }
    const Room* current_room() const;
    // The images of the kinds `room`'s starting layout places, in the layout's order, each
    // once: its layout evaluated as a start evaluates it, nothing created. What the room's
    // first frame draws, short of what the elements' handlers add (the start-up decodes these
    // before the window is there).
    std::vector<int> placed_images(std::string_view room);

    // Input as of the current frame.
    const PointerState& pointer() const { return pointer_; }
    bool back_key_pressed() const { return back_key_; }

    // Drawing, for on_draw handlers: the current colour, vertical alignment and font.
    void set_color(Rgb color) { color_ = color; }
    Rgb color() const { return color_; }
    void set_valign(VAlign valign) { valign_ = valign; }
    VAlign valign() const { return valign_; }
    void set_font(std::string font) { font_ = std::move(font); }
    const std::string& font() const { return font_; }
    void fill_rect(double x1, double y1, double x2, double y2);
    void draw_text(double x, double y, std::string text);
    void draw_image(int image, int frame, double x, double y);
    const DrawList& draw_list() const { return draw_list_; }

    Services& services() const { return services_; }
    audio::Engine& audio() const { return audio_; }
    const media::ImageSet& images() const { return images_; }
    int image_index(std::string_view name) const { return images_.find(name); }
    std::uint64_t frame_number() const { return frame_number_; }

    void set_observer(SceneObserver* observer) { observer_ = observer; }

  private:
    Element* create(const Kind& kind, double x, double y, std::optional<int> depth);
    void destroy_elements_of(const Kind& kind);
    int kind_image(const Kind* kind) const;  // -1 for a kind without an image or not this scene's
    void call(Handler handler, Element& element);
    void settle();  // applies room requests once no handler is running
    void change_room(const std::string& target);
    void deliver_replies(std::span<const ReplyRecord> replies);
    void press_phase();
    void step_phase();
    void draw_phase();
    void purge();

    Services& services_;
    audio::Engine& audio_;
    const media::ImageSet& images_;
    std::vector<Kind> kinds_;
    std::vector<int> kind_images_;  // image index of each kind, -1 where none
    // By name, looked up with a string_view as it is (no std::string made for the lookup).
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> kind_index_;
    std::vector<Room> rooms_;
    std::unordered_map<std::string, std::unique_ptr<Fields>, NameHash, std::equal_to<>> kept_;

    std::vector<std::unique_ptr<Element>> elements_;  // creation order; dead ones until purge
    // The press and draw phases' working lists, kept between frames so that a settled screen's
    // frame does not touch the heap. Neither phase runs inside the other.
    std::vector<Element*> press_candidates_;
    std::vector<Element*> draw_order_;
    std::uint64_t next_id_ = 0;
    int modal_live_ = 0;  // live elements of modal kinds
    std::string room_;
    std::optional<std::string> requested_room_;
    bool ended_ = false;
    int handler_depth_ = 0;

    PointerState pointer_;
    bool back_key_ = false;
    std::uint64_t frame_number_ = 0;

    Rgb color_ = black;
    VAlign valign_ = VAlign::top;
    std::string font_;
    DrawList draw_list_;

    SceneObserver* observer_ = nullptr;
};

}  // namespace brisamo
