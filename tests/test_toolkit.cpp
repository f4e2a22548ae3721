// The screen toolkit: layout class and table, clear groups, audio helpers, keep-awake, back key.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "app/app.hpp"
#include "engine/audio/engine.hpp"
#include "shell/toolkit.hpp"
#include "tests/app_fixture.hpp"
#include "tests/scene_fixture.hpp"

namespace brisamo::testing {
namespace {

using shell::LayoutClass;
using shell::LayoutValue;

TEST(LayoutClass, ByDpHeight) {
    struct Case {
        double height, vdpi;
        LayoutClass expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {720, 160, LayoutClass::short_screen},  // exactly 720 dp is short
        {800, 160, LayoutClass::tall_screen},    {960, 240, LayoutClass::short_screen},  // 640 dp
        {960, 200, LayoutClass::tall_screen},                                            // 768 dp
        {1280, 320, LayoutClass::short_screen},                                          // 640 dp
        {2400, 420, LayoutClass::tall_screen},                                           // 914 dp
        {721, 160.5, LayoutClass::short_screen},  // 718.75 dp
        {721, 0, LayoutClass::tall_screen},       // no density reported: 160
        {700, 0, LayoutClass::short_screen},     {800, -5, LayoutClass::tall_screen},
        {800, nan, LayoutClass::tall_screen},    {0, 160, LayoutClass::short_screen},
        {-100, 160, LayoutClass::short_screen},  {nan, 160, LayoutClass::short_screen},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::layout_class(DisplayMetrics{1080, c.height, c.vdpi}), c.expected)
            << c.height << " px at " << c.vdpi << " dpi";
}

// Every position that depends on the layout class, where the screens draw it: the bottom row
// (home, prayer page, song page), the song player's bar, knob, play and loop buttons, the cat
// and the star. The two columns do not differ by one constant.
TEST(LayoutClass, EveryClassDependentPositionIsWhereTheScreensDrawIt) {
    struct Column {
        DisplayMetrics display;
        double bottom_row, player, play_button, loop_button, cat, star;
    };
    const Column columns[] = {{short_phone, 545, 533, 568, 569, 438, 496},
                              {tall_phone, 507, 496, 530, 531, 401, 460}};
    for (const Column& c : columns) {
        SCOPED_TRACE(std::string(shell::layout_class_name(shell::layout_class(c.display))));
        struct Spot {
            const char* image;
            double x, y;
        };
        auto expect_drawn = [](AppRun& app, std::initializer_list<Spot> spots) {
            for (const Spot& s : spots) {
                auto d = app.drawn(s.image);
                ASSERT_TRUE(d) << s.image << " not drawn";
                EXPECT_EQ(d->x, s.x) << s.image;
                EXPECT_EQ(d->y, s.y) << s.image;
            }
        };

        AppRun home(c.display);
        home.runner->frame();
        expect_drawn(home, {{"exitpromo", 217, c.bottom_row}});

        AppRun prayer(c.display);
        prayer.tap("odoa");
        prayer.tap("ojd3");
        expect_drawn(prayer, {{"object394", 217, c.bottom_row}, {"oulangd", 20, c.bottom_row}});

        AppRun song(c.display);
        song.tap("osolawat");
        song.tap("j5sol");
        expect_drawn(song, {{"object7sol", 217, c.bottom_row},
                            {"backsol", 120, c.bottom_row},
                            {"nextsol", 310, c.bottom_row},
                            {"spr_play", 435, c.play_button},
                            {"spr_loop", 45, c.loop_button},
                            {"ucing", -60, c.cat},
                            {"bintang", 407, c.star}});
        auto knob = song.drawn("spr_button");
        ASSERT_TRUE(knob);
        EXPECT_EQ(knob->y, c.player);
        int bars = 0;  // the bar and its elapsed part, 0.25 above and below the player's y
        for (const DrawCmd& cmd : song.scene().draw_list())
            if (const auto* rect = std::get_if<DrawRect>(&cmd);
                rect && rect->space == Space::room) {
                ++bars;
                EXPECT_EQ(rect->y1, c.player - 0.25);
                EXPECT_EQ(rect->y2, c.player + 0.25);
            }
        EXPECT_EQ(bars, 2);
    }
}

// The three clear groups as the app's design lists them, written out once: the numbered
// families (N = 1 ... 19 for songs, 1 ... 12 for prayers) and the named kinds.
std::vector<std::string> design_members(shell::ClearGroup group) {
    std::vector<std::string> out;
    auto family = [&](std::string_view pattern, int count) {
        for (int n = 1; n <= count; ++n)
            out.push_back(n == 10 && pattern == "o_#sol" ? "o_10sol1"
                                                         : shell::family_name(pattern, n));
    };
    auto named = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) out.emplace_back(name);
    };
    switch (group) {
        case shell::ClearGroup::hapus_objek:
            for (const char* pattern :
                 {"j#sol", "o_#sol", "oPlayer_Minimalist#sol", "back#sol", "next#sol"})
                family(pattern, 19);  // song 10's page art is o_10sol1
            for (const char* pattern : {"ojd#", "od#", "oulangd#"}) family(pattern, 12);
            named({"odoa", "osolawat", "exitpromo",           // home screen
                   "exitawal", "oputih", "object394",         // prayer screens
                   "object7sol", "object34sol", "o_mainsol",  // song screens
                   "obunga", "odaun", "bintang", "love",      // decorations
                   "tang", "o_share", "exitgame"});           // others
            break;
        case shell::ClearGroup::hapus:
            named({"o_biru", "o_hejo", "o_merah", "o_ungu", "o_oreny", "obcover", "obdoa",
                   "object394", "exitawal"});
            break;
        case shell::ClearGroup::daun:
            named({"obunga", "odaun", "bintang", "love", "ucing"});
            break;
    }
    return out;
}

struct GroupCase {
    shell::ClearGroup group;
    const char* name;
    std::size_t size;
};
// 147 is five song families of 19 (95), three prayer families of 12 (36) and 16 single names. A
// change to a list above needs its size changed here as well.
constexpr GroupCase group_cases[] = {{shell::ClearGroup::hapus_objek, "hapus_objek", 147},
                                     {shell::ClearGroup::hapus, "hapus", 9},
                                     {shell::ClearGroup::daun, "daun", 5}};

// The groups as the subsystems' marks make them, from every kind the app registers.
TEST(ClearGroups, TheKindsMarksMakeTheDesignsGroups) {
    const std::vector<Kind> kinds = app::kinds();
    for (const GroupCase& c : group_cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> design = design_members(c.group);
        const std::vector<std::string> marked = shell::clear_group_members(kinds, c.group);
        ASSERT_EQ(design.size(), c.size) << "the list above";
        const std::set<std::string> want(design.begin(), design.end());
        const std::set<std::string> have(marked.begin(), marked.end());
        EXPECT_EQ(want.size(), design.size()) << "a name twice in the list above";
        for (const std::string& kind : want)
            EXPECT_TRUE(have.count(kind)) << kind << " is not marked";
        for (const std::string& kind : have)
            EXPECT_TRUE(want.count(kind)) << kind << " is marked but no member";
        EXPECT_EQ(marked.size(), c.size);
    }
    // The kinds that outlive hapus_objek, as the design names them.
    const std::vector<std::string> objek =
        shell::clear_group_members(kinds, shell::ClearGroup::hapus_objek);
    for (const char* kind :
         {"obcover", "obdoa", "ucing", "o_biru", "o_hejo", "o_merah", "o_ungu", "o_oreny",
          "object101", "oedukasi", "object254", "object763", "object355", "ads_tolven", "o_iklan"})
        EXPECT_EQ(std::count(objek.begin(), objek.end(), kind), 0) << kind;
}

// A member renamed in its subsystem and not here, or a kind gone, fails here by name: the clear
// would otherwise go on without it.
TEST(ClearGroups, EveryMemberTheDesignNamesIsRegistered) {
    // Marks are ignored here. A name that fails in this test too is not registered; one that fails
    // only in the test above is registered but lacks its mark.
    const std::vector<Kind> kinds = app::kinds();
    for (const GroupCase& c : group_cases)
        for (const std::string& name : design_members(c.group))
            EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(),
                                    [&](const Kind& k) { return k.name == name; }))
                << c.name << " names `" << name << "`, which no subsystem registers";
}

std::vector<Placement> many_layout;
std::vector<Placement> many_room(Scene&) {
    return many_layout;
}

// Counting kinds with the app's names and the app's marks.
TEST(ClearGroups, ClearingRemovesMembersOnlyAndDaunStopsAudioFirst) {
    const std::vector<Kind> app_kinds = app::kinds();
    std::vector<Kind> kinds;
    for (const char* name :
         {"odoa", "ucing", "obcover", "o_biru", "object101", "oedukasi", "ads_tolven", "obunga"}) {
        kinds.push_back(counting_kind(name));
        for (const Kind& k : app_kinds)
            if (k.name == name) kinds.back().groups = k.groups;
    }
    many_layout = {{"odoa", 0, 0},      {"ucing", 0, 0},    {"obcover", 0, 0},    {"o_biru", 0, 0},
                   {"object101", 0, 0}, {"oedukasi", 0, 0}, {"ads_tolven", 0, 0}, {"obunga", 0, 0}};
    auto runner = make_runner(kinds, {{"r", Rgb{}, many_room}});
    std::vector<std::string> trace;  // the audio's operations and the destroys, in order
    runner->set_trace([&trace](const std::string& line) {
        if (line.find(R"("op":"stop_all")") != std::string::npos) trace.push_back("stop_all");
        if (line.find(R"("event":"destroy")") != std::string::npos) trace.push_back("destroy");
    });
    runner->start("r");
    trace.clear();
    Scene& scene = runner->scene();
    shell::hapus_objek(scene);
    EXPECT_EQ(scene.count("odoa"), 0);
    EXPECT_EQ(scene.count("obunga"), 0);
    for (const char* kind : {"ucing", "obcover", "o_biru", "object101", "oedukasi", "ads_tolven"})
        EXPECT_EQ(scene.count(kind), 1) << kind;
    shell::hapus(scene);
    EXPECT_EQ(scene.count("obcover"), 0);
    EXPECT_EQ(scene.count("o_biru"), 0);
    // Neither of those stops the audio; daun stops it before it destroys its member.
    EXPECT_EQ(trace, std::vector<std::string>(4, "destroy"));
    trace.clear();
    shell::daun(scene);
    EXPECT_EQ(scene.count("ucing"), 0);
    EXPECT_EQ(log().destroys["ucing"], 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"stop_all", "destroy"}));
}

TEST(KeepAwake, OnlyOnPhones) {
    auto runner = make_runner({}, {{"r", Rgb{}, many_room}});
    many_layout = {};
    runner->start("r");
    struct Case {
        OsKind os;
        int calls;
    };
    for (Case c : {Case{OsKind::android, 1}, Case{OsKind::ios, 1}, Case{OsKind::other, 0}}) {
        // The runner is shared by the three cases, so the counter goes back to 0 and the expected
        // calls are per case, not a running total.
        runner->services().keep_awake_calls = 0;
        runner->services().os = c.os;
        shell::keep_awake(runner->scene());
        EXPECT_EQ(runner->services().keep_awake_calls, c.calls) << os_kind_name(c.os);
    }
}

TEST(BackKey, TrueOnlyInTheFrameItWentDown) {
    many_layout = {};
    auto runner = make_runner({}, {{"r", Rgb{}, many_room}});
    runner->start("r");
    FrameInput back;
    back.back_key = true;
    runner->frame(back);
    EXPECT_TRUE(shell::back_key_pressed(runner->scene()));
    // A frame with default input carries no back key, so the press seen after the frame before
    // must be gone.
    runner->frame();
    EXPECT_FALSE(shell::back_key_pressed(runner->scene()));
}

TEST(Families, NamesFromOnePattern) {
    EXPECT_EQ(shell::family_names("ojd#", 3), (std::vector<std::string>{"ojd1", "ojd2", "ojd3"}));
    // The number replaces the # wherever it stands, here in the middle and with two digits.
    EXPECT_EQ(shell::family_name("oPlayer_Minimalist#sol", 19), "oPlayer_Minimalist19sol");
}

}  // namespace
}  // namespace brisamo::testing
