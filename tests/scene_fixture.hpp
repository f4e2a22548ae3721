// A small world for testing the scene runtime: square test images, a handful of kinds whose
// handlers count what happens to them, and a runner on the headless backend without media.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/headless/headless.hpp"

namespace brisamo::testing {

// What the test kinds' handlers saw, by kind name.
struct Log {
    std::map<std::string, int> presses, steps, creates, destroys, room_ends, replies;
    std::vector<std::string> order;  // "press:kind", "step:kind", ... in the order they ran
};

inline Log& log() {
    static Log instance;
    return instance;
}

inline void note(const char* what, std::map<std::string, int>& counter, const Element& e) {
    ++counter[e.kind->name];
    log().order.push_back(std::string(what) + ":" + e.kind->name);
}

inline void count_press(Scene&, Element& e) {
    note("press", log().presses, e);
}
inline void count_step(Scene&, Element& e) {
    note("step", log().steps, e);
}
inline void count_create(Scene&, Element& e) {
    note("create", log().creates, e);
}
inline void count_destroy(Scene&, Element& e) {
    note("destroy", log().destroys, e);
}
inline void count_room_end(Scene&, Element& e) {
    note("room_end", log().room_ends, e);
}
inline void count_reply(Scene&, Element& e, const ReplyRecord&) {
    note("reply", log().replies, e);
}

// A kind that counts everything, drawn as the 100 x 100 test image "box" (origin 0, 0).
inline Kind counting_kind(std::string name, int depth = 0) {
    Kind kind;
    kind.name = std::move(name);
    kind.image = "box";
    kind.depth = depth;
    kind.on_create = count_create;
    kind.on_step = count_step;
    kind.on_press = count_press;
    kind.on_destroy = count_destroy;
    kind.on_room_end = count_room_end;
    kind.on_async_reply = count_reply;
    return kind;
}

inline media::ImageSet test_images() {
    media::ImageSet images;
    images.add({"box", 100, 100, 0, 0, 1});
    images.add({"centred", 60, 60, 30, 30, 2});
    return images;
}

inline std::unique_ptr<headless::Runner> make_runner(std::vector<Kind> kinds,
                                                     std::vector<Room> rooms,
                                                     media::ImageSet images = test_images()) {
    log() = {};
    headless::RunnerOptions options;
    options.load_images = false;
    options.load_sounds = false;
    options.images = std::move(images);
    std::string error;
    auto runner =
        headless::Runner::create(std::move(kinds), std::move(rooms), std::move(options), error);
    EXPECT_TRUE(runner) << error;
    return runner;
}

inline FrameInput tap_at(double x, double y) {
    FrameInput input;
    input.pointer = {{PointerEvent::Type::down, x, y}, {PointerEvent::Type::up, x, y}};
    return input;
}

inline FrameInput down_at(double x, double y) {
    FrameInput input;
    input.pointer = {{PointerEvent::Type::down, x, y}};
    return input;
}

}  // namespace brisamo::testing
