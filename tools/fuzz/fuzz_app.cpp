// libFuzzer target: the whole app on the headless backend, with the real media, driven by bytes.
// The bytes are read as a run of frames; each frame's first byte says what the user or the ads
// service does in it (touches, a tap on a live pressable element, the back key, a display
// change, an ads reply, the ads stand-in's settings, a pause), the next bytes give the details.
// After every frame the monkey's invariants are checked; a violation aborts, so libFuzzer keeps
// the input that caused it.
//
// Loading the media costs far more than a run (it checks every recording page by page), so one
// app is made per process and brought back to its first room between inputs: audio stopped,
// start offsets at 0, a fresh ads stand-in, the default display. An app that ended is made anew.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "standins/adservice/adservice.hpp"
#include "engine/fit.hpp"
#include "backends/headless/headless.hpp"
#include "shell/toolkit.hpp"
#include "tools/monkey/monkey.hpp"
#include "engine/clock.hpp"

namespace brisamo::fuzz {
namespace {

constexpr long max_frames = 1200;  // per input, pauses included: 20 s of the app

// Reads the input front to back; past its end every read gives 0.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    unsigned u16() { return byte() | (unsigned{byte()} << 8); }
    double between(double lo, double hi) { return lo + (hi - lo) * u16() / 65535.0; }
    std::string text(std::size_t most) {
        std::string out;
        for (std::size_t n = byte() % (most + 1); n > 0 && !empty(); --n)
            out.push_back(static_cast<char>(byte()));
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

const std::string_view reply_keys[] = {"id", "type", "loaded", "", "ID"};
const double reply_numbers[] = {9817, 1, 0, -1, NAN, INFINITY, -INFINITY, 1e308, 0.5};
const std::string_view reply_texts[] = {"interstitial_load", "9817", "1", "", "banner_load"};
const double load_delays[] = {0, frame_seconds, 1.5, 12, 600, -1, NAN, INFINITY};
const char* const statuses[] = {"Ready", "ready", "", "Loading", "Failed"};

ReplyRecord reply(Bytes& in) {
    ReplyRecord record;
    if (in.byte() % 2 == 0) {  // the well-formed one, perhaps with one value changed
        record = {{"id", 9817.0}, {"type", std::string("interstitial_load")}, {"loaded", 1.0}};
    }
    for (int n = in.byte() % 4; n > 0; --n) {
        std::string key(reply_keys[in.byte() % std::size(reply_keys)]);
        if (in.byte() % 2 == 0) record[key] = reply_numbers[in.byte() % std::size(reply_numbers)];
        else record[key] = std::string(reply_texts[in.byte() % std::size(reply_texts)]);
    }
    return record;
}

DisplayMetrics display(Bytes& in) {
    // Whole pixels and densities up to 4096, zero included; now and then no area at all.
    return {static_cast<double>(in.u16() % 4097), static_cast<double>(in.u16() % 4097),
            static_cast<double>(in.u16() % 1025)};
}

std::unique_ptr<headless::Runner> make_app() {
    headless::RunnerOptions options;
    const char* media = std::getenv("BRISAMO_MEDIA_DIR");
    options.media_dir = media && *media ? media : BRISAMO_MEDIA_DIR;
    std::string error;
    auto runner = headless::Runner::create(app::kinds(), app::rooms(), options, error);
    if (runner) error = app::check_media(runner->images(), runner->audio());
    if (!error.empty()) {
        std::fprintf(stderr, "fuzz_app: cannot start the app: %s\n", error.c_str());
        std::abort();
    }
    return runner;
}

// Back to a freshly started app, without loading the media again.
void reset(headless::Runner& runner) {
    audio::Engine& audio = runner.audio();
    audio.stop_all();
    for (const auto& [family, count] : {std::pair{"soundd#", shell::prayer_count}, {"lagu#", shell::song_count}})
        for (int n = 1; n <= count; ++n) audio.set_position(audio.sound(shell::family_name(family, n)), 0);
    headless::HeadlessServices& services = runner.services();
    services.metrics = {};
    services.os = OsKind::android;
    services.set_ads(std::make_unique<headless::ScriptedAds>([&services] { return services.metrics; }));
    runner.start(app::first_room);
}

void violation(long frame, const std::string& what) {
    std::fprintf(stderr, "fuzz_app: frame %ld: %s\n", frame, what.c_str());
    std::abort();
}

int run_one(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<headless::Runner> runner;
    if (!runner || runner->scene().ended()) {
        runner = make_app();
        runner->start(app::first_room);
    } else {
        reset(*runner);
    }
    Bytes in(data, size);
    long frames = 0;
    while (!in.empty() && frames < max_frames && !runner->scene().ended()) {
        Scene& scene = runner->scene();
        headless::HeadlessServices& services = runner->services();
        FrameInput input;
        auto add = [&](PointerEvent::Type type, double x, double y) { input.pointer.push_back({type, x, y}); };
        switch (in.byte() % 9) {
        case 0:  // nothing happens
            break;
        case 1:  // touches anywhere, on and off the room
            for (int n = 1 + in.byte() % 4; n > 0; --n)
                add(static_cast<PointerEvent::Type>(in.byte() % 3), in.between(-200, 740), in.between(-200, 840));
            break;
        case 2: {  // a tap or a press on a live pressable element
            std::vector<media::Box> areas;
            for (const Element* e : scene.live())
                if (e->kind->on_press)
                    if (auto area = scene.press_area(*e)) areas.push_back(*area);
            if (areas.empty()) break;
            const media::Box& box = areas[in.byte() % areas.size()];
            double x = box.left + (box.right - box.left) * in.byte() / 255.0;
            double y = box.top + (box.bottom - box.top) * in.byte() / 255.0;
            add(PointerEvent::Type::down, x, y);
            if (in.byte() % 2) add(PointerEvent::Type::up, x, y);
            break;
        }
        case 3: {  // a finger on the seek bar's row, moving
            double y = shell::layout_y(scene, shell::LayoutValue::player_y) + in.between(-15, 15);
            add(PointerEvent::Type(in.byte() % 3), in.between(100, 380), y);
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
                if (what % 4 == 0) ads->status.reset();
                else if (what % 4 == 1) ads->status = statuses[in.byte() % std::size(statuses)];
                else if (what % 4 == 2) ads->load_delay = load_delays[in.byte() % std::size(load_delays)];
                else ads->fail_loads = !ads->fail_loads;
                if (ads->close_control_shown() && in.byte() % 2) {  // close the interstitial
                    const adservice::Box box = adservice::close_control(services.metrics);
                    const Fit fit = fit_room(services.metrics.width_px, services.metrics.height_px);
                    add(PointerEvent::Type::down, fit.to_room_x(box.left + 1), fit.to_room_y(box.top + 1));
                }
            }
            break;
        default: {  // the child listens for a while
            for (int n = in.byte() % 61; n > 0 && !runner->scene().ended(); --n, ++frames) {
                runner->frame();
                if (std::string wrong = monkey::check_invariants(*runner); !wrong.empty())
                    violation(frames, wrong);
            }
            break;
        }
        }
        runner->frame(input);
        ++frames;
        if (std::string wrong = monkey::check_invariants(*runner); !wrong.empty()) violation(frames, wrong);
    }
    return 0;
}

}  // namespace
}  // namespace brisamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return brisamo::fuzz::run_one(data, size);
}
