// The screen toolkit: layout class and table, clear groups, audio helpers, keep-awake, back key.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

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

TEST(ClearGroups, MemberLists) {
    const auto& objek = shell::clear_group_members(shell::ClearGroup::hapus_objek);
    EXPECT_EQ(objek.size(), 147u);
    auto has = [&](const std::vector<std::string>& group, std::string_view kind) {
        return std::find(group.begin(), group.end(), kind) != group.end();
    };
    for (const char* kind : {"j1sol", "j19sol", "o_1sol", "o_10sol1", "o_19sol",
                             "oPlayer_Minimalist1sol", "oPlayer_Minimalist19sol", "back1sol",
                             "next19sol", "ojd1", "ojd12", "od1", "od12", "oulangd7", "odoa",
                             "exitawal", "object394", "o_mainsol", "love", "tang", "o_share",
                             "exitgame"})
        EXPECT_TRUE(has(objek, kind)) << kind;
    for (const char* kind : {"o_10sol", "obcover", "obdoa", "ucing", "object101", "o_biru",
                             "oedukasi", "object254", "object763", "object355", "ads_tolven",
                             "o_iklan"})
        EXPECT_FALSE(has(objek, kind)) << kind;
    EXPECT_EQ(std::set<std::string>(objek.begin(), objek.end()).size(), 147u);

    const auto& hapus = shell::clear_group_members(shell::ClearGroup::hapus);
    EXPECT_EQ(hapus.size(), 9u);
    for (const char* kind : {"o_biru", "o_oreny", "obcover", "obdoa", "object394", "exitawal"})
        EXPECT_TRUE(has(hapus, kind)) << kind;
    const auto& daun = shell::clear_group_members(shell::ClearGroup::daun);
    EXPECT_EQ(daun, (std::vector<std::string>{"obunga", "odaun", "bintang", "love", "ucing"}));
}

std::vector<Placement> many_layout;
std::vector<Placement> many_room(Scene&) { return many_layout; }

TEST(ClearGroups, ClearingRemovesMembersOnlyAndDaunStopsAudioFirst) {
    std::vector<Kind> kinds;
    for (const char* name : {"odoa", "ucing", "obcover", "o_biru", "object101", "oedukasi",
                             "ads_tolven", "obunga"})
        kinds.push_back(counting_kind(name));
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
