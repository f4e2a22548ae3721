// The shell: start-up, the home screen and its builder, the rooms and every control that
// changes room, restarts it or ends the app.
#include "shell/shell.hpp"
#include "shell/toolkit.hpp"
#include "tests/app_fixture.hpp"

namespace brisamo::testing {
namespace {

// The comparison is by exact equality of doubles, so a position that is even slightly off fails.
struct Spot {
    std::string kind;
    double x, y;
};

// Checks the home screen as its builder must leave it, after start-up, a return or a rebuild. Each
// kind must be there exactly once, so a leftover from an earlier build fails as surely as a
// missing element. Only the exit button's height depends on the display; the other three spots are
// the same for both phones.
void expect_home_screen(AppRun& app, double exit_y) {
    const Spot spots[] = {
        {"obcover", 0, 0}, {"odoa", 15, 18}, {"osolawat", 15, 256}, {"exitpromo", 217, exit_y}};
    for (const Spot& s : spots) {
        EXPECT_EQ(app.count(s.kind), 1) << s.kind;
        // A missing kind has already failed the count; the test here lets the loop go on to the
        // other spots instead of reading through null.
        if (const Element* e = app.scene().first(s.kind)) {
            EXPECT_EQ(e->x, s.x) << s.kind;
            EXPECT_EQ(e->y, s.y) << s.kind;
        }
    }
}

TEST(Shell, StartsOnTheHomeScreenOfTheHomeRoom) {
    // The exit button sits 38 units higher on the tall phone (545 - 507).
    for (auto [display, exit_y] : {std::pair{short_phone, 545.0}, std::pair{tall_phone, 507.0}}) {
        AppRun app(display);
        EXPECT_EQ(app.scene().room(), "rm_awal");
        expect_home_screen(app, exit_y);
        EXPECT_EQ(app.count("o_share"), 1);
        EXPECT_EQ(app.count("o_iklan"), 1);
        EXPECT_EQ(app.count("ads_tolven"), 0);  // nothing to show on leaving the first screen
        EXPECT_EQ(app.scene().color(), black);
    }
}

TEST(Shell, EveryRoomStartsWithRegisteredKindsOnly) {
    AppRun app;
    // The run starts in `rm_awal`, so with that room last every request leads to a different room.
    for (const char* room : {"rm_main", "rm_awal1", "rm_awal"}) {
        app.scene().go_to_room(room);
        app.runner->frame();
        EXPECT_EQ(app.scene().room(), room);
    }
    // The message is evaluated only when the check fails, so element 0 is not read from an empty
    // list.
    EXPECT_TRUE(app.trace_with("\"event\":\"error\"").empty()) << app.trace_with("error")[0];
}

TEST(Shell, SongsAndExitButtonsChangeRoomWithoutStoppingAudio) {
    AppRun app;
    shell::play_once(app.scene(), "soundd1");
    app.tap("exitpromo");
    EXPECT_EQ(app.scene().room(), "rm_awal1");
    EXPECT_EQ(app.voices(), 1);  // the narration still sounds in the exit room

    // The songs button stops nothing either: the songs room's song list does, when its first
    // title button clears `daun` on creation, after the room has started.
    AppRun songs;
    // A fresh run, so that the trace read below holds one room change and nothing of the exit
    // room.
    shell::play_once(songs.scene(), "soundd1");
    songs.tap("osolawat");
    EXPECT_EQ(songs.scene().room(), "rm_main");
    std::vector<std::string> order;
    for (const std::string& line : songs.trace)
        if (line.find("\"room_end\"") != std::string::npos ||
            line.find("\"stop_all\"") != std::string::npos ||
            line.find("\"kind\":\"j1sol\"") != std::string::npos)
            order.push_back(line.find("room_end") != std::string::npos   ? "room_end"
                            : line.find("stop_all") != std::string::npos ? "stop_all"
                                                                         : "j1sol");
    // The list must match exactly: start-up may trace none of the three, and a second stop or a
    // second title button would fail too.
    EXPECT_EQ(order, (std::vector<std::string>{"room_end", "j1sol", "stop_all"}));
}

TEST(Shell, HomeRoomButtonAndSongsRoomControlStopAudioInTheSameFrame) {
    for (const char* button : {"object34sol", "o_mainsol"}) {
        AppRun app;
        app.tap("osolawat");
        ASSERT_EQ(app.scene().room(), "rm_main");
        // Started only after the songs room is entered, since that room's own start stops all
        // audio and would end a sound begun earlier.
        shell::play_once(app.scene(), "soundd2");
        ASSERT_EQ(app.voices(), 1);
        const Element* e = app.scene().first(button);
        ASSERT_NE(e, nullptr) << button;
        auto area = *app.scene().press_area(*e);
        // A single frame with just the press, one unit inside the area's top left corner: the
        // sound and the room are read straight after it, so a stop that came a frame later would
        // fail.
        app.runner->frame(
            FrameInput{{{PointerEvent::Type::down, area.left + 1, area.top + 1}}, false});
        EXPECT_EQ(app.voices(), 0) << button;
        // The std::string makes this compare the text; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(app.scene().room(), button == std::string("o_mainsol") ? "rm_main" : "rm_awal");
    }
}

TEST(Shell, SongsRoomControlRestartsTheRoomFromItsStartingLayout) {
    AppRun app;
    app.tap("osolawat");
    // Entering the songs room has already ended the home room, so the ends are counted from here.
    int room_ends_before = static_cast<int>(app.trace_with("\"room_end\"").size());
    app.scene().create("odaun", 40, 300);  // something built in place
    app.tap("o_mainsol");
    EXPECT_EQ(app.scene().room(), "rm_main");
    // The room's name is the same before and after, so one more room end is what tells a restart
    // from no change.
    EXPECT_EQ(static_cast<int>(app.trace_with("\"room_end\"").size()), room_ends_before + 1);
    EXPECT_EQ(app.count("odaun"), 0);
    EXPECT_EQ(app.count("j19sol"), 1);
    EXPECT_EQ(app.count("o_mainsol"), 1);
}

TEST(Shell, ExitRoomLeadsHomeOrEndsTheApp) {
    AppRun app;
    app.tap("exitpromo");
    ASSERT_EQ(app.scene().room(), "rm_awal1");
    app.tap("o_biru");
    EXPECT_EQ(app.scene().room(), "rm_awal");
    expect_home_screen(app, 545);
    app.tap("exitpromo");
    app.tap("exitgame");
    EXPECT_TRUE(app.scene().ended());
    EXPECT_EQ(app.trace_with("\"app_end\"").size(), 1u);
}

TEST(Shell, HomeButtonRebuildsTheHomeScreenInPlace) {
    for (auto [display, exit_y] : {std::pair{short_phone, 545.0}, std::pair{tall_phone, 507.0}}) {
        AppRun app;  // built short; the class is taken afresh when the builder runs
        app.tap("odoa");
        ASSERT_EQ(app.count("exitawal"), 1);
        shell::play_once(app.scene(), "soundd3");
        // Swapped after start-up and before the rebuild: on the tall pass a class kept from the
        // start would leave the exit button at 545 instead of 507.
        app.runner->services().metrics = display;
        app.tap("exitawal");
        EXPECT_EQ(app.scene().room(), "rm_awal");
        EXPECT_EQ(app.voices(), 0);
        expect_home_screen(app, exit_y);
        for (const char* gone : {"obdoa", "ojd1", "ojd12", "exitawal"})
            EXPECT_EQ(app.count(gone), 0) << gone;
    }
}

TEST(Shell, ClearGroupSurvivors) {
    AppRun app;
    app.tap("exitpromo");
    Scene& scene = app.scene();
    // Placed by hand, so its absence after the restart shows that the room went back to its
    // starting layout.
    scene.create("object101", 300, 300);
    shell::hapus(scene);  // the coloured button goes with the first clear of hapus
    EXPECT_EQ(app.count("o_biru"), 0);
    EXPECT_EQ(app.count("exitgame"), 1);
    shell::hapus_objek(scene);  // the quit button with the first clear of hapus_objek
    EXPECT_EQ(app.count("exitgame"), 0);
    EXPECT_EQ(app.count("object101"), 1);  // the restart button survives every clear
    EXPECT_EQ(app.count("oedukasi"), 1);
    app.tap("object101");
    EXPECT_EQ(app.count("exitgame"), 1);  // the room started afresh
    EXPECT_EQ(app.count("object101"), 0);
}

TEST(Shell, SongsButtonKeepsTheDeviceAwakeOnPhonesOnly) {
    for (auto [os, awake] : {std::pair{OsKind::android, true}, std::pair{OsKind::ios, true},
                             std::pair{OsKind::other, false}}) {
        AppRun app;
        // Set once the app is built, yet the count covers the whole run: for `other` it must still
        // be 0 after the three frames, so a call made during construction would fail as well.
        app.runner->services().os = os;
        app.runner->frames(3);
        EXPECT_EQ(app.runner->services().keep_awake_calls > 0, awake) << os_kind_name(os);
    }
}

TEST(Shell, BackKeyDoesNothingWhereNoElementTestsForIt) {
    AppRun app;
    app.back();
    EXPECT_FALSE(app.scene().ended());
    EXPECT_EQ(app.scene().room(), "rm_awal");
}

}  // namespace
}  // namespace brisamo::testing
