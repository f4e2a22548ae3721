/*
 * Plays a text script against the app on the headless backend and writes the app's trace lines and
 * its own JSON answers to one stream. Each line is cut into words and run as one command by an
 * Interpreter, which makes the runner when a command first needs it and starts the app later
 * still, so the device can be set up before the first room. Pointer and back key commands collect
 * input that the next frame run receives. A fault at any depth is thrown as a ScriptError and ends
 * the script in run_script, which adds the script's name and line number. After the last line,
 * finish writes the audio if it was asked for.
 */
#include "tools/sim/sim.hpp"

#include <cmath>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/app.hpp"
#include "backends/headless/headless.hpp"
#include "engine/audio/wav.hpp"
#include "engine/media/integrity.hpp"
#include "engine/text/error_line.hpp"
#include "engine/text/json.hpp"
#include "engine/text/number.hpp"
#include "outreach/gate.hpp"

namespace brisamo::sim {

namespace {

using text::JsonArray;
using text::JsonObject;

// Ends the script. The message says just what is wrong; run_script puts the place in front, so
// helpers need not know which line they work for. It also carries failures that are not the
// script's own, such as media that cannot be loaded.
struct ScriptError {
    std::string message;
};

// Splits a line into words; "double quotes" keep blanks inside one word (and may be empty).
std::vector<std::string> split_words(std::string_view line) {
    // For example, `ads reply name="a b"` gives three words: `ads`, `reply` and `name=a b`.
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        // The carriage return counts as a blank because getline leaves it at the end of lines that
        // end in CR LF.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string word;
        // A word that begins with a quote ends at the closing one, so `"a"b` is two words, `a` and
        // `b`. A quote further inside does not end the word: `x"a"b` is the one word `xab`.
        if (line[i] == '"') {
            std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) throw ScriptError{"unterminated quote"};
            word = std::string(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                if (line[i] == '"') {  // key="quoted value"
                    std::size_t end = line.find('"', i + 1);
                    if (end == std::string_view::npos) throw ScriptError{"unterminated quote"};
                    word += line.substr(i + 1, end - i - 1);
                    i = end + 1;
                } else {
                    word += line[i++];
                }
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Infinities and NaN are refused here because the range checks further down rely on it: NaN
// compares false with both bounds and would pass them. `out` counts only when the result is true.
bool to_number(std::string_view word, double& out) {
    return text::parse_number(word, out) && std::isfinite(out);
}

// The form of to_number that throws. `what` opens the message, as in "banner width must be a
// number, not `wide`".
double number(const std::string& word, std::string_view what) {
    double value = 0;
    if (!to_number(word, value))
        throw ScriptError{std::string(what) + " must be a number, not `" + word + "`"};
    return value;
}

// A number within [low, high], the bounds of what a device or a finger can report; a number
// beyond them (a negative display, a touch at 1e308) is a fault of the script, not input.
double number_in(const std::string& word, std::string_view what, double low, double high) {
    // Both bounds are themselves allowed: for a display width 0 and 100000 pass, while -1 and
    // 100001 end the script.
    const double value = number(word, what);
    if (value < low || value > high)
        throw ScriptError{std::string(what) + " must be from " + text::fixed_text(low) + " to " +
                          text::fixed_text(high) + ", not `" + word + "`"};
    return value;
}

// Displays up to this many pixels on a side and dots per inch; touches this far off the room
// (in room units or display pixels), further than any display reaches.
constexpr double display_px_limit = 100000, density_limit = 10000, touch_limit = 1000000;

// `count` includes the command word itself, so `tap KIND` is 2.
void expect_words(const std::vector<std::string>& words, std::size_t count,
                  std::string_view usage) {
    if (words.size() != count) throw ScriptError{"usage: " + std::string(usage)};
}

// One draw command as a JSON object. Colours and corner lists are JSON text already and so go in
// through raw.
std::string draw_json(const Scene& scene, const DrawCmd& cmd) {
    auto color_json = [](Rgb c) { return JsonArray().add(c.r).add(c.g).add(c.b).str(); };
    auto space_name = [](Space s) { return s == Space::room ? "room" : "display"; };
    if (const auto* rect = std::get_if<DrawRect>(&cmd))
        return JsonObject()
            .raw("rect", JsonArray().add(rect->x1).add(rect->y1).add(rect->x2).add(rect->y2).str())
            .raw("color", color_json(rect->color))
            .add("space", space_name(rect->space))
            .str();
    if (const auto* text = std::get_if<DrawText>(&cmd)) {
        const char* valign = text->valign == VAlign::top      ? "top"
                             : text->valign == VAlign::middle ? "middle"
                                                              : "bottom";
        return JsonObject()
            .add("text", text->text)
            .add("x", text->x)
            .add("y", text->y)
            .raw("color", color_json(text->color))
            .add("valign", valign)
            .add("font", text->font)
            .add("space", space_name(text->space))
            .str();
    }
    // What is neither a rectangle nor a text has to be an image: std::get throws for any other
    // alternative, so a new kind of draw command needs its own branch above. The image is printed
    // by its name in the scene's table instead of its index.
    const auto& image = std::get<DrawImage>(cmd);
    return JsonObject()
        .add("image", scene.images().at(image.image).name)
        .add("frame", image.frame)
        .add("x", image.x)
        .add("y", image.y)
        .str();
}

// Holds what lasts from one script line to the next: the runner, whether the app has started, and
// the input waiting for a frame. Call run_line for each line in order and finish once after the
// last. After a ScriptError the object is not meant to be used again.
class Interpreter {
  public:
    Interpreter(const Options& options, std::ostream& out) : options_(options), out_(out) {}

    void run_line(std::string_view line);
    void finish();

  private:
    void print(const std::string& line) { out_ << line << '\n'; }
    void ensure_runner();
    void ensure_started();
    void run_frames(long count);
    void tap(const std::string& kind);
    void ads_command(const std::vector<std::string>& words);
    void gate_command(const std::vector<std::string>& words);
    void press_at(double x, double y, long held_frames);
    void list();
    void inspect(const std::string& kind);
    void draws();
    void voices();
    // Puts the frame number in front of the fields of a finished JSON object by replacing its
    // opening brace. At frame 12 `{"event":"list"}` becomes `{"frame":12,"event":"list"}`; `{}`,
    // two characters long, gets no comma. Before there is a runner the frame is 0.
    std::string stamp(const std::string& json) const {
        return "{\"frame\":" + std::to_string(runner_ ? runner_->scene().frame_number() : 0) +
               (json.size() > 2 ? "," : "") + json.substr(1);
    }

    // Kept by reference, like the stream, so both must outlive the interpreter.
    const Options& options_;
    std::ostream& out_;
    std::unique_ptr<headless::Runner> runner_;
    // Apart from runner_ because display, os, ads and parts of gate need a runner but must not
    // start the app. Once true it stays true.
    bool started_ = false;
    // Input for the next frame, collected by down, move, up, back and press_at. It outlasts
    // commands that run no frame.
    FrameInput pending_;
};

// Makes the runner at the first call and does nothing afterwards. The checks below throw with
// runner_ already set, so a later call would return at once without repeating them; that works
// because a ScriptError ends the script.
void Interpreter::ensure_runner() {
    if (runner_) return;
    std::string error;
    headless::RunnerOptions runner_options;
    runner_options.media_dir = options_.media_dir;
    // Mixed samples pile up in memory for the whole run, so they are kept just when finish() will
    // write them.
    runner_options.keep_audio = !options_.audio_out.empty();
    runner_ =
        headless::Runner::create(app::kinds(), app::rooms(), std::move(runner_options), error);
    if (!runner_) throw ScriptError{"cannot start the app: " + error};
    // Each of these three checks answers with an empty text when it finds nothing wrong; the first
    // complaint stops the script before the app has started.
    if (std::string missing = app::check_media(runner_->images(), runner_->audio());
        !missing.empty())
        throw ScriptError{"cannot start the app: " + missing};
    if (std::string unlisted = media::check_listing(options_.media_dir); !unlisted.empty())
        throw ScriptError{"cannot start the app: " + unlisted};
    if (std::string damaged = media::check_install(options_.media_dir); !damaged.empty())
        throw ScriptError{"cannot start the app: " + damaged};
    // Set before the app starts, so the trace covers the start as well. Quiet drops only the app's
    // trace: the answers to list, inspect, draws and voices go straight to print().
    if (!options_.quiet) runner_->set_trace([this](const std::string& line) { print(line); });
}

// Lets a script do without `start`: the first command that needs a running app starts it in
// app::first_room. The pointer commands and `back` do not come here, so their input can wait for a
// later start.
void Interpreter::ensure_started() {
    ensure_runner();
    if (started_) return;
    started_ = true;
    runner_->start(app::first_room);
}

// Runs up to `count` frames, starting the app if need be, even for a count of 0. When the app ends
// on the way the rest of the count is dropped without an error.
void Interpreter::run_frames(long count) {
    ensure_started();
    if (!options_.audio_out.empty()) {
        // Refused before it runs: the run would only end in a file that cannot hold it.
        const std::uint64_t mixed = runner_->mixed().size() / audio::Engine::channels;
        // Counted in sample frames, which is why the size of mixed() is divided by the channels.
        // With 800 per frame, 600 frames add 480000. The cast comes before the multiplication
        // because 1000000000 frames need 800000000000, too much for a long of 32 bits.
        const std::uint64_t more =
            static_cast<std::uint64_t>(count) * headless::Runner::samples_per_frame;
        if (mixed + more > audio::wav_max_frames)
            throw ScriptError{
                "the run's audio would be more than the 4 GiB a WAV file holds (" +
                std::to_string(audio::wav_max_frames / headless::Runner::samples_per_frame) +
                " frames at most); run it shorter or without --audio-out"};
    }
    for (long i = 0; i < count && !runner_->scene().ended(); ++i) {
        runner_->frame(pending_);
        // Only the first frame of the run gets the waiting input; otherwise a single down would be
        // repeated in each frame. With a count of 0, or an app that has ended, the input stays
        // waiting.
        pending_ = {};
    }
}

// Presses the centre the scene gives for this kind. The app is started first so that there are
// elements to find, and a kind the app does not know is told apart from one that merely has no
// live element now.
void Interpreter::tap(const std::string& kind) {
    ensure_started();
    const Scene& scene = runner_->scene();
    if (!scene.find_kind(kind)) throw ScriptError{"no element kind `" + kind + "`"};
    auto centre = scene.press_centre(kind);
    if (!centre) throw ScriptError{"no live element of kind `" + kind + "` to tap"};
    // A tap takes two frames, one with the down and one with the up.
    press_at(centre->x, centre->y, 1);
}

// Down at (x, y), `held_frames` frames (the first of them sees the down), then up and one frame.
void Interpreter::press_at(double x, double y, long held_frames) {
    // Events already waiting from earlier commands come before this down in the same frame.
    // held_frames must be at least 1: with 0 no frame would run in between, and down and up would
    // reach the app together.
    pending_.pointer.push_back({PointerEvent::Type::down, x, y});
    run_frames(held_frames);
    pending_.pointer.push_back({PointerEvent::Type::up, x, y});
    run_frames(1);
}

// on, off and setting just change the runner's services and work before the app starts. pass, fail
// and close press on a gate that is showing, and so run frames.
void Interpreter::gate_command(const std::vector<std::string>& words) {
    expect_words(words, 2, "gate on|off|setting|pass|fail|close");
    const std::string& what = words[1];
    if (what == "on" || what == "off" || what == "setting") {
        ensure_runner();
        // Three states: on and off override, while an empty optional leaves the choice to the OS
        // kind's setting.
        std::optional<bool>& gate = runner_->services().gate;
        if (what == "setting")
            gate.reset();
        else
            gate = what == "on";
        return;
    }
    if (what != "pass" && what != "fail" && what != "close")
        throw ScriptError{"usage: gate on|off|setting|pass|fail|close, not `" + what + "`"};
    ensure_started();
    // Looked up once, before any press. The key boxes, the answer and the typed text used below
    // are those of this moment, so the method relies on the gate staying in place while it types.
    auto view = outreach::gate_view(runner_->scene());
    if (!view) throw ScriptError{"no parental gate shows to " + what};
    auto centre = [](const media::Box& b) {
        return Point{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    };
    // Keys are found by index: 0 to 9 are the digits, and the clear and OK keys have named
    // indices.
    auto press_key = [&](int key, long held_frames) {
        Point p = centre(view->keys[static_cast<std::size_t>(key)]);
        press_at(p.x, p.y, held_frames);
    };
    // Handled before the test for waiting, so a gate that waits after a wrong answer can still be
    // closed.
    if (what == "close") {
        Point close = centre(view->close);
        press_at(close.x, close.y, 1);
        return;
    }
    if (view->waiting)
        throw ScriptError{"the parental gate waits " + std::to_string(view->seconds_left) +
                          " more seconds after a wrong answer and asks nothing to " + what};
    // pass: what was typed emptied, the answer's two digits typed, "OK" held to the end; fail:
    // the same with the answer one more (one less for 18), a wrong answer of two digits.
    const int answer = std::stoi(view->answer);
    const std::string digits = std::to_string(what == "pass" ? answer
                                              : answer == 18 ? 17
                                                             : answer + 1);
    // Left-over digits would become part of the answer, so they are cleared first, but only if
    // there are any: the extra tap costs two frames.
    if (!view->typed.empty()) press_key(outreach::gate_clear_key, 1);
    for (char digit : digits) press_key(digit - '0', 1);
    // The hold is followed by one frame with the up. Typing two digits takes 2 * 2 frames, so a
    // pass runs gate_hold_frames + 5 frames, and two more when something had to be cleared.
    press_key(outreach::gate_ok_key, outreach::gate_hold_frames);
}

// Changes what the scripted ads facility will report or send. It needs the runner but does not
// start the app, so a script can prepare the ads before the first room.
void Interpreter::ads_command(const std::vector<std::string>& words) {
    ensure_runner();
    headless::ScriptedAds* ads = runner_->services().scripted_ads();
    if (!ads) throw ScriptError{"the ads facility of this run takes no script commands"};
    if (words.size() < 2)
        throw ScriptError{"usage: ads status TEXT | ads banner W H | ads reply KEY=VALUE ..."};
    if (words[1] == "status") {
        // With no text the facility reports its own status again.
        if (words.size() > 3) throw ScriptError{"usage: ads status [\"TEXT\"]"};
        // `ads status ""` has three words and sets an empty status, which differs from `ads
        // status` without a text.
        if (words.size() == 3)
            ads->status = words[2];
        else
            ads->status.reset();
    } else if (words[1] == "banner") {
        // With no size the facility reports its own banner size again.
        if (words.size() == 2) {
            ads->width.reset();
            ads->height.reset();
        } else {
            expect_words(words, 4, "ads banner [W H]");
            // Any finite number is taken, negative ones too, unlike the sizes of the display
            // command.
            ads->width = number(words[2], "banner width");
            ads->height = number(words[3], "banner height");
        }
    } else if (words[1] == "delay") {
        expect_words(words, 3, "ads delay SECONDS");
        double delay = number(words[2], "load delay");
        if (delay < 0 || delay > 1e7)
            throw ScriptError{"load delay must be from 0 to 10000000 seconds"};
        ads->load_delay = delay;
    } else if (words[1] == "fail") {
        expect_words(words, 3, "ads fail on|off");
        if (words[2] != "on" && words[2] != "off")
            throw ScriptError{"usage: ads fail on|off, not `" + words[2] + "`"};
        ads->fail_loads = words[2] == "on";
    } else if (words[1] == "reply") {
        // Starts empty, so `ads reply` without fields queues an empty record.
        ReplyRecord record;
        for (std::size_t i = 2; i < words.size(); ++i) {
            // Split at the first equals sign: `a=b=c` is the key `a` with the value `b=c`. `=5`
            // has no key and is refused.
            auto eq = words[i].find('=');
            if (eq == std::string::npos || eq == 0)
                throw ScriptError{"reply field `" + words[i] + "` is not KEY=VALUE"};
            std::string key = words[i].substr(0, eq), value = words[i].substr(eq + 1);
            double n = 0;
            // Whatever reads as a finite number is stored as a number, the rest as text. Quotes
            // are gone by now, so `id="12"` gives the number 12 as well. A key given twice keeps
            // its last value.
            if (to_number(value, n))
                record[key] = n;
            else
                record[key] = value;
        }
        ads->pending_replies.push_back(std::move(record));
    } else {
        throw ScriptError{"unknown ads command `" + words[1] + "`"};
    }
}

// Prints the live elements in the scene's order. It runs no frame, so waiting input goes on
// waiting; the same holds for inspect, draws and voices.
void Interpreter::list() {
    ensure_started();
    const Scene& scene = runner_->scene();
    JsonArray items;
    for (const Element* element : scene.live()) {
        JsonObject item;
        item.add("kind", element->kind->name)
            .add("id", static_cast<double>(element->id))
            .add("x", element->x)
            .add("y", element->y)
            .add("depth", element->depth);
        // Elements for which the scene gives no press area are listed without the "area" field.
        if (auto area = scene.press_area(*element))
            item.raw("area", JsonArray()
                                 .add(area->left)
                                 .add(area->top)
                                 .add(area->right)
                                 .add(area->bottom)
                                 .str());
        items.raw(item.str());
    }
    print(stamp(JsonObject()
                    .add("event", "list")
                    .add("room", scene.room())
                    .raw("elements", items.str())
                    .str()));
}

// Looks at one element, the one the scene gives as first of its kind, even when several are live.
void Interpreter::inspect(const std::string& kind) {
    ensure_started();
    const Scene& scene = runner_->scene();
    if (!scene.find_kind(kind)) throw ScriptError{"no element kind `" + kind + "`"};
    const Element* element = scene.first(kind);
    // A known kind with no live element is an answer, not an error, so a script can show that
    // something is gone; tap ends the script in the same case.
    if (!element) {
        print(
            stamp(JsonObject().add("event", "inspect").add("kind", kind).add("live", false).str()));
        return;
    }
    JsonObject fields;
    fields.add("x", element->x).add("y", element->y).add("depth", element->depth);
    // An element without fields of its own shows just its position and depth.
    if (element->fields)
        for (const auto& [name, value] : element->fields->inspect()) fields.add(name, value);
    print(stamp(JsonObject()
                    .add("event", "inspect")
                    .add("kind", kind)
                    .add("id", static_cast<double>(element->id))
                    .raw("fields", fields.str())
                    .str()));
}

// Prints the runner's draw list as it stands, in its order; the scene is passed along for the
// names of the images.
void Interpreter::draws() {
    ensure_started();
    JsonArray items;
    for (const DrawCmd& cmd : runner_->draw_list()) items.raw(draw_json(runner_->scene(), cmd));
    print(stamp(JsonObject().add("event", "draws").raw("commands", items.str()).str()));
}

void Interpreter::voices() {
    ensure_started();
    JsonArray items;
    for (const audio::VoiceInfo& voice : runner_->audio().voices())
        items.raw(JsonObject()
                      .add("sound", voice.sound)
                      .add("priority", voice.priority)
                      .add("looped", voice.looped)
                      .add("paused", voice.paused)
                      .add("position", voice.position)
                      .str());
    print(stamp(JsonObject().add("event", "voices").raw("voices", items.str()).str()));
}

// Runs at most one command. A line that is blank or holds just a comment does nothing, and does
// not create the runner either.
void Interpreter::run_line(std::string_view raw) {
    std::string_view line = raw;
    if (auto hash = line.find('#'); hash != std::string_view::npos) {
        // A # inside quotes is text; outside, it starts a comment.
        bool quoted = false;
        // Each quote flips the state, so `ads status "a#b" # note` is cut at the second # and
        // keeps the one in the text. The loop has to stop after the cut, since `line` has changed
        // under it.
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') quoted = !quoted;
            if (line[i] == '#' && !quoted) {
                line = line.substr(0, i);
                break;
            }
        }
    }
    std::vector<std::string> words = split_words(line);
    if (words.empty()) return;
    const std::string& command = words[0];
    if (command == "display") {
        expect_words(words, 4, "display WIDTH HEIGHT DPI");
        ensure_runner();
        // Zero is accepted for all three values. As with `os`, the app need not have started, so a
        // script can choose the device first.
        DisplayMetrics& metrics = runner_->services().metrics;
        metrics.width_px = number_in(words[1], "display width", 0, display_px_limit);
        metrics.height_px = number_in(words[2], "display height", 0, display_px_limit);
        metrics.vdpi = number_in(words[3], "display density", 0, density_limit);
    } else if (command == "os") {
        expect_words(words, 2, "os android|ios|other");
        ensure_runner();
        OsKind& os = runner_->services().os;
        if (words[1] == "android")
            os = OsKind::android;
        else if (words[1] == "ios")
            os = OsKind::ios;
        else if (words[1] == "other")
            os = OsKind::other;
        else
            throw ScriptError{"unknown OS kind `" + words[1] + "`"};
    } else if (command == "start") {
        if (words.size() > 2) throw ScriptError{"usage: start [ROOM]"};
        // An explicit start must come before any command that starts the app by itself; even
        // `frames 0` does so, in the first room.
        if (started_) throw ScriptError{"the app has started already"};
        ensure_runner();
        std::string room = words.size() == 2 ? words[1] : std::string(app::first_room);
        bool known = false;
        // The name is looked up in the app's own table first, so an unknown room becomes an error
        // with a line number before start() sees it.
        for (const Room& r : app::rooms()) known = known || r.name == room;
        if (!known) throw ScriptError{"no room `" + room + "`"};
        started_ = true;
        runner_->start(room);
    } else if (command == "frames" || command == "frame") {
        if (words.size() > 2) throw ScriptError{"usage: frames [N]"};
        double count = words.size() == 2 ? number(words[1], "frame count") : 1;
        // The upper bound also keeps the cast to long in range where a long has 32 bits (at most
        // 2147483647). A fraction such as 2.5 is refused, not rounded.
        if (count < 0 || count > 1e9 || count != std::floor(count))
            throw ScriptError{"frame count must be a whole number from 0 to 1000000000"};
        run_frames(static_cast<long>(count));
    } else if (command == "seconds") {
        expect_words(words, 2, "seconds S");
        double s = number(words[1], "seconds");
        if (s < 0 || s > 1e7) throw ScriptError{"seconds must be from 0 to 10000000"};
        // Rounded to the nearest frame: at 60 a second, 0.5 gives 30 frames, 0.01 gives one (0.6)
        // and 0.005 none (0.3). The limit of 10000000 seconds makes 600000000 frames, which still
        // fits a 32-bit long.
        run_frames(std::lround(s * headless::Runner::frames_per_second));
    } else if (command == "down" || command == "move" || command == "up") {
        expect_words(words, 3, command + " X Y");
        PointerEvent::Type type = command == "down"   ? PointerEvent::Type::down
                                  : command == "move" ? PointerEvent::Type::move
                                                      : PointerEvent::Type::up;
        // Only queued: several of these commands in a row reach the app in one frame, in script
        // order, so a down and an up can share a frame.
        pending_.pointer.push_back({type, number_in(words[1], "x", -touch_limit, touch_limit),
                                    number_in(words[2], "y", -touch_limit, touch_limit)});
    } else if (command == "tap") {
        expect_words(words, 2, "tap KIND");
        tap(words[1]);
    } else if (command == "back") {
        expect_words(words, 1, "back");
        // A flag, not a count: two `back` lines with no frame between them are one press.
        pending_.back_key = true;
    } else if (command == "ads") {
        ads_command(words);
    } else if (command == "gate") {
        gate_command(words);
    } else if (command == "list") {
        expect_words(words, 1, "list");
        list();
    } else if (command == "inspect") {
        expect_words(words, 2, "inspect KIND");
        inspect(words[1]);
    } else if (command == "draws") {
        expect_words(words, 1, "draws");
        draws();
    } else if (command == "voices") {
        expect_words(words, 1, "voices");
        voices();
    } else {
        throw ScriptError{"unknown command `" + command + "`"};
    }
}

// Writes the collected audio, if a file was asked for. The runner is made even when no command
// needed one, so an empty script still has its media checked and gets a file without samples.
void Interpreter::finish() {
    if (options_.audio_out.empty()) return;
    ensure_runner();
    std::string error = audio::write_wav(options_.audio_out, runner_->mixed());
    if (!error.empty()) throw ScriptError{error};
}

}  // namespace

// Returns 0 when the whole script ran, 2 at the first ScriptError and 1 when memory ran out. What
// was printed before the fault stays in `out`.
int run_script(std::string_view script, std::string_view script_name, const Options& options,
               std::ostream& out, std::ostream& err) {
    Interpreter interpreter(options, out);
    std::istringstream in{std::string(script)};
    std::string line;
    int number = 0;
    try {
        while (std::getline(in, line)) {
            // Counted from 1 and including blank and comment lines, so the number agrees with what
            // an editor shows.
            ++number;
            interpreter.run_line(line);
        }
        // From here on no line is to blame, so an error from finish() names the script without a
        // number.
        number = 0;
        interpreter.finish();
    } catch (const ScriptError& e) {
        err << text::error_line(std::string(script_name) +
                                (number > 0 ? ":" + std::to_string(number) : "") + ": " + e.message)
            << '\n';
        return 2;
    } catch (const std::bad_alloc& e) {
        // Long runs that keep their audio can use up the memory; this is reported apart from
        // faults of the script.
        err << "brisamo-sim: not enough memory: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace brisamo::sim
