#include "tools/monkey/monkey.hpp"

#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "standins/adservice/adservice.hpp"
#include "engine/audio/engine.hpp"
#include "engine/fit.hpp"
#include "outreach/gate.hpp"
#include "shell/toolkit.hpp"
#include "engine/clock.hpp"

namespace brisamo::monkey {

namespace {

// Raw 64-bit draws only, so a seed gives the same run with any standard library.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
    long below(long n) { return n <= 0 ? 0 : static_cast<long>(engine_() % static_cast<std::uint64_t>(n)); }
    bool chance(double p) { return unit() < p; }

private:
    std::mt19937_64 engine_;
};

const DisplayMetrics displays[] = {
    {720, 1280, 320},  // short
    {1080, 2400, 420}, // tall
    {600, 960, 0},     // no density reported
    {480, 800, 240},   {1080, 1920, 160}, {601, 960, 160}, {1, 1, 1},
    {1280, 720, 320},  // a phone turned on its side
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

bool is_player(const Kind& kind) { return kind.name.rfind("oPlayer_Minimalist", 0) == 0; }

bool is_page_art(const std::string& name) {
    if (name == "o_10sol1") return true;
    if (name.size() > 2 && name[0] == 'o' && name[1] == 'd' && std::isdigit(static_cast<unsigned char>(name[2])))
        return true;  // od1 ... od12
    return name.rfind("o_", 0) == 0 && name.size() > 5 && name.ends_with("sol") &&
           std::isdigit(static_cast<unsigned char>(name[2]));  // o_1sol ... o_19sol
}

double field(const std::vector<std::pair<std::string, std::string>>& fields, std::string_view name,
             bool& found) {
    for (const auto& [key, value] : fields)
        if (key == name) {
            char* end = nullptr;
            double v = std::strtod(value.c_str(), &end);
            found = end != value.c_str();
            return v;
        }
    found = false;
    return 0;
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

std::size_t ways_out(headless::Runner& runner) {
    return runner.services().opened_urls.size() + runner.services().shared_texts.size();
}

// 64-bit FNV-1a, fed byte by byte in an order that no machine's endianness changes.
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
            for (int shift = 0; shift < 32; shift += 8) byte(static_cast<unsigned char>(bits >> shift));
        }
    }
};

}  // namespace

std::string check_invariants(headless::Runner& runner) {
    Scene& scene = runner.scene();
    const std::vector<Kind>& kinds = scene.kinds();
    std::vector<const Element*> live = scene.live();
    if (live.size() > 200) return "more than 200 live elements (" + std::to_string(live.size()) + ")";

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
            if (!e->fields) return name + " has no fields";
            auto fields = e->fields->inspect();
            bool ok = true, f = true;
            double btn = field(fields, "btn", f); ok = ok && f;
            double x_bar = field(fields, "x_bar", f); ok = ok && f;
            double position = field(fields, "position", f); ok = ok && f;
            double length = field(fields, "length", f); ok = ok && f;
            if (!ok) return name + ": btn, x_bar, position or length missing from its fields";
            if (btn < x_bar || btn > x_bar + 180)
                return name + ": knob " + std::to_string(btn) + " off the bar";
            if (length > 0 && (position < 0 || position >= length))
                return name + ": position " + std::to_string(position) + " outside [0, " +
                       std::to_string(length) + ")";
            for (const char* flag : {"play", "loop", "a0", "img_play", "img_loop"}) {
                double v = field(fields, flag, f);
                if (f && v != 0 && v != 1) return name + ": " + flag + " is " + std::to_string(v);
            }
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
    for (; result.frames_run < frames; ) {
        engine.pump();
        engine.render(out.data(), per_frame);
        ++result.frames_run;
        result.samples_mixed += per_frame;
        if (!engine.is_playing(voice)) return fail("the looped voice ended");
        const double position = engine.position(voice);
        if (!(position >= 0 && position < length))
            return fail("position " + std::to_string(position) + " outside [0, " + std::to_string(length) + ")");
        const double samples = position * audio::Engine::sample_rate;
        const std::int64_t at = std::llround(samples);
        const std::int64_t expected = result.samples_mixed % result.length_samples;
        if (std::abs(samples - static_cast<double>(at)) > 1e-6 || at != expected)
            return fail("position " + std::to_string(samples) + " samples, " + std::to_string(expected) +
                        " mixed since the last wrap");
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
        if (runner && options.digest)
            runner->set_trace([&trace_print](const std::string& line) { trace_print.text(line); });
        if (runner) {
            runner->services().gate = options.gate;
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
    std::string room = runner->scene().room();
    result.rooms_entered[room]++;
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

    for (long frame = 1; frame <= options.frames; ++frame) {
        Scene& scene = runner->scene();
        FrameInput input;
        const std::size_t outs_before = ways_out(*runner);
        const std::string room_before = scene.room();
        const bool gate_before = outreach::gate_view(scene).has_value();
        auto add = [&](PointerEvent::Type type, double x, double y) { input.pointer.push_back({type, x, y}); };

        if (drag.frames_left > 0) {
            // A phone rotated or a window resized while the finger is still on the knob.
            if (dice.chance(0.03)) runner->services().metrics = displays[dice.below(std::size(displays))];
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
                    auto [e, box] = pressable[static_cast<std::size_t>(dice.below(static_cast<long>(pressable.size())))];
                    double x = dice.between(box.left, box.right), y = dice.between(box.top, box.bottom);
                    result.kinds_pressed[e->kind->name]++;
                    add(PointerEvent::Type::down, x, y);
                    if (dice.chance(0.4)) add(PointerEvent::Type::up, x, y);
                    else drag = {1, x, y};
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
                    ads->pending_replies.push_back(reply_table[static_cast<std::size_t>(dice.below(static_cast<long>(reply_table.size())))]);
            } else if (r < 0.87) {
                if (auto* ads = runner->services().scripted_ads()) {
                    double pick = dice.unit();
                    if (pick < 0.4) ads->status.reset();  // the stand-in's own status again
                    else ads->status = pick < 0.7 ? "Ready" : (pick < 0.85 ? "ready" : "");
                }
            } else if (r < 0.88) {
                // The stand-in loading quickly, slowly, never, or failing.
                if (auto* ads = runner->services().scripted_ads()) {
                    ads->load_delay = load_delays[dice.below(std::size(load_delays))];
                    ads->fail_loads = dice.chance(0.3);
                }
            } else if (r < 0.89) {
                // The parent closes a shown interstitial (where its close control stands).
                auto* ads = runner->services().scripted_ads();
                if (ads && ads->close_control_shown()) {
                    const DisplayMetrics display = runner->services().metrics;
                    const adservice::Box box = adservice::close_control(display);
                    const Fit fit = fit_room(display.width_px, display.height_px);
                    double x = fit.to_room_x((box.left + box.right) / 2);
                    double y = fit.to_room_y((box.top + box.bottom) / 2);
                    add(PointerEvent::Type::down, x, y);
                    add(PointerEvent::Type::up, x, y);
                }
            } else if (r < 0.91) {
                // A child who listens.
                for (long n = dice.below(600); n > 0 && !runner->scene().ended(); --n) run_frame(*runner, {});
            }
        }

        // What the gate allows in this frame: a way out only once its right number was held
        // long enough (the finger lifts in this frame); in the frames of listening before it,
        // which have no touches, none.
        const std::optional<outreach::GateView> gate = outreach::gate_view(runner->scene());
        const bool pass_due = gate && gate->held == gate->right &&
                              gate->held_frames >= outreach::gate_hold_frames;
        if (gate) ++result.gates_shown;

        run_frame(*runner, input);
        ++result.frames_run;

        const std::size_t outs = ways_out(*runner);
        result.ways_out += static_cast<long>(outs - outs_before);
        std::string gate_wrong;
        if (outreach::gate_on(runner->scene()) && outs > outs_before && !pass_due)
            gate_wrong = options.taps_only ? "a child who only taps got out of the app past the gate"
                                           : "an address opened or a text was shared without a passed gate";
        if (gate_before && (runner->scene().room() != room_before || runner->scene().ended()))
            gate_wrong = "the room changed or the app ended behind the parental gate";
        if (!gate_wrong.empty()) {
            result.ok = false;
            result.violation = "seed " + std::to_string(options.seed) + " frame " + std::to_string(frame) + ": " + gate_wrong;
            return finish();
        }
        if (runner->scene().room() != room) {
            room = runner->scene().room();
            result.rooms_entered[room]++;
        }
        result.max_elements = std::max<long>(result.max_elements, static_cast<long>(runner->scene().live().size()));
        if (std::string wrong = check_invariants(*runner); !wrong.empty()) {
            result.ok = false;
            result.violation = "seed " + std::to_string(options.seed) + " frame " + std::to_string(frame) + ": " + wrong;
            return finish();
        }
        if (runner->scene().ended()) {
            if (!options.restart_when_ended) break;
            ++result.restarts;
            auto [next, restart_error] = make_runner();
            if (!next) {  // the media changed under the run, say
                result.ok = false;
                result.violation = "seed " + std::to_string(options.seed) + " frame " +
                                   std::to_string(frame) + ": cannot restart the app: " + restart_error;
                return finish();
            }
            runner = std::move(next);
            drag = {};
            room = runner->scene().room();
            result.rooms_entered[room]++;
        }
        if (frame == options.frames / 10) result.heap_after_warmup = heap_in_use();
    }
    result.heap_at_end = heap_in_use();
    return finish();
}

}  // namespace brisamo::monkey
