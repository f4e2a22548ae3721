// What a screen reader offers of the app (Scene::pressables): every pressable kind has its own
// label; the real app walked by its labels alone reaches the screens a child's taps reach; the
// labels follow the player's state; the parental gate, while it shows, offers only itself,
// reads out the sum it asks, and is passed by its labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "outreach/gate.hpp"
#include "tests/app_fixture.hpp"

namespace brisamo::testing {
namespace {

TEST(Access, EveryKindThatTakesAPressHasALabel) {
    for (const Kind& kind : app::kinds())
        if (kind.on_press) {
            EXPECT_TRUE(!kind.label.empty() || kind.on_parts) << kind.name << " has no label";
        }
}

std::vector<std::string> labels(const Scene& scene) {
    std::vector<std::string> out;
    for (const Pressable& p : scene.pressables()) out.push_back(p.label);
    return out;
}

bool offers(const Scene& scene, const std::string& label) {
    std::vector<std::string> all = labels(scene);
    return std::find(all.begin(), all.end(), label) != all.end();
}

// Presses the centre of the button labelled `label` as the accessible layer does: down, held
// for its hold_frames, up.
void press(AppRun& app, const std::string& label) {
    for (const Pressable& p : app.scene().pressables())
        if (p.label == label && p.button) {
            const double x = (p.box.left + p.box.right) / 2, y = (p.box.top + p.box.bottom) / 2;
            app.runner->frame(FrameInput{{{PointerEvent::Type::down, x, y}}, false});
            for (int i = 0; i < p.hold_frames; ++i) app.runner->frame(FrameInput{});
            app.runner->frame(FrameInput{{{PointerEvent::Type::up, x, y}}, false});
            return;
        }
    ADD_FAILURE() << "no button \"" << label << "\" in room " << app.scene().room();
}

std::string joined(const Scene& scene) {
    std::string out;
    for (const std::string& l : labels(scene)) out += "[" + l + "] ";
    return out;
}

TEST(Access, TheLabelsAloneWalkTheAppsScreens) {
    AppRun app;
    Scene& scene = app.scene();
    for (const char* label : {"Doa Harian", "Sholawat & Lagu", "Keluar", "Bagikan"})
        EXPECT_TRUE(offers(scene, label))
            << label << " missing on the home screen: " << joined(scene);

    press(app, "Doa Harian");
    EXPECT_EQ(app.count("ojd1"), 1);
    for (const char* label : {"Doa Sebelum Tidur", "Doa Naik Kendaraan", "Beranda"})
        EXPECT_TRUE(offers(scene, label)) << label << ": " << joined(scene);
    press(app, "Doa Sesudah Makan");
    EXPECT_EQ(app.count("od4"), 1) << joined(scene);
    EXPECT_TRUE(offers(scene, "Ulangi doa")) << joined(scene);
    press(app, "Daftar doa");
    press(app, "Beranda");
    EXPECT_EQ(app.count("odoa"), 1) << joined(scene);

    press(app, "Sholawat & Lagu");
    EXPECT_EQ(scene.room(), "rm_main");
    EXPECT_TRUE(offers(scene, "Lagu 1") && offers(scene, "Lagu 19")) << joined(scene);
    press(app, "Lagu 7");
    EXPECT_EQ(app.count("oPlayer_Minimalist7sol"), 1) << joined(scene);
    for (const char* label :
         {"Jeda", "Ulang terus: mati", "Lagu sebelumnya", "Lagu berikutnya", "Daftar lagu"})
        EXPECT_TRUE(offers(scene, label)) << label << ": " << joined(scene);

    // The song starts by itself; the play button says what its next press does.
    auto paused = [&] {
        std::vector<audio::VoiceInfo> voices = app.audio().voices();
        return !voices.empty() && voices.front().paused;
    };
    press(app, "Jeda");
    app.runner->frame(FrameInput{});
    EXPECT_TRUE(offers(scene, "Putar")) << joined(scene);
    EXPECT_TRUE(paused());
    press(app, "Putar");
    app.runner->frame(FrameInput{});
    EXPECT_TRUE(offers(scene, "Jeda")) << joined(scene);
    EXPECT_FALSE(paused());
    press(app, "Ulang terus: mati");
    EXPECT_TRUE(offers(scene, "Ulang terus: hidup")) << joined(scene);

    press(app, "Lagu berikutnya");
    EXPECT_EQ(app.count("oPlayer_Minimalist8sol"), 1) << joined(scene);
    press(app, "Daftar lagu");
    EXPECT_EQ(app.count("j1sol"), 1) << joined(scene);
    press(app, "Beranda");
    EXPECT_EQ(scene.room(), "rm_awal");
}

TEST(Access, TheGateOffersOnlyItselfAndReadsItsSumInWords) {
    const std::map<std::string, int> numbers{{"satu", 1},  {"dua", 2},     {"tiga", 3},
                                             {"empat", 4}, {"lima", 5},    {"enam", 6},
                                             {"tujuh", 7}, {"delapan", 8}, {"sembilan", 9}};
    AppRun app;
    app.runner->services().gate = true;
    // Several sums: the question changes with the frame it is asked in.
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < round * 5; ++i) app.runner->frame(FrameInput{});
        press(app, "Bagikan");
        std::vector<Pressable> all = app.scene().pressables();
        ASSERT_FALSE(all.empty());
        EXPECT_FALSE(all.front().button);  // the question, read before the keys
        EXPECT_FALSE(offers(app.scene(), "Doa Harian")) << "the home screen through the gate";
        std::vector<std::string> keys;
        for (const Pressable& p : all)
            if (p.button) keys.push_back(p.label);
        EXPECT_EQ(keys, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                                  "Hapus", "OK, tahan dua detik", "Tutup"}));

        const std::string& question = all.front().label;
        const std::string start = "Untuk orang tua. Berapa ", plus = " tambah ";
        ASSERT_EQ(question.rfind(start, 0), 0u) << question;
        ASSERT_EQ(question.back(), '?') << question;
        const std::size_t at = question.find(plus);
        ASSERT_NE(at, std::string::npos) << question;
        const std::string a = question.substr(start.size(), at - start.size());
        const std::string b =
            question.substr(at + plus.size(), question.size() - 1 - at - plus.size());
        ASSERT_TRUE(numbers.count(a) && numbers.count(b)) << question;
        std::optional<outreach::GateView> view = outreach::gate_view(app.scene());
        ASSERT_TRUE(view);
        EXPECT_EQ(std::to_string(numbers.at(a) + numbers.at(b)), view->answer) << question;

        press(app, "Tutup");
        EXPECT_FALSE(outreach::gate_view(app.scene()));
        EXPECT_TRUE(offers(app.scene(), "Doa Harian")) << joined(app.scene());
    }

    // A parent passes it by the labels alone: the answer's digits, then OK (held as it must be).
    press(app, "Bagikan");
    std::optional<outreach::GateView> view = outreach::gate_view(app.scene());
    ASSERT_TRUE(view);
    for (char digit : view->answer) press(app, std::string(1, digit));
    EXPECT_TRUE(app.runner->services().shared_texts.empty());
    press(app, "OK, tahan dua detik");
    EXPECT_FALSE(outreach::gate_view(app.scene()));
    EXPECT_EQ(app.runner->services().shared_texts.size(), 1u);
}

}  // namespace
}  // namespace brisamo::testing
