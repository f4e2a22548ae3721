// The scene runtime: frame phases, creation and destruction inside handlers, draw order, rooms
// and their requests, replies.
#include <algorithm>

#include "tests/scene_fixture.hpp"

namespace brisamo::testing {
namespace {

std::vector<Placement> layout_one, layout_two;
std::vector<Placement> room_one(Scene&) {
    return layout_one;
}
std::vector<Placement> room_two(Scene&) {
    return layout_two;
}
std::vector<Room> two_rooms() {
    return {{"one", Rgb{}, room_one}, {"two", Rgb{}, room_two}};
}

// A button whose press destroys its own kind and builds the next screen on the same spot.
void builder_press(Scene& scene, Element& self) {
    note("press", log().presses, self);
    scene.destroy_all("builder");
    scene.create("plain", self.x, self.y);
    scene.create("plain", self.x + 200, self.y);
    scene.create("builder", self.x, self.y);  // the same kind again, on the pressed spot
}

void killer_press(Scene& scene, Element& self) {
    note("press", log().presses, self);
    scene.destroy_all("victim");
}

void leave_press(Scene& scene, Element& self) {
    scene.go_to_room("two");
    // The request does not cut the handler short.
    note("press", log().presses, self);
}

// A button that opens a dialog (a modal kind) on its own spot.
void opener_press(Scene& scene, Element& self) {
    note("press", log().presses, self);
    scene.create("dialog", self.x, self.y);
}
void dialog_press(Scene& scene, Element& self) {
    note("press", log().presses, self);
    scene.destroy_all("dialog");
}

std::vector<Kind> world() {
    std::vector<Kind> kinds = {counting_kind("plain"), counting_kind("victim"),
                               counting_kind("deep", 50), counting_kind("shallow", -50)};
    Kind builder = counting_kind("builder");
    builder.on_press = builder_press;
    Kind killer = counting_kind("killer");
    killer.on_press = killer_press;
    Kind leave = counting_kind("leave");
    leave.on_press = leave_press;
    Kind picture = counting_kind("picture");  // drawn, but takes no press
    picture.on_press = nullptr;
    Kind invisible = counting_kind("invisible");  // no image: no area, never pressed
    invisible.image.clear();
    Kind opener = counting_kind("opener");
    opener.on_press = opener_press;
    Kind dialog = counting_kind("dialog");
    dialog.modal = true;
    dialog.on_press = dialog_press;
    for (Kind k : {builder, killer, leave, picture, invisible, opener, dialog}) kinds.push_back(k);
    return kinds;
}

TEST(ScenePhases, PressesReachEveryOverlappingElementWhateverItsDepth) {
    layout_one = {{"deep", 0, 0},
                  {"shallow", 50, 50},
                  {"plain", 300, 300},
                  {"picture", 0, 0},
                  {"invisible", 0, 0}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    runner->frame(tap_at(75, 75));  // inside deep (0..100) and shallow (50..150)
    EXPECT_EQ(log().presses["deep"], 1);
    EXPECT_EQ(log().presses["shallow"], 1);
    EXPECT_EQ(log().presses["plain"], 0);
    EXPECT_EQ(log().presses.count("picture"), 0u);
    EXPECT_EQ(log().presses.count("invisible"), 0u);
    runner->frame(tap_at(100, 100));  // right and bottom edges are outside a box
    EXPECT_EQ(log().presses["deep"], 1);
    EXPECT_EQ(log().presses["shallow"], 2);
}

TEST(ScenePhases, LiftingThePointerOrHoldingItIsNoPress) {
    layout_one = {{"plain", 0, 0}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    runner->frame(down_at(10, 10));
    runner->frame(FrameInput{{{PointerEvent::Type::move, 20, 20}}, false});
    runner->frame(FrameInput{{{PointerEvent::Type::up, 20, 20}}, false});
    EXPECT_EQ(log().presses["plain"], 1);
}

TEST(ScenePhases, SelfDestroyingBuilderFinishesAndItsNewButtonIsNotPressedThatFrame) {
    layout_one = {{"builder", 0, 0}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    runner->frame(tap_at(10, 10));
    Scene& scene = runner->scene();
    EXPECT_EQ(log().presses["builder"], 1);  // the new builder on the same spot got no press
    EXPECT_EQ(log().destroys["builder"], 1);
    EXPECT_EQ(scene.count("builder"), 1);
    EXPECT_EQ(scene.count("plain"), 2);
    // Elements created in the press phase take their first step in the same frame.
    EXPECT_EQ(log().steps["plain"], 2);
    runner->frame(tap_at(10, 10));
    EXPECT_EQ(log().presses["builder"], 2);
}

TEST(ScenePhases, AnElementDestroyedByAnEarlierPressGetsNone) {
    layout_one = {{"killer", 0, 0}, {"victim", 0, 0}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    runner->frame(tap_at(10, 10));
    EXPECT_EQ(log().presses["killer"], 1);
    EXPECT_EQ(log().presses["victim"], 0);
    EXPECT_EQ(log().destroys["victim"], 1);
    EXPECT_EQ(log().steps["victim"], 0);
}

TEST(ScenePhases, PhasesRunPressesThenStepsThenDrawing) {
    layout_one = {{"plain", 0, 0}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    runner->frame(tap_at(10, 10));
    std::vector<std::string> expected = {"create:plain", "press:plain", "step:plain"};
    EXPECT_EQ(log().order, expected);
    ASSERT_EQ(runner->scene().draw_list().size(), 1u);
}

TEST(ScenePhases, WhileAModalElementLivesPressesReachModalKindsOnly) {
    // opener and plain overlap; the opener is created first, so it is pressed first.
    layout_one = {{"opener", 0, 0}, {"plain", 50, 50}, {"leave", 300, 300}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    Scene& scene = runner->scene();
    runner->frame(tap_at(75, 75));
    EXPECT_EQ(log().presses["opener"], 1);
    EXPECT_EQ(log().presses["plain"], 0) << "the dialog opened by an earlier press shields it";
    EXPECT_EQ(log().presses["dialog"], 0) << "created during the phase: no press";
    ASSERT_TRUE(scene.modal_shown());

    runner->frame(tap_at(310, 310));  // outside the dialog, on a room-changing button
    EXPECT_EQ(log().presses["leave"], 0);
    EXPECT_EQ(scene.room(), "one");
    EXPECT_EQ(log().steps["plain"], 2) << "steps go on beneath the dialog";

    runner->frame(tap_at(75, 75));  // the dialog closes itself; nothing beneath is pressed
    EXPECT_EQ(log().presses["dialog"], 1);
    EXPECT_EQ(log().presses["opener"] + log().presses["plain"], 1);
    EXPECT_FALSE(scene.modal_shown());
    runner->frame(tap_at(125, 125));  // and then presses reach the others again
    EXPECT_EQ(log().presses["plain"], 1);

    // A room change takes the dialog away with every element.
    runner->frame(tap_at(75, 75));
    ASSERT_TRUE(scene.modal_shown());
    scene.restart_room();
    runner->frame();
    EXPECT_FALSE(scene.modal_shown());
    EXPECT_EQ(scene.count("dialog"), 0);
    runner->frame(tap_at(310, 310));
    EXPECT_EQ(scene.room(), "two");
}

TEST(SceneDrawing, DecreasingDepthThenCreationOrder) {
    layout_one = {{"shallow", 1, 0}, {"plain", 2, 0}, {"deep", 3, 0}, {"plain", 4, 0}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    runner->scene().create("plain", 5, 0, -10000);  // the song player's depth: over everything
    runner->frame();
    std::vector<double> xs;
    for (const DrawCmd& cmd : runner->scene().draw_list()) xs.push_back(std::get<DrawImage>(cmd).x);
    EXPECT_EQ(xs, (std::vector<double>{3, 2, 4, 1, 5}));
}

TEST(SceneDrawing, ElementsWithoutAnImageAreNotDrawn) {
    layout_one = {{"invisible", 0, 0}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    runner->frame();
    EXPECT_TRUE(runner->scene().draw_list().empty());
}

TEST(SceneRooms, RequestTakesEffectAfterTheHandlerAndBeforeTheNextPresses) {
    layout_one = {{"leave", 0, 0}, {"plain", 0, 0}, {"victim", 300, 300}};
    layout_two = {{"deep", 0, 0}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    runner->frame(tap_at(10, 10));
    Scene& scene = runner->scene();
    EXPECT_EQ(scene.room(), "two");
    EXPECT_EQ(log().presses["leave"], 1);  // ran to its end after the request
    // The change happened as the handler returned: the old room's later candidates got no
    // press, every old element's on_room_end ran, none was destroyed, none stepped.
    EXPECT_EQ(log().presses["plain"], 0);
    EXPECT_EQ(log().room_ends["leave"], 1);
    EXPECT_EQ(log().room_ends["plain"], 1);
    EXPECT_EQ(log().room_ends["victim"], 1);
    EXPECT_TRUE(log().destroys.empty());
    EXPECT_EQ(log().steps["plain"], 0);
    // The new room's elements were created during the press phase: no press, but a step.
    EXPECT_EQ(log().presses["deep"], 0);
    EXPECT_EQ(log().steps["deep"], 1);
    EXPECT_EQ(scene.live().size(), 1u);
    ASSERT_EQ(scene.draw_list().size(), 1u);
}

TEST(SceneRooms, RestartAndGoingToTheCurrentRoomStartItAfresh) {
    layout_one = {{"plain", 0, 0}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    Scene& scene = runner->scene();
    scene.create("victim", 300, 300);  // built in place: gone after a restart
    scene.restart_room();
    runner->frame();
    EXPECT_EQ(scene.count("victim"), 0);
    EXPECT_EQ(scene.count("plain"), 1);
    EXPECT_EQ(log().creates["plain"], 2);
    EXPECT_EQ(log().room_ends["plain"], 1);
    scene.go_to_room("one");
    runner->frame();
    EXPECT_EQ(log().creates["plain"], 3);
    EXPECT_EQ(log().room_ends["plain"], 2);
}

TEST(SceneRooms, EndAppLetsTheFrameFinishThenNothingRuns) {
    layout_one = {{"plain", 0, 0}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    Scene& scene = runner->scene();
    scene.end_app();
    EXPECT_TRUE(scene.ended());
    runner->frame();
    EXPECT_EQ(log().steps["plain"], 0);
}

TEST(SceneRooms, UnknownRoomIsIgnored) {
    layout_one = {{"plain", 0, 0}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    runner->scene().go_to_room("nowhere");
    runner->frame();
    EXPECT_EQ(runner->scene().room(), "one");
    EXPECT_EQ(runner->scene().count("plain"), 1);
}

TEST(SceneReplies, DeliveredAtTheStartOfAFrameToEveryReceiver) {
    layout_one = {{"plain", 0, 0}, {"deep", 0, 0}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    runner->services().scripted_ads()->pending_replies.push_back({{"id", 9817.0}});
    runner->frame();
    EXPECT_EQ(log().replies["plain"], 1);
    EXPECT_EQ(log().replies["deep"], 1);
    EXPECT_EQ(log().order.front().rfind("create", 0), 0u);
    auto first_reply = std::find(log().order.begin(), log().order.end(), "reply:plain");
    auto first_step = std::find(log().order.begin(), log().order.end(), "step:plain");
    EXPECT_LT(first_reply, first_step);
}

TEST(SceneValidation, NamesTheFault) {
    media::ImageSet images = test_images();
    std::vector<Kind> twice = {counting_kind("a"), counting_kind("a")};
    EXPECT_NE(Scene::validate(twice, {}, images).find("`a` is registered twice"),
              std::string::npos);
    Kind missing = counting_kind("b");
    missing.image = "nope";
    EXPECT_NE(Scene::validate({missing}, {}, images).find("image `nope`"), std::string::npos);
    EXPECT_EQ(Scene::validate({counting_kind("")}, {}, images), "an element kind has no name");
    EXPECT_EQ(Scene::validate(world(), {{"empty", Rgb{}, nullptr}}, images),
              "room `empty` has no starting layout");
    EXPECT_EQ(Scene::validate(world(), two_rooms(), images), "");
}

// A starting layout is evaluated when its room starts; a kind it names that the scene does not
// have is reported then, and the rest of the layout still stands.
TEST(SceneValidation, AStartingLayoutsUnknownKindIsReportedWhenTheRoomStarts) {
    layout_one = {{"plain", 0, 0}, {"nobody", 0, 0}, {"deep", 0, 0}};
    auto runner = make_runner(world(), two_rooms());
    std::vector<std::string> trace;
    runner->set_trace([&](const std::string& line) { trace.push_back(line); });
    runner->start("one");
    EXPECT_EQ(runner->scene().live().size(), 2u);
    EXPECT_EQ(
        std::count(trace.begin(), trace.end(),
                   "{\"frame\":0,\"event\":\"error\",\"message\":\"no element kind `nobody`\"}"),
        1);
}

// Clearing by marks: every element of every marked kind, kind by kind in the order the kinds
// were registered, each kind's elements oldest first; a member made by an on_destroy is taken
// when its kind's turn is still to come.
void spawner_destroy(Scene& scene, Element& self) {
    note("destroy", log().destroys, self);
    scene.create("early", 0, 0);
    scene.create("late", 0, 0);
}

TEST(SceneGroups, MarkedKindsGoInTheOrderOfRegistration) {
    constexpr ClearGroups one = 1, two = 2;
    std::vector<Kind> kinds;
    for (auto [name, groups] : {std::pair{"early", one}, std::pair{"a", one}, std::pair{"b", two},
                                std::pair{"both", one | two}, std::pair{"none", ClearGroups{0}},
                                std::pair{"spawner", one}, std::pair{"late", one}}) {
        kinds.push_back(counting_kind(name));
        kinds.back().groups = groups;
    }
    kinds[5].on_destroy = spawner_destroy;
    layout_one = {{"spawner", 0, 0}, {"both", 0, 0}, {"a", 1, 0},
                  {"b", 0, 0},       {"none", 0, 0}, {"a", 2, 0}};
    auto runner = make_runner(kinds, two_rooms());
    runner->start("one");
    Scene& scene = runner->scene();
    log().order.clear();
    scene.destroy_marked(one);
    EXPECT_EQ(log().order,
              (std::vector<std::string>{"destroy:a", "destroy:a", "destroy:both", "destroy:spawner",
                                        "create:early", "create:late", "destroy:late"}));
    EXPECT_EQ(scene.count("early"), 1) << "its turn had passed";
    EXPECT_EQ(scene.count("b"), 1);
    EXPECT_EQ(scene.count("none"), 1);
    scene.destroy_marked(one | two);
    EXPECT_EQ(scene.count("early"), 0);
    EXPECT_EQ(scene.count("b"), 0);
    EXPECT_EQ(scene.count("none"), 1);
}

// By name, a kind the scene does not have is an error line, never a silent nothing; a kind
// without elements is passed over without one.
TEST(SceneNames, UnknownKindsAreReportedAndNothingChanges) {
    layout_one = {{"plain", 0, 0}};
    auto runner = make_runner(world(), two_rooms());
    std::vector<std::string> errors;
    runner->set_trace([&](const std::string& line) {
        if (line.find("\"event\":\"error\"") != std::string::npos) errors.push_back(line);
    });
    runner->start("one");
    Scene& scene = runner->scene();
    EXPECT_EQ(scene.create("nobody", 0, 0), nullptr);
    scene.destroy_all("nobdy");
    scene.destroy_all("victim");  // registered, no elements
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("no element kind `nobody`"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("no element kind `nobdy`"), std::string::npos) << errors[1];
    EXPECT_EQ(scene.live().size(), 1u);
    EXPECT_EQ(scene.find_kind("nobody"), nullptr);
    ASSERT_NE(scene.find_kind("plain"), nullptr);
    EXPECT_EQ(scene.find_kind("plain")->name, "plain");
}

// Press areas belong to the scene's own elements: an element whose kind another scene (or
// nobody) owns has none.
TEST(SceneNames, PressAreaAndCentreOfTheScenesOwnElementsOnly) {
    layout_one = {{"invisible", 0, 0}, {"plain", 20, 40}, {"plain", 300, 300}};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    const Scene& scene = runner->scene();
    auto centre = scene.press_centre("plain");
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->x, 70);  // the first one: box 20..120 x 40..140
    EXPECT_EQ(centre->y, 90);
    EXPECT_FALSE(scene.press_centre("invisible")) << "no image, no area";
    EXPECT_FALSE(scene.press_centre("victim")) << "no element";

    auto other = make_runner(world(), two_rooms());
    other->start("one");
    const Element* stranger = other->scene().first("plain");
    ASSERT_NE(stranger, nullptr);
    EXPECT_FALSE(scene.press_area(*stranger));
    Kind loose = counting_kind("plain");
    Element orphan;
    orphan.kind = &loose;
    EXPECT_FALSE(scene.press_area(orphan));
    ASSERT_TRUE(other->scene().press_area(*stranger));
}

TEST(ScenePointer, StateOfTheCurrentFrame) {
    layout_one = {};
    auto runner = make_runner(world(), two_rooms());
    runner->start("one");
    const PointerState& p = runner->scene().pointer();
    runner->frame(tap_at(12, 34));
    EXPECT_TRUE(p.went_down);
    EXPECT_TRUE(p.went_up);
    EXPECT_FALSE(p.held);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
    runner->frame();
    EXPECT_FALSE(p.went_down);
    EXPECT_FALSE(p.went_up);
    EXPECT_EQ(p.x, 12);  // the pointer stays where it was last seen
}

}  // namespace
}  // namespace brisamo::testing
