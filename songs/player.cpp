// The song player's handlers. on_step runs its eleven steps in a fixed order that the behaviour
// depends on: the end test of step 3 looks at the position read in the previous frame, the play
// image is copied before the frame's press is handled (so it changes one frame later), and the
// knob's fraction is taken (step 10) before the knob follows the pointer (step 11), so a drag
// seeks to where the knob stood one frame earlier.
#include "songs/player.hpp"

#include <algorithm>
#include <cmath>

#include "engine/text/number.hpp"

namespace brisamo::songs {

namespace {

std::string two_digits(long long v) {
    std::string text = std::to_string(v);
    return text.size() < 2 ? "0" + text : text;
}

struct Origin {
    double x = 0, y = 0;
};

// An image's origin from the manifest; a missing image has none.
Origin origin_of(const Scene& scene, int image) {
    if (image < 0) return {};
    const media::Image& info = scene.images().at(image);
    return {info.origin_x, info.origin_y};
}

bool inside(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

// A new looped voice of the song at priority 0, into `snd`. Should the engine have no slot for
// it, nothing sounds and `snd` stays the song itself.
void start_song(audio::Engine& audio, PlayerFields& f) {
    const audio::Handle song = f.sound[static_cast<std::size_t>(f.current)];
    const audio::Handle voice = audio.start(song, 0, true);
    f.snd = audio.is_playing(voice) ? voice : song;
}

// From the song's beginning: start offset 0, the old voice stopped, a new one started.
void restart(audio::Engine& audio, PlayerFields& f) {
    audio.set_position(f.sound[static_cast<std::size_t>(f.current)], 0);
    audio.stop(f.snd);
    start_song(audio, f);
}

// The end test: the position has reached the song's last whole second, the one that holds its
// end (185.0 for a song of 185.6 s). A looped voice reports positions below the length only, so
// for a song of whole seconds that is the second before its length (179.0 for 180.0 s): testing
// against floor(length) there would never hold and the song would loop with loop off.
bool at_end(const PlayerFields& f) {
    return std::floor(f.position) >= std::ceil(f.length) - 1;
}

// Ends the song: start offset 0, `snd` the song itself, every voice of it stopped.
void stop_song(audio::Engine& audio, PlayerFields& f) {
    const audio::Handle song = f.sound[static_cast<std::size_t>(f.current)];
    audio.set_position(song, 0);
    f.snd = song;
    audio.stop(f.snd);
}

void player_create(Scene& scene, Element& e) {
    PlayerFields& f = e.make_fields<PlayerFields>();
    f.current = std::clamp(e.kind->n - 1, 0, shell::song_count - 1);
    sounds_config(scene, f);
    f.snd = f.sound[static_cast<std::size_t>(f.current)];
    f.x_bar = e.x - 220;
    f.y_bar = e.y;
    f.btn = f.x_bar;
    const shell::LayoutClass layout = shell::layout_class(scene);
    f.y_btn_play = shell::layout_y(shell::LayoutValue::play_button_y, layout);
    f.y_btn_loop = shell::layout_y(shell::LayoutValue::loop_button_y, layout);
    f.spr_button = scene.image_index("spr_button");
    f.spr_play = scene.image_index("spr_play");
    f.spr_loop = scene.image_index("spr_loop");
}

void player_step(Scene& scene, Element& e) {
    PlayerFields* fields = e.get<PlayerFields>();
    if (!fields) return;
    PlayerFields& f = *fields;
    audio::Engine& audio = scene.audio();
    const PointerState& pointer = scene.pointer();
    const audio::Handle song = f.sound[static_cast<std::size_t>(f.current)];

    // Only this player starts voices of its song, but a stop of all audio elsewhere can end its
    // voice: `snd` then falls back to the song itself.
    if (f.snd.kind == audio::Handle::Kind::voice && !audio.is_playing(f.snd)) f.snd = song;

    // 1. The song's length.
    f.length = audio.length(song);

    // 2. Lifting the pointer ends drag mode.
    if (pointer.went_up) f.a0 = 0;

    // 3. Upkeep of playback. A paused voice counts as playing, so pause and resume act on the
    // one voice and never start a second.
    if (f.play == 1) {
        if (audio.is_paused(f.snd)) {
            audio.resume(f.snd);
        } else if (f.loop == 1) {
            if (!audio.is_playing(song)) start_song(audio, f);
        } else if (at_end(f)) {  // on last frame's position
            stop_song(audio, f);
            f.play = 0;
        }
    } else if (audio.is_playing(f.snd)) {
        audio.pause(f.snd);
    }

    // 4. Where `snd` is: a voice's playing position, or the song's start offset.
    f.position = audio.position(f.snd);

    // 5.
    mouse_mov(scene, f);

    // 6. Touch tests; every box includes its edges. The play box reaches 150 units further
    // right than its image.
    const Origin play_origin = origin_of(scene, f.spr_play);
    const Origin loop_origin = origin_of(scene, f.spr_loop);
    const double band = f.size_bar_y + 10;
    f.colli_area0 = inside(pointer.x, f.x_bar, f.x_bar + f.size_bar_x) &&
                    inside(pointer.y, f.y_bar - band, f.y_bar + band);
    f.colli_btn_play =
        inside(pointer.x, f.x_btn_play - play_origin.x, f.x_btn_play + 150 + play_origin.x) &&
        inside(pointer.y, f.y_btn_play - play_origin.y, f.y_btn_play + play_origin.y);
    f.colli_btn_loop =
        inside(pointer.x, f.x_btn_loop - loop_origin.x, f.x_btn_loop + loop_origin.x) &&
        inside(pointer.y, f.y_btn_loop - loop_origin.y, f.y_btn_loop + loop_origin.y);

    // 7. Play button. The image shows the flag as it was before this press; pausing or
    // resuming a voice is left to step 3 of the next frame.
    f.img_play = f.play;
    if (f.colli_btn_play && pointer.went_down) {
        f.play = 1 - f.play;
        if (f.play == 1 && !audio.is_playing(song)) start_song(audio, f);
    }

    // 8. Loop button.
    f.img_loop = f.loop;
    if (f.colli_btn_loop && pointer.went_down) f.loop = 1 - f.loop;

    // 9. A press on the bar jumps there and starts drag mode; at the bar's left end it
    // restarts the song instead, leaving drag mode and play as they are.
    if (pointer.went_down && f.colli_area0) {
        f.btn = pointer.x;
        f.p = (f.btn - f.x_bar) / f.size_bar_x;
        const double target = f.length * f.p;
        if (target != 0) {
            audio.set_position(f.snd, target);
            f.a0 = 1;
        } else {
            restart(audio, f);
        }
    }

    // 10. The knob's fraction before this frame's follow.
    f.p = (f.btn - f.x_bar) / f.size_bar_x;

    // 11. The knob: under the pointer in drag mode, else where the song is.
    if (f.a0 == 1) {
        f.btn = std::clamp(pointer.x, f.x_bar, f.x_bar + f.size_bar_x);
        if (f.mouse_hspeed != 0) {
            const double target = f.length * f.p;
            if (target != 0) {
                audio.set_position(f.snd, target);
            } else {
                restart(audio, f);
                f.a0 = 0;
            }
        }
        // In drag mode the end test holds whatever loop is, on the position of step 4.
        if (at_end(f)) {
            stop_song(audio, f);
            f.play = 0;
            f.a0 = 0;
        }
    } else {
        f.btn = f.length > 0 ? f.x_bar + f.size_bar_x * f.position / f.length : f.x_bar;
    }

    // A press and its release in one frame (a quick tap, or a slow frame that gathered both) is
    // a tap: it has sought like any press, but no finger is left to drag, so drag mode ends here
    // rather than in the next frame's step 2, which will see no release. From the next frame the
    // knob shows the position again.
    if (pointer.went_up && !pointer.held) f.a0 = 0;
}

void player_draw(Scene& scene, Element& e) {
    const PlayerFields* fields = e.get<PlayerFields>();
    if (!fields) return;
    const PlayerFields& f = *fields;
    const double top = f.y_bar - f.size_bar_y, bottom = f.y_bar + f.size_bar_y;

    scene.set_color(bar_grey);
    scene.fill_rect(f.x_bar, top, f.x_bar + f.size_bar_x, bottom);
    scene.set_color(elapsed_orange);
    scene.fill_rect(f.x_bar, top, f.btn, bottom);

    scene.set_font("font0");
    scene.set_valign(VAlign::middle);
    scene.set_color(total_grey);
    scene.draw_text(f.x_bar + f.size_bar_x + 10, f.y_bar, time_label(f.length));
    scene.set_color(elapsed_orange);
    scene.draw_text(f.x_bar - 50, f.y_bar, time_label(f.position));
    // Nothing else draws with the current colour, but everything expects it black.
    scene.set_color(black);
    scene.set_valign(VAlign::top);
    scene.set_font("");

    scene.draw_image(f.spr_button, 0, f.btn, f.y_bar);
    scene.draw_image(f.spr_play, f.img_play, f.x_btn_play, f.y_btn_play);
    scene.draw_image(f.spr_loop, f.img_loop, f.x_btn_loop, f.y_btn_loop);
}

void player_destroy(Scene& scene, Element& e) {
    const PlayerFields* fields = e.get<PlayerFields>();
    if (!fields) return;
    const audio::Handle song = fields->sound[static_cast<std::size_t>(fields->current)];
    scene.audio().stop(song);
    scene.audio().set_position(song, 0);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> PlayerFields::inspect() const {
    auto handle_text = [this](audio::Handle h) -> std::string {
        for (std::size_t i = 0; i < sound.size(); ++i)
            if (h == sound[i] && h.kind == audio::Handle::Kind::sound)
                return "sound " + song_sound_name(static_cast<int>(i) + 1);
        if (h.kind == audio::Handle::Kind::voice)
            return "voice " + std::to_string(h.index) + "." + std::to_string(h.generation);
        return "none";
    };
    std::string sounds;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        if (i > 0) sounds += " ";
        sounds += song_sound_name(static_cast<int>(i) + 1);
        if (sound[i].kind != audio::Handle::Kind::sound) sounds += "(missing)";
    }
    auto num = [](double v) { return text::number_text(v); };
    return {
        {"current", num(current)},
        {"sound", sounds},
        {"snd", handle_text(snd)},
        {"length", num(length)},
        {"position", num(position)},
        {"x_bar", num(x_bar)},
        {"y_bar", num(y_bar)},
        {"size_bar_x", num(size_bar_x)},
        {"size_bar_y", num(size_bar_y)},
        {"btn", num(btn)},
        {"play", num(play)},
        {"loop", num(loop)},
        {"a0", num(a0)},
        {"mouse_xprevious", num(mouse_xprevious)},
        {"mouse_hspeed", num(mouse_hspeed)},
        {"p", num(p)},
        {"x_btn_play", num(x_btn_play)},
        {"y_btn_play", num(y_btn_play)},
        {"x_btn_loop", num(x_btn_loop)},
        {"y_btn_loop", num(y_btn_loop)},
        {"spr_button", num(spr_button)},
        {"spr_play", num(spr_play)},
        {"spr_loop", num(spr_loop)},
        {"img_play", num(img_play)},
        {"img_loop", num(img_loop)},
        {"colli_area0", num(colli_area0)},
        {"colli_btn_play", num(colli_btn_play)},
        {"colli_btn_loop", num(colli_btn_loop)},
    };
}

std::string time_label(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    seconds = std::min(seconds, 1e15);  // keeps the minutes within a long long
    const auto minutes = static_cast<long long>(std::floor(seconds / 60));
    const auto rest = static_cast<long long>(std::floor(std::fmod(seconds, 60)));
    return two_digits(minutes) + ":" + two_digits(rest);
}

std::string song_sound_name(int n) {
    return "lagu" + std::to_string(n);
}

void sounds_config(const Scene& scene, PlayerFields& f) {
    for (std::size_t i = 0; i < f.sound.size(); ++i)
        f.sound[i] = scene.audio().sound(song_sound_name(static_cast<int>(i) + 1));
}

void mouse_mov(const Scene& scene, PlayerFields& f) {
    const PointerState& pointer = scene.pointer();
    // The distance from (mouse_xprevious, y) to (x, y): vertical movement does not count.
    f.mouse_hspeed = std::abs(pointer.x - f.mouse_xprevious);
    f.mouse_xprevious = pointer.x;
}

std::string check_player_media(const media::ImageSet& images, const audio::Engine& audio) {
    std::string missing;
    auto note = [&missing](const std::string& what) {
        missing += (missing.empty() ? "" : ", ") + what;
    };
    for (const char* image : {"spr_button", "spr_play", "spr_loop"})
        if (images.find(image) < 0) note(std::string("image ") + image);
    for (int n = 1; n <= shell::song_count; ++n)
        if (audio.sound(song_sound_name(n)).kind != audio::Handle::Kind::sound)
            note("sound " + song_sound_name(n));
    return missing.empty() ? "" : "missing from the media: " + missing;
}

namespace {

// What a screen reader offers of the player: its play button (which says what a press does)
// and its loop button, at the boxes its touch tests use.
void player_parts(const Scene& scene, const Element& e, std::vector<Pressable>& out) {
    const PlayerFields* f = e.get<PlayerFields>();
    if (!f) return;
    const Origin play = origin_of(scene, f->spr_play), loop = origin_of(scene, f->spr_loop);
    out.push_back({f->play == 1 ? "Jeda" : "Putar",
                   {f->x_btn_play - play.x, f->y_btn_play - play.y, f->x_btn_play + 150 + play.x,
                    f->y_btn_play + play.y}});
    out.push_back({f->loop == 1 ? "Ulang terus: hidup" : "Ulang terus: mati",
                   {f->x_btn_loop - loop.x, f->y_btn_loop - loop.y, f->x_btn_loop + loop.x,
                    f->y_btn_loop + loop.y}});
}

}  // namespace

void add_player_kinds(std::vector<Kind>& kinds) {
    for (int n = 1; n <= shell::song_count; ++n)
        kinds.push_back({.name = shell::family_name("oPlayer_Minimalist#sol", n),
                         .image = "",
                         .depth = shell::depth::player,
                         .n = n,
                         .groups = shell::in_hapus_objek,
                         .on_parts = player_parts,
                         .on_create = player_create,
                         .on_step = player_step,
                         .on_draw = player_draw,
                         .on_destroy = player_destroy});
}

}  // namespace brisamo::songs
