// libFuzzer target: the whole app on the headless backend, driven by bytes. The first byte picks
// the OS kind and the display the app starts on; the rest is read as a run of frames, each
// frame's first byte saying what the user, the device or the ads service does in it (touches,
// a tap on a live pressable element, a finger on the seek bar's row, the back key, a display
// change, an ads reply, the ads stand-in's settings, the OS kind or the parental gate's switch,
// the banner's size, a pause),
// the next bytes giving the details. After every frame the monkey's invariants are checked
// (monkey::Checker); a violation aborts, so libFuzzer keeps the input that caused it.
//
// Speed: the app is made once per process, over the real image manifest and, in place of the
// real recordings (9.7 MB, minutes long), short quiet ones of a few lengths made here, so a
// frame's mixing costs little. Every input gets the app made anew over those media
// (Runner::restart: a new scene, voices stopped, start offsets at 0, the services' records and
// the ads stand-in reset), so nothing leaks from one input to the next, and no recording is
// decoded again. An input runs at most 300 frames (5 s of the app): the recordings last 1.5 to
// 3.5 s, an interstitial loads in 1.5 s, and its close control may be made to show sooner.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "backends/headless/headless.hpp"
#include "engine/audio/vorbis_encode.hpp"
#include "engine/clock.hpp"
#include "engine/fit.hpp"
#include "engine/media/words.hpp"
#include "prayers/prayers.hpp"
#include "shell/toolkit.hpp"
#include "standins/adservice/adservice.hpp"
#include "tools/fuzz/fuzz.hpp"
#include "tools/monkey/monkey.hpp"

namespace brisamo::fuzz {
namespace {

constexpr long max_frames = 300;  // per input, pauses included

const std::string_view reply_keys[] = {"id", "type", "loaded", "", "ID"};
const double reply_numbers[] = {9817, 1, 0, -1, NAN, INFINITY, -INFINITY, 1e308, 0.5};
const std::string_view reply_texts[] = {"interstitial_load", "9817", "1", "", "banner_load"};
const double load_delays[] = {0, frame_seconds, 1.5, 12, 600, -1, NAN, INFINITY};
// How long a shown interstitial waits before its close control shows: the stand-in's 5 s, and
// quicker ones, so a run of 300 frames reaches the closing too.
const double close_afters[] = {5, 0, frame_seconds, 1, -1, NAN};
const char* const statuses[] = {"Ready", "ready", "", "Loading", "Failed"};
const OsKind os_kinds[] = {OsKind::android, OsKind::ios, OsKind::other};
// The parental gate switched off, on, or left to the OS kind's setting.
const std::optional<bool> gate_switches[] = {std::nullopt, true, false};
// Banner sizes the ads service could report: none set (the stand-in's own), the usual ones, and
// careless values.
const double banner_sides[] = {NAN, 0, 32, 50, 90, 320, 468, 728, 1e9, -50, INFINITY};
// Displays to start on: the default, both layout classes, turned, no density, and none at all.
const DisplayMetrics start_displays[] = {
    {}, {720, 1280, 320}, {1080, 2400, 420}, {2400, 1080, 420}, {600, 960, 0}, {1, 1, 1}, {0, 0, 0},
};

[[noreturn]] void fail(const std::string& what) {
    fuzz::fail("fuzz_app", what);
}

struct Media {
    media::ImageSet images;
    std::vector<std::pair<std::string, std::vector<unsigned char>>> sounds;
};

// A recording of a 440 Hz tone, `seconds` long.
std::vector<unsigned char> tone_recording(double seconds) {
    std::vector<float> tone(static_cast<std::size_t>(seconds * audio::Engine::sample_rate));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] =
            static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 440.0 *
                                              static_cast<double>(i) / audio::Engine::sample_rate));
    std::vector<unsigned char> bytes =
        audio::encode_vorbis(tone, 1, audio::Engine::sample_rate, 0.0f);
    if (bytes.empty()) fail("cannot encode a recording");
    return bytes;
}

// The real image manifest and a short recording for every song. Songs must last over a second:
// the player's end test holds at once for a song of one second or less. A narration lasts as
// long as its page's read-along words need (the start-up check refuses words past its end).
Media make_media() {
    Media out;
    const char* dir = std::getenv("BRISAMO_MEDIA_DIR");
    std::string error;
    auto images = media::ImageSet::load(dir && *dir ? dir : BRISAMO_MEDIA_DIR, error);
    if (!images) fail("cannot read the image manifest: " + error);
    out.images = std::move(*images);
    for (int n = 1; n <= shell::prayer_count; ++n) {
        double seconds = 1.5;
        for (const media::Word& word :
             out.images.words().of(out.images.find(prayers::page_art_kind(n))))
            seconds = std::max(seconds, word.end + 0.25);
        out.sounds.emplace_back(prayers::narration(n), tone_recording(seconds));
    }
    std::vector<std::vector<unsigned char>> recordings;
    for (double seconds : {1.5, 2.25, 3.5}) recordings.push_back(tone_recording(seconds));
    for (int n = 1; n <= shell::song_count; ++n)
        out.sounds.emplace_back(shell::family_name("lagu#", n),
                                recordings[static_cast<std::size_t>(n - 1) % recordings.size()]);
    return out;
}

std::unique_ptr<headless::Runner> make_app() {
    const Media media = make_media();
    headless::RunnerOptions options;
    options.load_images = false;
    options.images = media.images;
    options.load_sounds = false;
    std::string error;
    auto runner = headless::Runner::create(app::kinds(), app::rooms(), options, error);
    if (!runner) fail("cannot start the app: " + error);
    for (const auto& [name, bytes] : media.sounds)
        if (error = runner->audio().add_sound(name, bytes, name + ".ogg"); !error.empty())
            fail("cannot load a recording: " + error);
    if (error = app::check_media(runner->images(), runner->audio()); !error.empty())
        fail("cannot start the app: " + error);
    return runner;
}

ReplyRecord reply(Bytes& in) {
    ReplyRecord record;
    if (in.byte() % 2 == 0) {  // the well-formed one, perhaps with one value changed
        record = {{"id", 9817.0}, {"type", std::string("interstitial_load")}, {"loaded", 1.0}};
    }
    for (int n = in.byte() % 4; n > 0; --n) {
        std::string key(in.pick(reply_keys));
        if (in.byte() % 2 == 0)
            record[key] = in.pick(reply_numbers);
        else
            record[key] = std::string(in.pick(reply_texts));
    }
    return record;
}

DisplayMetrics display(Bytes& in) {
    // Whole pixels and densities up to 4096, zero included; now and then no area at all.
    return {static_cast<double>(in.u16() % 4097), static_cast<double>(in.u16() % 4097),
            static_cast<double>(in.u16() % 1025)};
}

std::optional<double> banner_side(Bytes& in) {
    const double side = in.pick(banner_sides);
    if (std::isnan(side) && in.byte() % 2 == 0) return std::nullopt;  // the stand-in's own size
    return side;
}

int run_one(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<headless::Runner> runner = make_app();
    runner->restart();
    Bytes in(data, size);
    headless::HeadlessServices& services = runner->services();
    const std::uint8_t start = in.byte();
    services.os = os_kinds[start % std::size(os_kinds)];
    services.metrics = start_displays[(start / std::size(os_kinds)) % std::size(start_displays)];
    runner->start(app::first_room);
    monkey::Checker checker;
    checker.begin(*runner);

    long frames = 0;
    auto step = [&](const FrameInput& input) {
        runner->frame(input);
        ++frames;
        if (std::string wrong = checker.check(*runner); !wrong.empty())
            fail("frame " + std::to_string(frames) + ": " + wrong);
    };
    while (!in.empty() && frames < max_frames && !runner->scene().ended()) {
        Scene& scene = runner->scene();
        FrameInput input;
        auto add = [&](PointerEvent::Type type, double x, double y) {
            input.pointer.push_back({type, x, y});
        };
        switch (in.byte() % 11) {
            case 0:  // nothing happens
                break;
            case 1:  // touches anywhere, on and off the room
                for (int n = 1 + in.byte() % 4; n > 0; --n) {
                    // One statement each: the order of a call's arguments is the compiler's.
                    const auto type = static_cast<PointerEvent::Type>(in.byte() % 3);
                    const double x = in.between(-200, 740);
                    add(type, x, in.between(-200, 840));
                }
                break;
            case 2: {  // a tap or a press on a live pressable element
                std::vector<media::Box> areas;
                for (const Element* e : scene.live())
                    if (e->kind->on_press)
                        if (auto area = scene.press_area(*e)) areas.push_back(*area);
                if (areas.empty()) break;
                const media::Box& box = areas[in.byte() % areas.size()];
                double x = box.left + (box.right - box.left) * in.byte() / 256.0;
                double y = box.top + (box.bottom - box.top) * in.byte() / 256.0;
                add(PointerEvent::Type::down, x, y);
                if (in.byte() % 2) add(PointerEvent::Type::up, x, y);
                break;
            }
            case 3: {  // a finger on the seek bar's row, moving
                double y =
                    shell::layout_y(scene, shell::LayoutValue::player_y) + in.between(-15, 15);
                const auto type = static_cast<PointerEvent::Type>(in.byte() % 3);
                add(type, in.between(100, 380), y);
                break;
            }
            case 4:
                input.back_key = true;
                break;
            case 5:
                services.metrics = display(in);
                break;
            case 6:
                if (auto* ads = services.scripted_ads()) ads->pending_replies.push_back(reply(in));
                break;
            case 7:
                if (auto* ads = services.scripted_ads()) {
                    std::uint8_t what = in.byte();
                    if (what % 5 == 0)
                        ads->status.reset();
                    else if (what % 5 == 1)
                        ads->status = in.pick(statuses);
                    else if (what % 5 == 2)
                        ads->load_delay = in.pick(load_delays);
                    else if (what % 5 == 3)
                        ads->close_after = in.pick(close_afters);
                    else
                        ads->fail_loads = !ads->fail_loads;
                    if (ads->close_control_shown() && in.byte() % 2) {  // close the interstitial
                        const adservice::Box box = adservice::close_control(services.metrics);
                        const Fit fit = fit_room(services.metrics.width_px,
                                                 services.metrics.height_px, ads->banner_height());
                        add(PointerEvent::Type::down, fit.to_room_x(box.left + 1),
                            fit.to_room_y(box.top + 1));
                    }
                }
                break;
            case 8:  // the OS kind (the ads, the store addresses, the gate) or the gate's switch
                if (in.byte() % 2)
                    services.os = in.pick(os_kinds);
                else
                    services.gate = in.pick(gate_switches);
                break;
            case 9:  // the banner size the ads service reports
                if (auto* ads = services.scripted_ads()) {
                    ads->width = banner_side(in);
                    ads->height = banner_side(in);
                }
                break;
            default:  // the child listens for a while
                for (int n = in.byte() % 61;
                     n > 0 && frames < max_frames && !runner->scene().ended(); --n)
                    step({});
                break;
        }
        if (!runner->scene().ended()) step(input);
    }
    return 0;
}

}  // namespace
}  // namespace brisamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return brisamo::fuzz::run_one(data, size);
}
