// The engine's state and its two sides. The main thread owns the sounds, the decoders and the
// trace; the voice slots (state, position and a ring of decoded audio each) are shared with
// render() under `lock`. pump() decodes outside the lock into a scratch buffer and then copies
// under it, so the mixer never waits for a decoder.
//
// A slot's ring always holds the frames that directly follow the slot's position, in playing
// order (a looped voice's ring runs on across the wrap). A seek or a start empties the ring and
// bumps `seek_serial`; the next pump() sees the new serial and repositions the decoder, so only
// the latest of several seeks made between two pumps is ever carried out, and no audio from
// before a seek can reach the mixer.
#include "engine/audio/engine.hpp"

#include "engine/audio/vorbis_stream.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

namespace brisamo::audio {

namespace {

constexpr double rate = Engine::sample_rate;

struct Sound {
    std::string name;
    std::vector<unsigned char> bytes;  // the compressed file, shared by every voice of it
    std::int64_t frames = 0;
    double start_offset = 0;  // seconds, already clamped into [0, length)
    std::filesystem::path file;  // where a recording that arrives later will be
    bool arrived = true;         // false until that recording is read
};

// Why a voice ended; render() can only set the first two.
enum class Ending : std::uint8_t { none, end, damaged };

// One voice slot, shared with render() and guarded by State::lock.
struct Slot {
    std::uint32_t generation = 0;  // bumped by every start in the slot; 0 never names a voice
    bool live = false;              // the voice exists, playing or paused
    bool paused = false;
    bool looped = false;
    int priority = 0;
    int sound = -1;
    std::uint64_t order = 0;    // start order, to pick the oldest among equals
    std::int64_t length = 0;    // frames
    std::int64_t position = 0;  // frames consumed by the mixer
    double exact = -1;          // the last set_position's target until the mixer moves on
    std::unique_ptr<float[]> ring;  // ring_frames stereo frames, made at the slot's first start
    int head = 0;
    int fill = 0;
    std::uint32_t seek_serial = 0;
    bool decoder_done = false;  // nothing more will be queued: the end, or damage
    bool damaged = false;
    Ending ended = Ending::none;  // set by render(), reported and cleared by the main thread
};

// One voice's decoder, main thread only.
struct Decoder {
    VorbisReader reader;
    std::uint32_t generation = 0;
    std::uint32_t seek_serial = 0;
    std::int64_t frame = 0;  // the next frame the reader will produce
    std::string damage;
};

std::int64_t to_frames(double seconds, std::int64_t length) {
    if (!(seconds > 0)) return 0;  // negative and NaN alike
    double f = std::round(seconds * rate);
    if (f >= static_cast<double>(length)) return length - 1;
    return static_cast<std::int64_t>(f);
}

// The time a target maps to: the target itself when it lies inside the sound, else the edge.
double clamp_seconds(double seconds, std::int64_t length) {
    std::int64_t f = to_frames(seconds, length);
    if (f == 0 && !(seconds > 0)) return 0;
    if (f == length - 1 && std::round(seconds * rate) >= static_cast<double>(length))
        return static_cast<double>(f) / rate;
    return seconds;
}

std::string trim_line(std::string line) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    return line;
}

}  // namespace

struct Engine::State {
    explicit State(int count)
        : slots(static_cast<std::size_t>(count)), decoders(new Decoder[static_cast<std::size_t>(count)]),
          scratch(new float[2 * pump_frames]) {}

    // Main thread only.
    std::deque<Sound> sounds;  // a deque keeps each sound's bytes in place as sounds are added
    std::map<std::string, int, std::less<>> by_name;
    std::function<void(const Event&)> listener;
    std::vector<Event> events;
    std::uint64_t starts = 0;

    // Shared with render().
    mutable std::mutex lock;
    std::vector<Slot> slots;
    std::atomic<std::uint64_t> underruns{0};

    std::unique_ptr<Decoder[]> decoders;  // main thread only, one per slot
    std::unique_ptr<float[]> scratch;     // pump()'s decode buffer

    bool valid_sound(Handle h) const {
        return h.kind == Handle::Kind::sound && h.index < sounds.size();
    }

    // The slot a voice handle names, or -1. Call with `lock` held.
    int live_slot(Handle h) const {
        if (h.kind != Handle::Kind::voice || h.index >= slots.size()) return -1;
        const Slot& s = slots[h.index];
        return s.live && s.generation == h.generation && h.generation != 0
                   ? static_cast<int>(h.index)
                   : -1;
    }

    // Calls `act(slot)` for every slot a handle acts on: the voice, or every voice of the sound;
    // stops early where `act` returns true, and says whether it did. Walks the pool in place,
    // since the player asks every frame. Call with `lock` held.
    template <class Act>
    bool any_target(Handle h, Act act) const {
        if (int i = live_slot(h); i >= 0 && act(i)) return true;
        if (valid_sound(h))
            for (std::size_t i = 0; i < slots.size(); ++i)
                if (slots[i].live && slots[i].sound == static_cast<int>(h.index) &&
                    act(static_cast<int>(i)))
                    return true;
        return false;
    }

    static double seconds(const Slot& s) {
        return s.exact >= 0 ? s.exact : static_cast<double>(s.position) / rate;
    }

    std::string name_of(Handle h) const {
        if (valid_sound(h)) return sounds[h.index].name;
        std::lock_guard guard(lock);
        int i = live_slot(h);
        return i >= 0 ? sounds[static_cast<std::size_t>(slots[static_cast<std::size_t>(i)].sound)].name
                      : std::string();
    }

    void trace(std::string what, std::string sound, int voice, double value) {
        events.push_back({std::move(what), std::move(sound), voice, value, {}});
    }

    // Traces an operation on a handle, naming the sound and the voice it acts on (if any).
    void trace_op(const char* what, Handle h, double value) {
        std::string name = name_of(h);
        int voice = -1;
        {
            std::lock_guard guard(lock);
            voice = live_slot(h);
        }
        trace(what, std::move(name), voice, value);
    }

    // Ends a voice from the main thread. Call with `lock` held.
    void end_voice(int i, std::string detail) {
        Slot& s = slots[static_cast<std::size_t>(i)];
        s.live = false;
        s.ended = Ending::none;
        events.push_back({"voice_end", sounds[static_cast<std::size_t>(s.sound)].name, i,
                          seconds(s), std::move(detail)});
        decoders[i].reader.close();
    }

    // Reports the voices that render() has ended since the last call.
    void collect_ended() {
        std::lock_guard guard(lock);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            Slot& s = slots[i];
            if (s.ended == Ending::none) continue;
            std::string detail =
                s.ended == Ending::end ? "end" : "damaged: " + decoders[i].damage;
            s.ended = Ending::none;
            events.push_back({"voice_end", sounds[static_cast<std::size_t>(s.sound)].name,
                              static_cast<int>(i), seconds(s), std::move(detail)});
            decoders[i].reader.close();
        }
    }

    // Hands the queued events to the listener, outside the lock. A listener may call back
    // into the engine; its events are queued behind these.
    void flush() {
        while (!events.empty()) {
            std::vector<Event> batch;
            batch.swap(events);
            if (listener)
                for (const Event& e : batch) listener(e);
        }
    }

    // Tops up one slot's ring: repositions the decoder after a start or seek, then decodes
    // until the ring is full, the sound has ended (unless looped) or the stream is damaged.
    void fill_slot(std::size_t i) {
        std::uint32_t generation, serial;
        std::int64_t position, length;
        int room, sound;
        bool looped;
        {
            std::lock_guard guard(lock);
            Slot& s = slots[i];
            if (!s.live || s.ended != Ending::none) return;
            if (s.decoder_done) return;
            generation = s.generation;
            serial = s.seek_serial;
            position = s.position;
            length = s.length;
            room = std::min(ring_frames - s.fill, pump_frames);
            sound = s.sound;
            looped = s.looped;
        }
        // A recording still on its way: the voice stands still, nothing to decode yet.
        if (!sounds[static_cast<std::size_t>(sound)].arrived) return;
        Decoder& d = decoders[i];
        bool done = false;
        bool damaged = false;
        auto fail = [&](std::string why) {
            d.damage = std::move(why);
            done = damaged = true;
        };
        if (d.generation != generation || !d.reader.is_open()) {
            d.generation = generation;
            d.seek_serial = serial - 1;
            d.frame = 0;
            d.damage.clear();
            if (!d.reader.open(sounds[static_cast<std::size_t>(sound)].bytes))
                fail("the stream does not open");
        }
        if (!done && d.seek_serial != serial) {
            d.seek_serial = serial;
            if (d.frame != position && !d.reader.seek(position))
                fail("cannot seek to " + std::to_string(static_cast<double>(position) / rate) + " s");
            d.frame = position;
        }
        int n = 0;
        float* out = scratch.get();
        while (!done && n < room) {
            if (d.frame >= length) {
                if (!looped) {
                    done = true;
                    break;
                }
                if (!d.reader.seek(0)) {
                    fail("cannot seek back to the beginning");
                    break;
                }
                d.frame = 0;
            }
            long want = static_cast<long>(std::min<std::int64_t>(room - n, length - d.frame));
            long got = d.reader.read_stereo(out + 2 * n, want);
            double at = static_cast<double>(d.frame) / rate;
            if (got < 0) fail("bad data at " + std::to_string(at) + " s");
            else if (got == 0) fail("the stream stops at " + std::to_string(at) + " s, before its end");
            else {
                n += static_cast<int>(got);
                d.frame += got;
            }
        }
        if (!done && !looped && d.frame >= length) done = true;

        std::lock_guard guard(lock);
        Slot& s = slots[i];
        if (!s.live || s.generation != generation || s.seek_serial != serial) return;
        for (int k = 0; k < n;) {
            int at = (s.head + s.fill) % ring_frames;
            int run = std::min(n - k, ring_frames - at);
            std::copy_n(out + 2 * k, 2 * run, s.ring.get() + 2 * at);
            s.fill += run;
            k += run;
        }
        s.decoder_done = done;
        s.damaged = damaged;
    }
};

Engine::Engine(int voice_count) : state_(std::make_unique<State>(std::max(1, voice_count))) {}

Engine::~Engine() = default;

std::string Engine::load_manifest(const std::filesystem::path& media_dir, Recordings when) {
    const std::filesystem::path manifest = media_dir / "sounds.txt";
    std::ifstream in(manifest);
    if (!in) return manifest.string() + ": cannot open the sound list";
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream fields(trim_line(line));
        std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
        if (words.empty()) continue;
        const std::string where = manifest.string() + ":" + std::to_string(number);
        if (words.size() != 3) return where + ": expected 'name file length_seconds'";
        char* end = nullptr;
        double seconds = std::strtod(words[2].c_str(), &end);
        if (end == words[2].c_str() || *end != '\0')
            return where + ": length '" + words[2] + "' is not a number";
        const std::filesystem::path file = media_dir / words[1];
        if (when == Recordings::later) {
            State& st = *state_;
            // Within an hour: no recording of the app is longer, and the frame count fits.
            if (!(seconds > 0 && seconds < 3600))
                return where + ": length '" + words[2] + "' is not a length in seconds";
            if (st.by_name.contains(words[0]))
                return where + ": a sound named " + words[0] + " exists already";
            st.by_name.emplace(words[0], static_cast<int>(st.sounds.size()));
            st.sounds.push_back({words[0], {}, std::llround(seconds * rate), 0, file, false});
            continue;
        }
        std::ifstream sound_file(file, std::ios::binary);
        if (!sound_file) return file.string() + ": cannot open (listed for " + words[0] + ")";
        std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(sound_file), {}};
        if (sound_file.bad()) return file.string() + ": read error";
        if (std::string error = add_sound(words[0], std::move(bytes), file.string()); !error.empty())
            return error;
    }
    return "";
}

std::string Engine::add_sound(std::string name, std::vector<unsigned char> ogg_bytes,
                              std::string_view origin) {
    State& st = *state_;
    const std::string who(origin);
    if (name.empty()) return who + ": the sound has no name";
    if (st.by_name.contains(name)) return who + ": a sound named " + name + " exists already";
    StreamInfo info;
    if (std::string error = inspect_vorbis(ogg_bytes, info); !error.empty())
        return who + ": " + error;
    st.by_name.emplace(name, static_cast<int>(st.sounds.size()));
    st.sounds.push_back({std::move(name), std::move(ogg_bytes), info.frames, 0, {}, true});
    return "";
}

std::string Engine::recording_arrived(std::string_view name) {
    State& st = *state_;
    auto it = st.by_name.find(name);
    if (it == st.by_name.end()) return std::string(name) + ": no such sound";
    Sound& sound = st.sounds[static_cast<std::size_t>(it->second)];
    if (sound.arrived) return sound.name + ": its recording is here already";
    const std::string who = sound.file.string();
    std::ifstream in(sound.file, std::ios::binary);
    if (!in) return who + ": cannot open (listed for " + sound.name + ")";
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) return who + ": read error";
    StreamInfo info;
    if (std::string error = inspect_vorbis(bytes, info); !error.empty()) return who + ": " + error;
    if (info.frames != sound.frames)
        return who + ": " + std::to_string(info.frames) + " sample frames long, the sound list says " +
               std::to_string(sound.frames);
    sound.bytes = std::move(bytes);
    sound.arrived = true;
    return "";
}

bool Engine::has_recording(std::string_view name) const {
    auto it = state_->by_name.find(name);
    return it != state_->by_name.end() && state_->sounds[static_cast<std::size_t>(it->second)].arrived;
}

std::vector<std::pair<std::string, std::filesystem::path>> Engine::recordings_to_come() const {
    std::vector<std::pair<std::string, std::filesystem::path>> out;
    for (const Sound& sound : state_->sounds)
        if (!sound.arrived) out.emplace_back(sound.name, sound.file);
    return out;
}

Handle Engine::sound(std::string_view name) const {
    auto it = state_->by_name.find(name);
    if (it == state_->by_name.end()) return {};
    return {Handle::Kind::sound, static_cast<std::uint32_t>(it->second), 0};
}

std::string Engine::sound_name(Handle handle) const { return state_->name_of(handle); }

Handle Engine::start(Handle sound, int priority, bool looped) {
    State& st = *state_;
    st.collect_ended();
    if (!st.valid_sound(sound)) {
        st.trace("start", "", -1, priority);
        st.flush();
        return {};
    }
    const Sound& snd = st.sounds[sound.index];
    Handle result{Handle::Kind::voice, 0, 0};  // generation 0: reports not playing
    {
        std::lock_guard guard(st.lock);
        int pick = -1;
        for (std::size_t i = 0; i < st.slots.size() && pick < 0; ++i)
            if (!st.slots[i].live) pick = static_cast<int>(i);
        if (pick < 0) {
            // Full: the lowest priority not above ours, the oldest among equals.
            for (std::size_t i = 0; i < st.slots.size(); ++i) {
                const Slot& s = st.slots[i];
                if (s.priority > priority) continue;
                if (pick < 0) {
                    pick = static_cast<int>(i);
                    continue;
                }
                const Slot& best = st.slots[static_cast<std::size_t>(pick)];
                if (s.priority < best.priority || (s.priority == best.priority && s.order < best.order))
                    pick = static_cast<int>(i);
            }
            if (pick >= 0) st.end_voice(pick, "replaced");
        }
        if (pick >= 0) {
            Slot& s = st.slots[static_cast<std::size_t>(pick)];
            if (!s.ring) s.ring.reset(new float[2 * ring_frames]);
            s.generation = s.generation == UINT32_MAX ? 1 : s.generation + 1;
            s.live = true;
            s.paused = false;
            s.looped = looped;
            s.priority = priority;
            s.sound = static_cast<int>(sound.index);
            s.order = ++st.starts;
            s.length = snd.frames;
            s.position = to_frames(snd.start_offset, snd.frames);
            s.exact = snd.start_offset;
            s.head = s.fill = 0;
            ++s.seek_serial;
            s.decoder_done = s.damaged = false;
            s.ended = Ending::none;
            result = {Handle::Kind::voice, static_cast<std::uint32_t>(pick), s.generation};
        }
    }
    const int voice = result.generation != 0 ? static_cast<int>(result.index) : -1;
    st.trace("start", snd.name, voice, priority);
    if (voice >= 0) st.trace("voice_start", snd.name, voice, snd.start_offset);
    st.flush();
    return result;
}

Handle Engine::play_once(Handle sound) { return start(sound, 10, false); }

double Engine::length(Handle handle) const {
    const State& st = *state_;
    if (st.valid_sound(handle)) return static_cast<double>(st.sounds[handle.index].frames) / rate;
    std::lock_guard guard(st.lock);
    int i = st.live_slot(handle);
    return i >= 0 ? static_cast<double>(st.slots[static_cast<std::size_t>(i)].length) / rate : 0;
}

bool Engine::is_paused(Handle handle) const {
    std::lock_guard guard(state_->lock);
    return state_->any_target(
        handle, [&](int i) { return state_->slots[static_cast<std::size_t>(i)].paused; });
}

bool Engine::is_playing(Handle handle) const {
    std::lock_guard guard(state_->lock);
    return state_->any_target(handle, [](int) { return true; });
}

void Engine::pause(Handle handle) {
    State& st = *state_;
    st.collect_ended();
    st.trace_op("pause", handle, 0);
    {
        std::lock_guard guard(st.lock);
        st.any_target(handle, [&](int i) {
            st.slots[static_cast<std::size_t>(i)].paused = true;
            return false;
        });
    }
    st.flush();
}

void Engine::resume(Handle handle) {
    State& st = *state_;
    st.collect_ended();
    st.trace_op("resume", handle, 0);
    {
        std::lock_guard guard(st.lock);
        st.any_target(handle, [&](int i) {
            st.slots[static_cast<std::size_t>(i)].paused = false;
            return false;
        });
    }
    st.flush();
}

void Engine::stop(Handle handle) {
    State& st = *state_;
    st.collect_ended();
    st.trace_op("stop", handle, 0);
    {
        std::lock_guard guard(st.lock);
        st.any_target(handle, [&](int i) {
            st.end_voice(i, "stopped");
            return false;
        });
    }
    st.flush();
}

double Engine::position(Handle handle) const {
    const State& st = *state_;
    if (st.valid_sound(handle)) return st.sounds[handle.index].start_offset;
    std::lock_guard guard(st.lock);
    int i = st.live_slot(handle);
    return i >= 0 ? State::seconds(st.slots[static_cast<std::size_t>(i)]) : 0;
}

void Engine::set_position(Handle handle, double seconds) {
    State& st = *state_;
    st.collect_ended();
    st.trace_op("set_position", handle, seconds);
    if (st.valid_sound(handle)) {
        Sound& snd = st.sounds[handle.index];
        snd.start_offset = clamp_seconds(seconds, snd.frames);
    } else {
        std::lock_guard guard(st.lock);
        if (int i = st.live_slot(handle); i >= 0) {
            Slot& s = st.slots[static_cast<std::size_t>(i)];
            s.position = to_frames(seconds, s.length);
            s.exact = clamp_seconds(seconds, s.length);
            s.head = s.fill = 0;  // nothing decoded before the seek may be heard
            ++s.seek_serial;
            s.decoder_done = s.damaged = false;
        }
    }
    st.flush();
}

void Engine::stop_all() {
    State& st = *state_;
    st.collect_ended();
    st.trace("stop_all", "", -1, 0);
    {
        std::lock_guard guard(st.lock);
        for (std::size_t i = 0; i < st.slots.size(); ++i)
            if (st.slots[i].live) st.end_voice(static_cast<int>(i), "stopped");
    }
    st.flush();
}

void Engine::render(float* out, int frames) {
    State& st = *state_;
    std::fill_n(out, 2 * std::max(frames, 0), 0.0f);
    std::lock_guard guard(st.lock);
    for (Slot& s : st.slots) {
        if (!s.live || s.paused || s.ended != Ending::none) continue;
        int done = 0;
        while (done < frames && s.fill > 0) {
            int run = std::min({frames - done, s.fill, ring_frames - s.head});
            if (s.looped) run = static_cast<int>(std::min<std::int64_t>(run, s.length - s.position));
            const float* src = s.ring.get() + 2 * s.head;
            float* dst = out + 2 * done;
            for (int k = 0; k < 2 * run; ++k) dst[k] += src[k];
            s.head = (s.head + run) % ring_frames;
            s.fill -= run;
            s.position += run;
            if (s.looped && s.position >= s.length) s.position = 0;  // wrap in frame space
            done += run;
        }
        if (done > 0) s.exact = -1;
        if (s.fill == 0 && s.decoder_done) {
            s.live = false;
            s.ended = s.damaged ? Ending::damaged : Ending::end;
        } else if (done < frames) {
            st.underruns.fetch_add(1, std::memory_order_relaxed);
        }
    }
    // Several loud voices can sum past full scale: clamp rather than let the device wrap.
    for (int k = 0; k < 2 * frames; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

void Engine::pump() {
    State& st = *state_;
    st.collect_ended();
    for (std::size_t i = 0; i < st.slots.size(); ++i) st.fill_slot(i);
    st.flush();
}

std::uint64_t Engine::underruns() const { return state_->underruns.load(); }

std::vector<VoiceInfo> Engine::voices() const {
    const State& st = *state_;
    std::vector<VoiceInfo> out;
    std::lock_guard guard(st.lock);
    for (std::size_t i = 0; i < st.slots.size(); ++i) {
        const Slot& s = st.slots[i];
        if (!s.live) continue;
        out.push_back({{Handle::Kind::voice, static_cast<std::uint32_t>(i), s.generation},
                       st.sounds[static_cast<std::size_t>(s.sound)].name, s.priority, s.looped,
                       s.paused, State::seconds(s)});
    }
    return out;
}

int Engine::voice_count() const { return static_cast<int>(state_->slots.size()); }

void Engine::set_listener(std::function<void(const Event&)> listener) {
    state_->listener = std::move(listener);
}

}  // namespace brisamo::audio
