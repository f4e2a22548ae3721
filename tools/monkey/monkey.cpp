#include "tools/monkey/monkey.hpp"

#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "brisamo_settings.hpp"
#include "engine/audio/engine.hpp"
#include "engine/clock.hpp"
#include "engine/fit.hpp"
#include "outreach/gate.hpp"
#include "outreach/outreach.hpp"
#include "prayers/prayers.hpp"
#include "shell/toolkit.hpp"
#include "songs/player.hpp"
#include "songs/songs.hpp"
#include "standins/adservice/adservice.hpp"

// Under AddressSanitizer and ThreadSanitizer malloc is the sanitizer's, which keeps books of its
// own: glibc's mallinfo2 then reads 0.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRISAMO_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BRISAMO_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifdef BRISAMO_SANITIZER_ALLOCATOR
// The sanitizer's runtime supplies this function, so it is declared only in builds that link that
// runtime.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace brisamo::monkey {

namespace {

// Raw 64-bit draws only, so a seed gives the same run with any standard library.
class Dice {
  public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
    long below(long n) {
        return n <= 0 ? 0 : static_cast<long>(engine_() % static_cast<std::uint64_t>(n));
    }
    bool chance(double p) { return unit() < p; }

  private:
    std::mt19937_64 engine_;
};

const DisplayMetrics displays[] = {
    {720, 1280, 320},   // short
    {1080, 2400, 420},  // tall
    {600, 960, 0},      // no density reported
    {480, 800, 240},   {1080, 1920, 160}, {601, 960, 160},
    {1, 1, 1},         {1280, 720, 320},  // a phone turned on its side
    {2400, 1080, 420},
};

// How long the ads stand-in takes to load an interstitial: at once, within a frame, as usual,
// slower than a visit, never, and values a careless setting could give.
const double load_delays[] = {0, frame_seconds, 1.5, 12, 600, -1, NAN, INFINITY};

std::vector<ReplyRecord> replies() {
    return {
        {{"id", 9817.0}, {"type", std::string("interstitial_load")}, {"loaded", 1.0}},
        {{"id", 9817.0}, {"type", std::string("interstitial_load")}, {"loaded", 0.0}},
        {{"id", 1.0}, {"type", std::string("interstitial_load")}, {"loaded", 1.0}},
        {{"id", std::string("9817")}, {"type", std::string("interstitial_load")}, {"loaded", 1.0}},
        {{"id", 9817.0}, {"type", 5.0}, {"loaded", 1.0}},
        {{"id", 9817.0}, {"type", std::string("interstitial_load")}, {"loaded", std::string("1")}},
        {{"id", 9817.0}, {"type", std::string("interstitial_load")}},
        {{"id", 9817.0}},
        {},
        {{"type", std::string("interstitial_load")}, {"loaded", 1.0}},
        {{"id", 9817.0}, {"type", std::string("banner_load")}, {"loaded", 1.0}},
        {{"id", 9817.0}, {"type", std::string("interstitial_load")}, {"loaded", NAN}},
    };
}

bool is_player(const Kind& kind) {
    return kind.name.rfind("oPlayer_Minimalist", 0) == 0;
}

// The digit test matters: odaun also begins with od, but its third character is a letter, so it is
// not taken for page art.
bool is_prayer_page_art(const std::string& name) {  // od1 ... od12
    return name.size() > 2 && name[0] == 'o' && name[1] == 'd' &&
           std::isdigit(static_cast<unsigned char>(name[2]));
}

// o_10sol1 needs its own test because it ends in 1, not in sol. The length test asks for at least
// one character between o_ and sol, so o_1sol passes with six characters and o_sol fails with
// five.
bool is_song_page_art(const std::string& name) {  // o_1sol ... o_19sol, and o_10sol1
    if (name == "o_10sol1") return true;
    return name.rfind("o_", 0) == 0 && name.size() > 5 && name.ends_with("sol") &&
           std::isdigit(static_cast<unsigned char>(name[2]));
}

bool is_page_art(const std::string& name) {
    return is_prayer_page_art(name) || is_song_page_art(name);
}

// What each outreach button does when pressed: open its configured address, or share the
// app's text. The checker's own table, from the settings, not from the buttons' handlers.
struct OutreachRow {
    std::string_view kind;
    const PerOs<std::string_view>* address;  // for each OS kind; nullptr: the share button
};
// A row's index here is what Role and Button carry as their row, so the checker can get from an
// element back to its address.
const OutreachRow outreach_table[] = {
    {"oedukasi", &settings::per_os::education_app_url},
    {"object763", &settings::per_os::education_app_url},
    {"object254", &settings::per_os::songs_app_url},
    {"object355", &settings::per_os::songs_app_url_alt},
    {"o_share", nullptr},
};

// What a press on the button of `row` takes out of the app on `os`.
outreach::WayOut way_out_of(const OutreachRow& row, OsKind os) {
    // The share row has a null address, so it must be handled before the pointer is read.
    if (!row.address) return {outreach::WayOut::Kind::share, outreach::share_text(os)};
    return {outreach::WayOut::Kind::open_url, std::string((*row.address)[os])};
}

// Whether `sub` is within `all`, counting repeats.
bool within(std::vector<std::string> sub, std::vector<std::string> all) {
    // std::includes needs both ranges sorted. The lists are taken by value, so the callers' own
    // order stays as it was. Repeats count: two of A are not within a single A, while an empty sub
    // is within anything.
    std::sort(sub.begin(), sub.end());
    std::sort(all.begin(), all.end());
    return std::includes(all.begin(), all.end(), sub.begin(), sub.end());
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
    return out.empty() ? "nothing" : out;
}

// The total over both lists; run takes it before and after a frame, and the difference is what
// left the app in between.
std::size_t ways_out(headless::Runner& runner) {
    return runner.services().opened_urls.size() + runner.services().shared_texts.size();
}

// 64-bit FNV-1a, fed byte by byte in an order that no machine's endianness changes; numbers in
// a fixed width, a double by its bits, so a difference in its last bit changes the value.
struct Fingerprint {
    std::uint64_t value = 14695981039346656037u;
    void byte(unsigned char b) { value = (value ^ b) * 1099511628211u; }
    void text(std::string_view line) {
        for (char c : line) byte(static_cast<unsigned char>(c));
        byte('\n');
    }
    void samples(const std::vector<float>& mixed) {
        for (float sample : mixed) {
            std::uint32_t bits;
            std::memcpy(&bits, &sample, sizeof bits);
            for (int shift = 0; shift < 32; shift += 8)
                byte(static_cast<unsigned char>(bits >> shift));
        }
    }
    void number(std::uint64_t v) {
        for (int shift = 0; shift < 64; shift += 8) byte(static_cast<unsigned char>(v >> shift));
    }
    void number(double v) { number(std::bit_cast<std::uint64_t>(v)); }
    void number(int v) { number(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
    void number(Rgb c) { number(static_cast<std::uint64_t>(c.r << 16 | c.g << 8 | c.b)); }
    std::string hex() const {
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(value));
        return out;
    }
};

// What one frame showed (its room and draw list) and how its voices stand after it.
void add_frame(Fingerprint& f, headless::Runner& runner) {
    const Scene& scene = runner.scene();
    f.text(scene.room());
    for (const DrawCmd& cmd : scene.draw_list()) {
        // The command's type goes in first, so commands of different types that hold the same
        // numbers still differ.
        f.number(static_cast<int>(cmd.index()));
        if (const auto* r = std::get_if<DrawRect>(&cmd)) {
            for (double v : {r->x1, r->y1, r->x2, r->y2}) f.number(v);
            f.number(r->color);
            f.number(static_cast<int>(r->space));
        } else if (const auto* t = std::get_if<DrawText>(&cmd)) {
            for (double v : {t->x, t->y, t->size}) f.number(v);
            f.text(t->text);
            f.text(t->font);
            f.number(t->color);
            f.number(static_cast<int>(t->valign));
            f.number(static_cast<int>(t->space));
        } else {
            // What is neither a rectangle nor a text must be an image: std::get throws on another
            // alternative, so a new command type needs its own branch here.
            const auto& image = std::get<DrawImage>(cmd);
            f.number(image.image);
            f.number(image.frame);
            f.number(image.x);
            f.number(image.y);
        }
    }
    for (const audio::VoiceInfo& voice : runner.audio().voices()) {
        f.text(voice.sound);
        f.number(voice.priority);
        // Both flags share one number: looped is worth 2 and paused 1, so a paused loop gives 3.
        f.number(static_cast<int>(voice.looped) << 1 | static_cast<int>(voice.paused));
        f.number(voice.position);
    }
}

// A parent closes a shown interstitial: a tap where its close control stands.
void close_interstitial(const DisplayMetrics& display, double banner_px, FrameInput& input) {
    const adservice::Box box = adservice::close_control(display);
    const Fit fit = fit_room(display.width_px, display.height_px, banner_px);
    const double x = fit.to_room_x((box.left + box.right) / 2);
    const double y = fit.to_room_y((box.top + box.bottom) / 2);
    input.pointer.push_back({PointerEvent::Type::down, x, y});
    input.pointer.push_back({PointerEvent::Type::up, x, y});
}

// Options::holds: where the child's finger is and what it does.
struct ChildFinger {
    bool down = false;
    long frames_left = 0;
    double x = 270, y = 320;  // where it is, or last pressed
    double dx = 0, dy = 0;    // its slide each frame while down
};

// A random point of `box`.
Point within_box(Dice& dice, const media::Box& box) {
    const double x = dice.between(box.left, box.right);
    const double y = dice.between(box.top, box.bottom);
    return {x, y};
}

// How long a child holds a finger down: 0.1 to 5 seconds, in frames.
long hold_frames(Dice& dice) {
    return std::lround(dice.between(0.1, 5) * frames_per_second);
}

// Options::holds: one frame of a young child's finger. Between presses it rests a while; a
// press lands on the same place again, on one of the parental gate's controls while it shows,
// on any pressable element, or anywhere on or off the room; it is held 0.1 to 5 s, and a
// quarter of the holds slide while the finger is down. Now and then the back key.
// Returns the element aimed at, if the press was aimed at one.
const Element* child_input(Dice& dice, const Scene& scene, ChildFinger& finger, FrameInput& input) {
    auto add = [&](PointerEvent::Type type) {
        input.pointer.push_back({type, finger.x, finger.y});
    };
    if (finger.down) {
        if (finger.dx != 0 || finger.dy != 0) {
            finger.x += finger.dx;
            finger.y += finger.dy;
            add(PointerEvent::Type::move);
        }
        if (--finger.frames_left <= 0) {
            add(PointerEvent::Type::up);
            finger.down = false;
        }
        return nullptr;
    }
    if (!dice.chance(0.2)) return nullptr;  // resting
    if (dice.chance(0.01)) {
        input.back_key = true;
        return nullptr;
    }
    const Element* aimed = nullptr;
    const double r = dice.unit();
    const std::optional<outreach::GateView> gate = outreach::gate_view(scene);
    Point at{finger.x, finger.y};  // the same place again
    if (r < 0.2) {
    } else if (r < 0.6 && gate) {
        const long pick = dice.below(outreach::gate_key_count + 1);
        at = within_box(dice, pick == outreach::gate_key_count
                                  ? gate->close
                                  : gate->keys[static_cast<std::size_t>(pick)]);
    } else if (r < 0.85) {
        std::vector<std::pair<const Element*, media::Box>> pressable;
        for (const Element* e : scene.live())
            if (e->kind->on_press)
                if (auto area = scene.press_area(*e)) pressable.push_back({e, *area});
        if (!pressable.empty()) {
            const auto& [e, box] = pressable[static_cast<std::size_t>(
                dice.below(static_cast<long>(pressable.size())))];
            aimed = e;
            at = within_box(dice, box);
        }
    } else {
        const double x = dice.between(-120, 660);
        const double y = dice.between(-120, 760);
        at = {x, y};
    }
    finger.x = at.x;
    finger.y = at.y;
    finger.down = true;
    finger.frames_left = hold_frames(dice);
    finger.dx = finger.dy = 0;
    if (dice.chance(0.25)) {
        finger.dx = dice.between(-4, 4);
        finger.dy = dice.between(-4, 4);
    }
    add(PointerEvent::Type::down);
    return aimed;
}

}  // namespace

GateTries try_gates(const Options& options, long tries) {
    GateTries result;
    Dice dice(options.seed);
    headless::RunnerOptions runner_options;
    runner_options.media_dir = options.media_dir;
    std::string error;
    auto runner = headless::Runner::create(app::kinds(), app::rooms(), runner_options, error);
    if (runner) error = app::check_media(runner->images(), runner->audio());
    if (!error.empty()) {
        result.violation = "cannot start the app: " + error;
        return result;
    }
    for (; result.tries < tries; ++result.tries) {
        // A new start of the app for every sum: no wait after a wrong answer stands in the way.
        runner->restart();
        runner->services().gate = true;
        runner->services().os = OsKind::ios;
        runner->start(app::first_room);
        runner->frame();
        const std::optional<Point> share = runner->scene().press_centre("o_share");
        if (!share) {
            result.violation = "no share button on the home screen";
            return result;
        }
        runner->frame({{{PointerEvent::Type::down, share->x, share->y},
                        {PointerEvent::Type::up, share->x, share->y}}});
        ++result.frames;
        for (;;) {
            const std::optional<outreach::GateView> gate = outreach::gate_view(runner->scene());
            if (!gate || gate->waiting) break;
            const Point at = within_box(
                dice, gate->keys[static_cast<std::size_t>(dice.below(outreach::gate_key_count))]);
            const long held = hold_frames(dice);
            ++result.presses;
            // Down in the first of `held` frames, up in the next: the gate counts `held`.
            runner->frame({{{PointerEvent::Type::down, at.x, at.y}}});
            for (long n = 1; n < held; ++n) runner->frame();
            runner->frame({{{PointerEvent::Type::up, at.x, at.y}}});
            result.frames += held + 1;
        }
        const headless::HeadlessServices& services = runner->services();
        if (!services.opened_urls.empty() || !services.shared_texts.empty()) ++result.passed;
    }
    return result;
}

// Bytes the program now holds from malloc. With glibc, blocks served by mmap are counted in
// another field and are not part of this figure.
std::size_t heap_in_use() {
#ifdef BRISAMO_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

std::string check_invariants(headless::Runner& runner) {
    Scene& scene = runner.scene();
    const std::vector<Kind>& kinds = scene.kinds();
    std::vector<const Element*> live = scene.live();
    if (live.size() > 200)
        return "more than 200 live elements (" + std::to_string(live.size()) + ")";

    int players = 0, page_art = 0;
    std::map<std::string, int> single;
    std::set<int> player_songs;
    for (const Element* e : live) {
        if (e->kind < kinds.data() || e->kind >= kinds.data() + kinds.size())
            return "a live element has an unregistered kind";
        const std::string& name = e->kind->name;
        if (is_player(*e->kind)) {
            ++players;
            player_songs.insert(e->kind->n);
            const auto* f = e->get<songs::PlayerFields>();
            if (!f) return name + " has no player fields";
            if (f->btn < f->x_bar || f->btn > f->x_bar + 180)
                return name + ": knob " + std::to_string(f->btn) + " off the bar";
            if (f->length > 0 && (f->position < 0 || f->position >= f->length))
                return name + ": position " + std::to_string(f->position) + " outside [0, " +
                       std::to_string(f->length) + ")";
            const std::pair<const char*, int> flags[] = {{"play", f->play},
                                                         {"loop", f->loop},
                                                         {"a0", f->a0},
                                                         {"img_play", f->img_play},
                                                         {"img_loop", f->img_loop}};
            for (const auto& [flag, v] : flags)
                if (v != 0 && v != 1) return name + ": " + flag + " is " + std::to_string(v);
        }
        if (is_page_art(name)) ++page_art;
        for (const char* kind : {"obdoa", "obunga", "odaun", "ucing", "bintang", "love", "ujian"})
            if (name == kind) ++single[kind];
    }
    if (players > 1) return std::to_string(players) + " song players";
    if (page_art > 1) return std::to_string(page_art) + " page art elements";
    for (const auto& [kind, n] : single)
        if (n > 1) return std::to_string(n) + " elements of " + kind;

    std::map<std::string, int> per_song;
    int narrations = 0;
    for (const audio::VoiceInfo& voice : runner.audio().voices()) {
        if (voice.sound.rfind("soundd", 0) == 0) ++narrations;
        if (voice.sound.rfind("lagu", 0) == 0) {
            int song = std::atoi(voice.sound.c_str() + 4);
            if (++per_song[voice.sound] > 1) return "two voices of " + voice.sound;
            if (!player_songs.count(song)) return voice.sound + " sounds without its player";
        }
    }
    if (narrations > 1) return std::to_string(narrations) + " narration voices";
    return {};
}

// Forgets everything about an earlier scene, then works out the roles and takes the first
// snapshot. It must run after the app has started, so that the first check compares with the
// elements the app opened with.
void Checker::begin(headless::Runner& runner) {
    *this = Checker();
    // What each kind of this scene is to the checks, worked out once: its kinds are fixed.
    for (const Kind& kind : runner.scene().kinds()) {
        // By name, not by number: a kind whose number is wrong is one of the faults to find.
        Role role;
        if (is_prayer_page_art(kind.name)) role.what = Role::prayer_page;
        if (is_song_page_art(kind.name)) role.what = Role::song_page;
        if (is_player(kind)) role.what = Role::player;
        // The row index is stored with the role, because the button's way out is looked up by it
        // later.
        for (std::size_t row = 0; row < std::size(outreach_table); ++row)
            if (kind.name == outreach_table[row].kind) role = {Role::outreach, row};
        roles_.push_back(role);
    }
    look(runner);
}

// roles_ was filled in the order of the scene's kinds, so a kind's distance from the start of that
// table is its index. A pointer before the start wraps to a huge index and, like one past the end,
// gets the default role.
Checker::Role Checker::role(const Scene& scene, const Element& e) const {
    const auto index = static_cast<std::size_t>(e.kind - scene.kinds().data());
    return index < roles_.size() ? roles_[index] : Role{};
}

// Records what the next frame begins from: the outreach buttons with their areas, how much has
// been opened and shared so far, and the way out a showing gate holds. Pressing may remove a
// button or close the gate, so none of this could be read afterwards.
void Checker::look(headless::Runner& runner) {
    const Scene& scene = runner.scene();
    buttons_.clear();
    for (const Element* e : scene.live())
        if (const Role r = role(scene, *e); r.what == Role::outreach)
            if (auto area = scene.press_area(*e)) buttons_.push_back({e->id, *area, r.row});
    urls_ = runner.services().opened_urls.size();
    shares_ = runner.services().shared_texts.size();
    // Cleared first, so an empty value means that no gate with fields was found.
    gate_way_out_.reset();
    if (const Element* gate = scene.first(outreach::gate_kind))
        if (const auto* fields = gate->get<outreach::GateFields>()) gate_way_out_ = fields->way_out;
}

std::string Checker::check(headless::Runner& runner) {
    if (std::string wrong = check_invariants(runner); !wrong.empty()) return wrong;
    const Scene& scene = runner.scene();
    audio::Engine& audio = runner.audio();
    const std::vector<const Element*> live = scene.live();
    const std::vector<audio::VoiceInfo> voices = audio.voices();
    auto sounding = [&](const std::string& sound) {
        for (const audio::VoiceInfo& v : voices)
            if (v.sound == sound) return &v;
        return static_cast<const audio::VoiceInfo*>(nullptr);
    };
    const Element* page_art = nullptr;  // of a song page
    const Element* player = nullptr;
    std::vector<std::uint64_t> pages;
    for (const Element* e : live) {
        const Role r = role(scene, *e);
        if (r.what == Role::song_page) page_art = e;
        if (r.what == Role::player) player = e;
        if (r.what != Role::prayer_page) continue;
        // A prayer page's art element started its narration in its first step, which ran in
        // the frame just checked if the element is new; while it shows, no other narration
        // sounds.
        pages.push_back(e->id);
        const std::string own = prayers::narration(e->kind->n);
        for (const audio::VoiceInfo& v : voices)
            if (v.sound.rfind("soundd", 0) == 0 && v.sound != own)
                return e->kind->name + " shows while " + v.sound + " sounds";
        if (std::find(pages_.begin(), pages_.end(), e->id) != pages_.end() || scene.ended())
            continue;
        const audio::VoiceInfo* voice = sounding(own);
        if (!voice || voice->paused || voice->position > 1.5 * frame_seconds)
            return e->kind->name + " opened, but " + own +
                   " did not start playing from its beginning";
    }
    pages_ = std::move(pages);

    // A song page: the player's voice is of its own song, and of the page's; with play and loop
    // on since before this frame (the pictures show the flags as they were), its step has kept
    // a voice of the song sounding.
    if (const auto* f = player ? player->get<songs::PlayerFields>() : nullptr) {
        const std::string& name = player->kind->name;
        const std::string own = songs::song_sound_name(player->kind->n);
        if (page_art && page_art->kind->n != player->kind->n)
            return name + " plays " + own + " on the page of " + page_art->kind->name;
        if (f->snd.kind == audio::Handle::Kind::voice && audio.is_playing(f->snd) &&
            audio.sound_name(f->snd) != own)
            return name + " holds a voice of " + audio.sound_name(f->snd);
        if (f->play == 1 && f->img_play == 1 && f->loop == 1 && f->img_loop == 1 &&
            !scene.ended() && !sounding(own))
            return name + " plays with loop on, but " + own + " has no voice";
    }

    // Outreach: what this frame opened and shared. With no parental gate, a press on a store or
    // share button does what its setting says at once, in that frame; with the gate on, the
    // press shows the gate holding that way out, and nothing leaves until the gate showing as
    // a frame begins lets its own way out go. Presses are judged against the buttons under the
    // pointer as the frame began; one removed during the press phase may or may not have had
    // its press.
    const PointerState& pointer = scene.pointer();
    const OsKind os = scene.services().os_kind();
    std::vector<outreach::WayOut> may, must;
    if (pointer.went_down && !gate_way_out_)  // while a gate shows, presses reach only the gate
        for (const Button& b : buttons_) {
            if (!b.area.contains(pointer.x, pointer.y)) continue;
            const outreach::WayOut out = way_out_of(outreach_table[b.outreach], os);
            may.push_back(out);
            for (const Element* e : live)
                if (e->id == b.id) must.push_back(out);
        }
    const bool gated = outreach::gate_on(scene);
    std::vector<outreach::WayOut> allowed = gated ? std::vector<outreach::WayOut>{} : may;
    if (gate_way_out_) allowed = {*gate_way_out_};
    if (gated && !gate_way_out_ && !must.empty()) {
        const Element* gate = scene.first(outreach::gate_kind);
        const auto* fields = gate ? gate->get<outreach::GateFields>() : nullptr;
        if (!fields) return "a press on a store or share button with the gate on showed no gate";
        if (fields->way_out.target != must.front().target)
            return "the gate holds " + fields->way_out.target +
                   "; the button pressed would take out " + must.front().target;
        must.clear();  // nothing leaves in this frame
    }
    const headless::HeadlessServices& services = runner.services();
    const std::vector<std::string> opened(
        services.opened_urls.begin() +
            static_cast<long>(std::min(urls_, services.opened_urls.size())),
        services.opened_urls.end());
    const std::vector<std::string> shared(
        services.shared_texts.begin() +
            static_cast<long>(std::min(shares_, services.shared_texts.size())),
        services.shared_texts.end());
    auto targets = [](const std::vector<outreach::WayOut>& outs, outreach::WayOut::Kind kind) {
        std::vector<std::string> out;
        for (const outreach::WayOut& w : outs)
            if (w.kind == kind) out.push_back(w.target);
        return out;
    };
    using Kind = outreach::WayOut::Kind;
    for (const auto& [kind, done, verb] : {std::tuple{Kind::open_url, &opened, "opened"},
                                           std::tuple{Kind::share, &shared, "shared"}}) {
        if (!within(*done, targets(allowed, kind)))
            return std::string("the frame ") + verb + " " + joined(*done) + ", where only " +
                   joined(targets(allowed, kind)) + " may go out";
        if (!within(targets(must, kind), *done))
            return std::string("a press that goes out to ") + joined(targets(must, kind)) + " " +
                   verb + " " + joined(*done);
    }

    look(runner);
    return {};
}

LoopResult run_looped_song(audio::Engine& engine, std::string_view song, long frames) {
    LoopResult result;
    constexpr int per_frame = headless::Runner::samples_per_frame;
    auto fail = [&](const std::string& what) {
        result.ok = false;
        result.violation = "frame " + std::to_string(result.frames_run) + ": " + what;
        return result;
    };
    const audio::Handle sound = engine.sound(song);
    const double length = engine.length(sound);
    if (!(length > 0)) return fail("no sound " + std::string(song));
    result.length_samples = std::llround(length * audio::Engine::sample_rate);
    const audio::Handle voice = engine.start(sound, 5, true);
    std::vector<float> out(per_frame * audio::Engine::channels);
    std::int64_t last = 0;
    for (; result.frames_run < frames;) {
        engine.pump();
        engine.render(out.data(), per_frame);
        ++result.frames_run;
        result.samples_mixed += per_frame;
        if (!engine.is_playing(voice)) return fail("the looped voice ended");
        const double position = engine.position(voice);
        if (!(position >= 0 && position < length))
            return fail("position " + std::to_string(position) + " outside [0, " +
                        std::to_string(length) + ")");
        const double samples = position * audio::Engine::sample_rate;
        const std::int64_t at = std::llround(samples);
        const std::int64_t expected = result.samples_mixed % result.length_samples;
        if (std::abs(samples - static_cast<double>(at)) > 1e-6 || at != expected)
            return fail("position " + std::to_string(samples) + " samples, " +
                        std::to_string(expected) + " mixed since the last wrap");
        if (at < last) ++result.wraps;
        last = at;
    }
    result.underruns = engine.underruns();
    return result;
}

Result run(const Options& options) {
    Result result;
    Dice dice(options.seed);
    const std::vector<ReplyRecord> reply_table = replies();
    Fingerprint trace_print, audio_print;

    auto make_runner = [&]() {
        headless::RunnerOptions runner_options;
        runner_options.media_dir = options.media_dir;
        std::string error;
        auto runner = headless::Runner::create(app::kinds(), app::rooms(), runner_options, error);
        if (runner) error = app::check_media(runner->images(), runner->audio());
        if (!error.empty()) runner.reset();
        if (runner && (options.digest || options.trace))
            runner->set_trace([&](const std::string& line) {
                if (options.digest) trace_print.text(line);
                if (options.trace) options.trace(line);
            });
        if (runner) {
            runner->services().gate = options.gate;
            runner->services().os = options.os;
            runner->start(app::first_room);
        }
        return std::pair{std::move(runner), error};
    };
    auto [runner, error] = make_runner();
    if (!runner) {
        result.ok = false;
        result.violation = "cannot start the app: " + error;
        return result;
    }

    struct Drag {
        long frames_left = 0;
        double x = 0, y = 0;
    } drag;
    ChildFinger finger;
    std::string room = runner->scene().room();
    result.rooms_entered[room]++;
    std::string screen = app::screen_name(runner->scene());
    result.screens_shown[screen]++;
    Checker checker;
    checker.begin(*runner);
    Fingerprint seen;  // the frames since the last digest line of Options::trace
    // One frame of the app, its mixed audio fingerprinted where asked.
    auto run_frame = [&](headless::Runner& app, const FrameInput& input) {
        app.frame(input);
        if (options.digest) audio_print.samples(app.last_frame_audio());
    };
    auto finish = [&]() {
        if (options.digest) {
            result.trace_digest = trace_print.value;
            result.audio_digest = audio_print.value;
        }
        return result;
    };
    auto violation = [&](long frame, const std::string& wrong) {
        result.ok = false;
        result.violation = "seed " + std::to_string(options.seed) + " frame " +
                           std::to_string(frame) + ": " + wrong;
        return finish();
    };

    for (long frame = 1; frame <= options.frames; ++frame) {
        Scene& scene = runner->scene();
        FrameInput input;
        const std::size_t outs_before = ways_out(*runner);
        const std::string room_before = scene.room();
        const bool gate_before = outreach::gate_view(scene).has_value();
        auto add = [&](PointerEvent::Type type, double x, double y) {
            input.pointer.push_back({type, x, y});
        };

        auto* scripted = runner->services().scripted_ads();
        if (options.holds && scripted && scripted->close_control_shown() && !finger.down &&
            dice.chance(0.02)) {
            close_interstitial(runner->services().metrics, scripted->banner_height(), input);
        } else if (options.holds) {
            if (const Element* pressed = child_input(dice, scene, finger, input))
                result.kinds_pressed[pressed->kind->name]++;
        } else if (drag.frames_left > 0) {
            // A phone rotated or a window resized while the finger is still on the knob.
            if (dice.chance(0.03))
                runner->services().metrics = displays[dice.below(std::size(displays))];
            drag.x += dice.between(-25, 25);
            add(PointerEvent::Type::move, drag.x, drag.y + dice.between(-3, 3));
            if (--drag.frames_left == 0) add(PointerEvent::Type::up, drag.x, drag.y);
        } else {
            double r = dice.unit();
            if (r < 0.25) {
                // nothing this frame
            } else if (r < 0.55) {
                std::vector<std::pair<const Element*, media::Box>> pressable;
                for (const Element* e : scene.live())
                    if (e->kind->on_press)
                        if (auto area = scene.press_area(*e)) pressable.push_back({e, *area});
                if (!pressable.empty()) {
                    auto [e, box] = pressable[static_cast<std::size_t>(
                        dice.below(static_cast<long>(pressable.size())))];
                    double x = dice.between(box.left, box.right),
                           y = dice.between(box.top, box.bottom);
                    result.kinds_pressed[e->kind->name]++;
                    add(PointerEvent::Type::down, x, y);
                    if (dice.chance(0.4))
                        add(PointerEvent::Type::up, x, y);
                    else
                        drag = {1, x, y};
                }
            } else if (r < 0.70) {
                for (long n = 1 + dice.below(3); n > 0; --n) {
                    auto type = static_cast<PointerEvent::Type>(dice.below(3));
                    double x = dice.between(-120, 660), y = dice.between(-120, 760);
                    if (options.taps_only) {
                        add(PointerEvent::Type::down, x, y);
                        type = PointerEvent::Type::up;
                    }
                    add(type, x, y);
                }
            } else if (r < 0.80) {
                bool player = false;
                for (const Element* e : scene.live()) player = player || is_player(*e->kind);
                if (player) {
                    double y = shell::layout_y(scene, shell::LayoutValue::player_y);
                    drag = {1 + dice.below(40), dice.between(140, 340), y + dice.between(-12, 12)};
                    if (options.taps_only) drag.frames_left = 1;  // a tap on the bar
                    add(PointerEvent::Type::down, drag.x, drag.y);
                }
            } else if (r < 0.83) {
                input.back_key = true;
            } else if (r < 0.84) {
                runner->services().metrics = displays[dice.below(std::size(displays))];
            } else if (r < 0.86) {
                if (auto* ads = runner->services().scripted_ads())
                    ads->pending_replies.push_back(reply_table[static_cast<std::size_t>(
                        dice.below(static_cast<long>(reply_table.size())))]);
            } else if (r < 0.87) {
                if (auto* ads = runner->services().scripted_ads()) {
                    double pick = dice.unit();
                    if (pick < 0.4)
                        ads->status.reset();  // the stand-in's own status again
                    else
                        ads->status = pick < 0.7 ? "Ready" : (pick < 0.85 ? "ready" : "");
                }
            } else if (r < 0.88) {
                // The stand-in loading quickly, slowly, never, or failing.
                if (auto* ads = runner->services().scripted_ads()) {
                    ads->load_delay = load_delays[dice.below(std::size(load_delays))];
                    ads->fail_loads = dice.chance(0.3);
                }
            } else if (r < 0.89) {
                auto* ads = runner->services().scripted_ads();
                if (ads && ads->close_control_shown())
                    close_interstitial(runner->services().metrics, ads->banner_height(), input);
            } else if (r < 0.91) {
                // A child who listens.
                for (long n = dice.below(600); n > 0 && !runner->scene().ended(); --n)
                    run_frame(*runner, {});
                if (std::string wrong = checker.check(*runner); !wrong.empty())
                    return violation(frame, wrong);
            }
        }

        // What the gate allows in this frame: a way out only once its right answer was typed
        // and "OK" held long enough (the finger lifts in this frame); in the frames of listening
        // before it, which have no touches, none.
        const std::optional<outreach::GateView> gate = outreach::gate_view(runner->scene());
        const bool pass_due = gate && !gate->waiting && gate->held == outreach::gate_ok_key &&
                              gate->held_frames >= outreach::gate_hold_frames &&
                              gate->typed == gate->answer;
        if (gate) ++result.gates_shown;

        run_frame(*runner, input);
        ++result.frames_run;
        if (const auto after = outreach::gate_view(runner->scene());
            after && after->waiting && gate && !gate->waiting)
            ++result.gate_wrong_answers;
        if (options.trace) {
            add_frame(seen, *runner);
            if (frame % 60 == 0) {
                options.trace("{\"run_frame\":" + std::to_string(frame) + ",\"digest\":\"" +
                              seen.hex() + "\"}");
                seen = {};
            }
        }

        const std::size_t outs = ways_out(*runner);
        result.ways_out += static_cast<long>(outs - outs_before);
        std::string gate_wrong;
        if (outreach::gate_on(runner->scene()) && outs > outs_before && !pass_due)
            gate_wrong = options.taps_only
                             ? "a child who only taps got out of the app past the gate"
                             : "an address opened or a text was shared without a passed gate";
        if (gate && outs > outs_before && pass_due) ++result.gates_passed;
        if (gate_before && (runner->scene().room() != room_before || runner->scene().ended()))
            gate_wrong = "the room changed or the app ended behind the parental gate";
        if (!gate_wrong.empty()) return violation(frame, gate_wrong);
        if (runner->scene().room() != room) {
            room = runner->scene().room();
            result.rooms_entered[room]++;
        }
        if (std::string now = app::screen_name(runner->scene()); now != screen) {
            screen = now;
            result.screens_shown[screen]++;
        }
        result.max_elements =
            std::max<long>(result.max_elements, static_cast<long>(runner->scene().live().size()));
        if (std::string wrong = checker.check(*runner); !wrong.empty())
            return violation(frame, wrong);
        if (runner->scene().ended()) {
            if (!options.restart_when_ended) break;
            ++result.restarts;
            // The app made anew over the media already loaded, as a new runner would make it.
            runner->restart();
            runner->services().gate = options.gate;
            runner->services().os = options.os;
            runner->start(app::first_room);
            checker.begin(*runner);
            drag = {};
            finger = {};
            room = runner->scene().room();
            result.rooms_entered[room]++;
        }
        if (frame == options.frames / 10) result.heap_after_warmup = heap_in_use();
    }
    result.heap_at_end = heap_in_use();
    return finish();
}

}  // namespace brisamo::monkey
