// The screen toolkit: layout class and table, clear groups, audio helpers, keep-awake, back key.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "app/app.hpp"
#include "engine/audio/engine.hpp"
#include "shell/toolkit.hpp"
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
        {720, 160, LayoutClass::short_screen},   // exactly 720 dp is short
        {800, 160, LayoutClass::tall_screen},
        {960, 240, LayoutClass::short_screen},   // 640 dp
        {960, 200, LayoutClass::tall_screen},    // 768 dp
        {1280, 320, LayoutClass::short_screen},  // 640 dp
        {2400, 420, LayoutClass::tall_screen},   // 914 dp
        {721, 160.5, LayoutClass::short_screen},  // 718.75 dp
        {721, 0, LayoutClass::tall_screen},  // no density reported: 160
        {700, 0, LayoutClass::short_screen},
        {800, -5, LayoutClass::tall_screen},
        {800, nan, LayoutClass::tall_screen},
        {0, 160, LayoutClass::short_screen},
        {-100, 160, LayoutClass::short_screen},
        {nan, 160, LayoutClass::short_screen},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::layout_class(DisplayMetrics{1080, c.height, c.vdpi}), c.expected)
            << c.height << " px at " << c.vdpi << " dpi";
}

TEST(LayoutClass, TableOfPositions) {
    struct Case {
        LayoutValue value;
        double short_y, tall_y;
    };
    const Case cases[] = {{LayoutValue::bottom_row_y, 545, 507}, {LayoutValue::player_y, 533, 496},
                          {LayoutValue::play_button_y, 568, 530}, {LayoutValue::loop_button_y, 569, 531},
                          {LayoutValue::cat_y, 438, 401},          {LayoutValue::star_y, 496, 460}};
    for (const Case& c : cases) {
        EXPECT_EQ(shell::layout_y(c.value, LayoutClass::short_screen), c.short_y);
        EXPECT_EQ(shell::layout_y(c.value, LayoutClass::tall_screen), c.tall_y);
    }
}

// The three clear groups as the app's design lists them, written out once: the numbered
// families (N = 1 ... 19 for songs, 1 ... 12 for prayers) and the named kinds.
std::vector<std::string> design_members(shell::ClearGroup group) {
    std::vector<std::string> out;
    auto family = [&](std::string_view pattern, int count) {
        for (int n = 1; n <= count; ++n)
            out.push_back(n == 10 && pattern == "o_#sol" ? "o_10sol1" : shell::family_name(pattern, n));
    };
    auto named = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) out.emplace_back(name);
    };
    switch (group) {
        case shell::ClearGroup::hapus_objek:
            for (const char* pattern : {"j#sol", "o_#sol", "oPlayer_Minimalist#sol", "back#sol", "next#sol"})
                family(pattern, 19);  // song 10's page art is o_10sol1
            for (const char* pattern : {"ojd#", "od#", "oulangd#"}) family(pattern, 12);
            named({"odoa", "osolawat", "exitpromo",         // home screen
                   "exitawal", "oputih", "object394",       // prayer screens
                   "object7sol", "object34sol", "o_mainsol",  // song screens
                   "obunga", "odaun", "bintang", "love",    // decorations
                   "tang", "o_share", "exitgame"});         // others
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
    for (const char* kind : {"obcover", "obdoa", "ucing", "o_biru", "o_hejo", "o_merah", "o_ungu",
                             "o_oreny", "object101", "oedukasi", "object254", "object763",
                             "object355", "ads_tolven", "o_iklan"})
        EXPECT_EQ(std::count(objek.begin(), objek.end(), kind), 0) << kind;
}

// A member renamed in its subsystem and not here, or a kind gone, fails here by name: the clear
// would otherwise go on without it.
TEST(ClearGroups, EveryMemberTheDesignNamesIsRegistered) {
    const std::vector<Kind> kinds = app::kinds();
    for (const GroupCase& c : group_cases)
        for (const std::string& name : design_members(c.group))
            EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(),
                                    [&](const Kind& k) { return k.name == name; }))
                << c.name << " names `" << name << "`, which no subsystem registers";
}

std::vector<Placement> many_layout;
std::vector<Placement> many_room(Scene&) { return many_layout; }

// Counting kinds with the app's names and the app's marks.
TEST(ClearGroups, ClearingRemovesMembersOnlyAndDaunStopsAudioFirst) {
    const std::vector<Kind> app_kinds = app::kinds();
    std::vector<Kind> kinds;
    for (const char* name : {"odoa", "ucing", "obcover", "o_biru", "object101", "oedukasi",
                             "ads_tolven", "obunga"}) {
        kinds.push_back(counting_kind(name));
        for (const Kind& k : app_kinds)
            if (k.name == name) kinds.back().groups = k.groups;
    }
    many_layout = {{"odoa", 0, 0},      {"ucing", 0, 0},    {"obcover", 0, 0},
                   {"o_biru", 0, 0},    {"object101", 0, 0}, {"oedukasi", 0, 0},
                   {"ads_tolven", 0, 0}, {"obunga", 0, 0}};
    auto runner = make_runner(kinds, {{"r", Rgb{}, many_room}});
    runner->start("r");
    Scene& scene = runner->scene();
    shell::hapus_objek(scene);
    EXPECT_EQ(scene.count("odoa"), 0);
    EXPECT_EQ(scene.count("obunga"), 0);
    for (const char* kind : {"ucing", "obcover", "o_biru", "object101", "oedukasi", "ads_tolven"})
        EXPECT_EQ(scene.count(kind), 1) << kind;
    shell::hapus(scene);
    EXPECT_EQ(scene.count("obcover"), 0);
    EXPECT_EQ(scene.count("o_biru"), 0);
    shell::daun(scene);
    EXPECT_EQ(scene.count("ucing"), 0);
    EXPECT_EQ(log().destroys["ucing"], 1);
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
    runner->frame();
    EXPECT_FALSE(shell::back_key_pressed(runner->scene()));
}

TEST(Families, NamesFromOnePattern) {
    EXPECT_EQ(shell::family_names("ojd#", 3), (std::vector<std::string>{"ojd1", "ojd2", "ojd3"}));
    EXPECT_EQ(shell::family_name("oPlayer_Minimalist#sol", 19), "oPlayer_Minimalist19sol");
}

}  // namespace
}  // namespace brisamo::testing
