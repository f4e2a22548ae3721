/*
 * Runs the app's scene without a window and turns what happens into a trace of JSON lines. A
 * frame's input goes through the front end, which is built on the scene, and the audio mixed for
 * that frame is kept if the options ask for it. Service calls, ad calls, audio events, audio
 * faults and the scene's observer callbacks all end in Runner::emit, which adds the frame number
 * and hands the line to the sink. Create a runner first, set a trace if one is wanted, then start
 * a room before running frames.
 */
#include "backends/headless/headless.hpp"

#include "engine/text/json.hpp"

namespace brisamo::headless {

using text::json_number;
using text::json_quote;
using text::JsonObject;

namespace {

// Writes the reply as one JSON object. A size above 1 means an entry already follows the opening
// brace, so the comma goes only between entries and an empty reply gives "{}".
std::string reply_json(const ReplyRecord& reply) {
    std::string out = "{";
    for (const auto& [key, value] : reply) {
        if (out.size() > 1) out += ",";
        out += json_quote(key) + ":";
        if (const double* number = std::get_if<double>(&value))
            out += json_number(*number);
        else
            out += json_quote(std::get<std::string>(value));
    }
    return out + "}";
}

}  // namespace

// ---- ScriptedAds ----------------------------------------------------------------------------

void ScriptedAds::record(std::string line) {
    // `trace` points to the services' sink, so both the pointer and the function it points to may
    // be empty. The line is traced before the move below gives it away.
    if (trace && *trace) (*trace)(JsonObject().add("event", "ads").add("call", line).str());
    StandIn::record(std::move(line));
}

// ---- HeadlessServices -----------------------------------------------------------------------

HeadlessServices::HeadlessServices() {
    reset();
}

// Returns the services to their starting state but leaves `trace` alone, so a sink set earlier
// goes on receiving lines after a restart.
void HeadlessServices::reset() {
    metrics = {};
    os = OsKind::android;
    gate.reset();
    keep_awake_calls = 0;
    opened_urls.clear();
    shared_texts.clear();
    log_lines.clear();
    // The callback reads `metrics` when it is called, so a display size changed later reaches the
    // ads too. It and the trace pointer below refer to this object, which must therefore stay
    // where it is.
    ads_ = std::make_unique<ScriptedAds>([this] { return metrics; });
    scripted_ads()->trace = &trace;
}

void HeadlessServices::keep_awake() {
    ++keep_awake_calls;
    // Asked every frame by several kinds: traced once, when it first happens.
    if (keep_awake_calls == 1 && trace) trace(JsonObject().add("event", "keep_awake").str());
}

void HeadlessServices::open_url(std::string_view url) {
    opened_urls.emplace_back(url);
    if (trace) trace(JsonObject().add("event", "open_url").add("url", url).str());
}

void HeadlessServices::share_text(std::string_view text) {
    shared_texts.emplace_back(text);
    if (trace) trace(JsonObject().add("event", "share").add("text", text).str());
}

void HeadlessServices::log(std::string_view line) {
    log_lines.emplace_back(line);
    if (trace) trace(JsonObject().add("event", "log").add("line", line).str());
}

// ---- Runner ---------------------------------------------------------------------------------

std::unique_ptr<Runner> Runner::create(std::vector<Kind> kinds, std::vector<Room> rooms,
                                       RunnerOptions options, std::string& error) {
    // On any failure below, `error` holds the reason and the half-built runner is destroyed on
    // return.
    std::unique_ptr<Runner> runner(new Runner());
    runner->keep_audio_ = options.keep_audio;
    if (options.load_images) {
        auto images = media::ImageSet::load(options.media_dir, error);
        if (!images) return nullptr;
        runner->images_ = std::move(*images);
    } else {
        runner->images_ = std::move(options.images);
    }
    runner->audio_ = std::make_unique<audio::Engine>();
    // Faults are collected even when there is no trace, because emit drops its line without a
    // sink. A fault may come before the scene exists; emit then counts it as frame 0.
    runner->audio_->set_fault_log([r = runner.get()](const std::string& line) {
        r->audio_faults_.push_back(line);
        r->emit(JsonObject().add("event", "audio_fault").add("line", line).str());
    });
    if (options.load_sounds) {
        error = runner->audio_->load_manifest(options.media_dir);
        if (!error.empty()) return nullptr;
    }
    // Validation comes before the moves below, which empty `kinds` and `rooms`.
    error = Scene::validate(kinds, rooms, runner->images_);
    if (!error.empty()) return nullptr;
    runner->kinds_ = std::move(kinds);
    runner->rooms_ = std::move(rooms);
    runner->scene_ = std::make_unique<Scene>(runner->services_, *runner->audio_, runner->images_,
                                             runner->kinds_, runner->rooms_);
    runner->scene_->set_observer(runner.get());
    runner->front_end_ = std::make_unique<FrontEnd>(*runner->scene_);
    return runner;
}

Runner::~Runner() = default;

void Runner::set_trace(TraceSink sink) {
    trace_ = std::move(sink);
    // Both sources go through emit rather than straight to the sink, so their lines carry the
    // frame number as well.
    services_.trace = [this](const std::string& line) { emit(line); };
    audio_->set_listener([this](const audio::Event& event) {
        JsonObject line;
        line.add("event", "audio").add("op", event.what);
        if (!event.sound.empty()) line.add("sound", event.sound);
        if (event.voice >= 0) line.add("voice", event.voice);
        line.add("value", event.value);
        emit(line.str());
    });
}

// Expects a JSON object that starts with its brace. In frame 12, {"event":"log"} becomes
// {"frame":12,"event":"log"}, while "{}" is only two characters long and gets no comma:
// {"frame":12}.
void Runner::emit(const std::string& line) {
    if (!trace_) return;
    // Every line carries the frame it happened in: splice it in after the opening brace.
    trace_("{\"frame\":" + std::to_string(scene_ ? scene_->frame_number() : 0) +
           (line.size() > 2 ? "," : "") + line.substr(1));
}

void Runner::start(std::string_view room) {
    scene_->start(room);
}

// Leaves a fresh scene with no room started, so start() must follow. Kinds, rooms and images are
// used again without being loaded or validated anew.
void Runner::restart() {
    // The front end was built on the scene, so it goes before it.
    front_end_.reset();
    scene_.reset();  // its elements go first: nothing of the old app runs after this
    TraceSink sink = std::move(trace_);  // the clearing up is no part of the new app's trace
    // A moved-from function may still hold something, so it is emptied explicitly to silence emit.
    trace_ = nullptr;
    audio_->stop_all();
    for (const std::string& name : audio_->sound_names())
        audio_->set_position(audio_->sound(name), 0);
    services_.reset();
    mixed_.clear();
    scene_ = std::make_unique<Scene>(services_, *audio_, images_, kinds_, rooms_);
    scene_->set_observer(this);
    front_end_ = std::make_unique<FrontEnd>(*scene_);
    trace_ = std::move(sink);
}

void Runner::frame(const FrameInput& input) {
    front_end_->frame(input);
    const std::vector<float>& audio = front_end_->mix();
    if (keep_audio_) mixed_.insert(mixed_.end(), audio.begin(), audio.end());
}

// Stops early once the app has ended; a count of zero or less runs nothing.
void Runner::frames(int count) {
    for (int i = 0; i < count && !scene_->ended(); ++i) frame();
}

double Runner::seconds() const {
    // The cast keeps the fraction: at 60 frames a second, frame 90 is 1.5 seconds.
    return static_cast<double>(scene_->frame_number()) / frames_per_second;
}

void Runner::room_started(const Scene&, const std::string& room) {
    emit(JsonObject().add("event", "room_start").add("room", room).str());
}

void Runner::room_ended(const Scene&, const std::string& room) {
    emit(JsonObject().add("event", "room_end").add("room", room).str());
}

static JsonObject element_line(std::string_view event, const Element& element) {
    JsonObject line;
    line.add("event", event)
        .add("kind", element.kind->name)
        .add("id", static_cast<double>(element.id))
        .add("x", element.x)
        .add("y", element.y)
        .add("depth", element.depth);
    return line;
}

// The two most frequent lines, built only when someone reads the trace (the fuzzers and the
// monkey run without one).
void Runner::element_created(const Scene&, const Element& element) {
    if (trace_) emit(element_line("create", element).str());
}

void Runner::element_destroyed(const Scene&, const Element& element) {
    if (trace_) emit(element_line("destroy", element).str());
}

void Runner::app_ended(const Scene&) {
    emit(JsonObject().add("event", "app_end").str());
}

void Runner::reply_arrived(const Scene&, const ReplyRecord& reply) {
    // The record is already JSON, so it goes in raw, as a nested object and not as a quoted
    // string.
    emit(JsonObject().add("event", "ads_reply").raw("record", reply_json(reply)).str());
}

void Runner::error(const Scene&, const std::string& line) {
    emit(JsonObject().add("event", "error").add("message", line).str());
}

}  // namespace brisamo::headless
