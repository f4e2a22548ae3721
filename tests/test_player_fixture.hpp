// A song page on the headless backend for the player's tests: the real app (real kinds, rooms,
// image manifest and audio engine on the virtual clock), with either the real recordings or songs
// made here of exact lengths, and the player's invariant checked after every frame.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "backends/headless/headless.hpp"
#include "engine/audio/vorbis_encode.hpp"
#include "engine/clock.hpp"
#include "shell/toolkit.hpp"
#include "songs/player.hpp"
#include "songs/songs.hpp"

namespace brisamo::testing {

inline constexpr DisplayMetrics short_display{720, 1280, 320};  // 640 dp high
inline constexpr DisplayMetrics tall_display{1080, 2400, 420};  // 914 dp high
inline constexpr double one_sample = 1.0 / audio::Engine::sample_rate;

// A stand-in for a page builder, for opening presses where no title button lies: pressed
// anywhere in the room, it removes itself, stops all audio and creates song 7's player at
// (369, player y) at depth -10000, as build_song_page does.
inline void opener_press(Scene& scene, Element&) {
    scene.destroy_all("test_opener");
    shell::stop_all_audio(scene);
    scene.create("oPlayer_Minimalist7sol", 369,
                 shell::layout_y(scene, shell::LayoutValue::player_y), shell::depth::player);
}

// The player's invariant: at most one voice of its song; while one exists `snd` is that voice,
// while none does `snd` is the song itself; every voice of a song is looped, at priority 0, and
// belongs to a live player. Returns what is wrong, or an empty string.
inline std::string player_invariant(headless::Runner& runner) {
    std::vector<audio::VoiceInfo> voices = runner.audio().voices();
    std::vector<std::string> owned;
    for (const Element* e : runner.scene().live()) {
        const auto* f = e->get<songs::PlayerFields>();
        if (!f) continue;
        const std::string name = songs::song_sound_name(f->current + 1);
        owned.push_back(name);
        const audio::Handle song = f->sound[static_cast<std::size_t>(f->current)];
        std::vector<audio::Handle> mine;
        for (const audio::VoiceInfo& v : voices)
            if (v.sound == name) mine.push_back(v.handle);
        if (mine.size() > 1) return std::to_string(mine.size()) + " voices of " + name;
        if (mine.size() == 1 && !(f->snd == mine[0])) return "snd is not the voice of " + name;
        if (mine.empty() && !(f->snd == song)) return "snd is not " + name + " itself";
        if (f->btn < f->x_bar || f->btn > f->x_bar + f->size_bar_x) return "knob off the bar";
    }
    for (const audio::VoiceInfo& v : voices) {
        if (v.sound.rfind("lagu", 0) != 0) continue;
        if (!v.looped || v.priority != 0) return v.sound + " not looped at priority 0";
        bool has_player = false;
        for (const std::string& name : owned) has_player = has_player || name == v.sound;
        if (!has_player) return v.sound + " sounds without its player";
    }
    return {};
}

struct MadeSong {
    int n;
    double seconds;  // exact: a whole number of samples at 48 kHz
};

class PlayerPage {
  public:
    // With no made songs, the real recordings; otherwise exactly the songs given, each a quiet
    // tone of its length, and no other sounds.
    explicit PlayerPage(std::vector<MadeSong> made = {}, DisplayMetrics display = short_display) {
        std::string error;
        auto images = media::ImageSet::load(BRISAMO_MEDIA_DIR, error);
        if (!images) {
            ADD_FAILURE() << error;
            return;
        }
        images->add({"test_opener", 540, 640, 0, 0, 1});
        std::vector<Kind> kinds = app::kinds();
        kinds.push_back({.name = "test_opener",
                         .image = "test_opener",
                         .depth = 500,
                         .on_press = opener_press});
        headless::RunnerOptions options;
        options.media_dir = BRISAMO_MEDIA_DIR;
        options.load_images = false;
        options.images = std::move(*images);
        options.load_sounds = made.empty();
        runner_ = headless::Runner::create(std::move(kinds), app::rooms(), options, error);
        if (!runner_) {
            ADD_FAILURE() << error;
            return;
        }
        for (const MadeSong& song : made) {
            const auto frames = static_cast<std::size_t>(std::llround(song.seconds * 48000));
            std::vector<float> samples(frames);
            for (std::size_t i = 0; i < frames; ++i)
                samples[i] = 0.2f * static_cast<float>(std::sin(2 * 3.14159265358979 * 440 *
                                                                static_cast<double>(i) / 48000));
            std::string name = songs::song_sound_name(song.n);
            std::string add_error = runner_->audio().add_sound(
                name, audio::encode_vorbis(samples, 1, 48000, 0.1f), name + ".ogg");
            if (!add_error.empty()) ADD_FAILURE() << add_error;
        }
        runner_->services().metrics = display;
        runner_->start("rm_main");
    }

    bool ok() const { return runner_ != nullptr; }
    headless::Runner& runner() { return *runner_; }
    Scene& scene() { return runner_->scene(); }
    audio::Engine& audio() { return runner_->audio(); }

    // One frame, then the invariant.
    void frame(FrameInput input = {}) {
        runner_->frame(input);
        ++frames_run_;
        std::string broken = player_invariant(*runner_);
        if (!broken.empty() && !failed_) {
            failed_ = true;
            ADD_FAILURE() << "after frame " << frames_run_ << ": " << broken;
        }
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void down(double x, double y) { frame({{{PointerEvent::Type::down, x, y}}}); }
    void move(double x, double y) { frame({{{PointerEvent::Type::move, x, y}}}); }
    void up(double x, double y) { frame({{{PointerEvent::Type::up, x, y}}}); }
    void tap(double x, double y) {
        down(x, y);
        up(x, y);
    }
    // Down and up in one frame.
    void quick_tap(double x, double y) {
        frame({{{PointerEvent::Type::down, x, y}, {PointerEvent::Type::up, x, y}}});
    }

    // The centre of the first live element of `kind`; (-1000, -1000) where there is none.
    std::pair<double, double> centre(std::string_view kind) {
        auto point = scene().press_centre(kind);
        return point ? std::pair{point->x, point->y} : std::pair{-1000.0, -1000.0};
    }
    // Opens song n's page from the song list with a press on its title button (and, with
    // `release`, an up in the same frame).
    void open(int n, bool release = false) {
        auto [x, y] = centre(shell::family_name("j#sol", n));
        ASSERT_GT(x, -1000) << "no title button of song " << n;
        if (release)
            quick_tap(x, y);
        else
            down(x, y);
    }
    // Opens song n's page as most tests start: its title pressed, the finger lifted away from
    // every control of the page in the next frame, the song playing. False (and the test
    // failed) when there is no page.
    bool open_playing(int n = 7) {
        if (!ok()) return false;
        open(n);
        up(100, 300);
        return scene().count(songs::player_kind(n)) == 1;
    }
    // Clears the song list and puts the stand-in builder in its place: the next press anywhere
    // opens song 7.
    void place_opener() {
        shell::hapus_objek(scene());
        scene().create("test_opener", 0, 0);
    }

    // The live player's fields; fails the test when there is none.
    songs::PlayerFields& f() {
        for (const Element* e : scene().live())
            if (auto* fields = e->get<songs::PlayerFields>()) return *fields;
        ADD_FAILURE() << "no live player";
        static songs::PlayerFields none;
        return none;
    }
    audio::Handle song(int n = 7) { return audio().sound(songs::song_sound_name(n)); }
    // Voices of song n.
    std::vector<audio::VoiceInfo> voices(int n = 7) {
        std::vector<audio::VoiceInfo> out;
        for (const audio::VoiceInfo& v : audio().voices())
            if (v.sound == songs::song_sound_name(n)) out.push_back(v);
        return out;
    }
    // The one voice of song n, its position; -1 where none.
    double voice_position(int n = 7) {
        auto v = voices(n);
        return v.size() == 1 ? v[0].position : -1;
    }
    bool voice_paused(int n = 7) {
        auto v = voices(n);
        return v.size() == 1 && v[0].paused;
    }
    double length(int n = 7) { return audio().length(song(n)); }

    // The texts the last frame drew, in order.
    std::vector<DrawText> texts() {
        std::vector<DrawText> out;
        for (const DrawCmd& cmd : scene().draw_list())
            if (auto* t = std::get_if<DrawText>(&cmd)) out.push_back(*t);
        return out;
    }
    std::string elapsed_label() {
        auto t = texts();
        return t.size() == 2 ? t[1].text : "?";
    }

    // The play, loop and bar points of the live player.
    double bar_x(double fraction) { return f().x_bar + f().size_bar_x * fraction; }
    double bar_y() { return f().y_bar; }
    std::pair<double, double> play_point() { return {f().x_btn_play, f().y_btn_play}; }
    std::pair<double, double> loop_point() { return {f().x_btn_loop, f().y_btn_loop}; }

  private:
    std::unique_ptr<headless::Runner> runner_;
    long frames_run_ = 0;
    bool failed_ = false;
};

}  // namespace brisamo::testing
