// The engine's state and its two sides. The main thread owns the sounds, the decoders and the
// trace, and it alone changes a voice slot's control (live, paused, looped, length, ...): it
// does so under `lock`, which render() takes with try_lock for its whole mix. What render()
// reports back (a voice's position, how much of its ring it consumed, that it ended) are
// atomics, so the main thread's queries read them without the lock. pump() decodes straight
// into the free part of a voice's ring, which render() never reads, and publishes the frames
// with one atomic add: decoding takes no lock at all.
//
// A slot's ring always holds the frames that directly follow the slot's position, in playing
// order (a looped voice's ring runs on across the wrap). A seek or a start empties the ring and
// marks the decoder for repositioning; the next pump() seeks to the voice's position then, so
// only the latest of several seeks made between two pumps is carried out, and no audio from
// before a seek can reach the mixer.
#include "engine/audio/engine.hpp"

#include "engine/audio/vorbis_stream.hpp"
#include "engine/media/sounds.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace brisamo::audio {

namespace {

constexpr double rate = Engine::sample_rate;

struct Sound {
    std::string name;
    std::string origin;  // the file's path (or the name given), for messages
    Engine::Opener open;
    StreamInfo info;          // length, size and the CRC-32 of every block, from loading
    double start_offset = 0;  // seconds, already clamped into [0, length)
    bool damage_logged = false;
    // Recordings::later: the file to come, and whether it has (until then `info` holds only the
    // length the list gives).
    std::filesystem::path file;
    bool arrived = true;
};

// Why render() ended a voice; none while it plays.
enum class Ending : std::uint8_t { none, end, damaged };

// One voice slot.
struct Slot {
    // The voice's control: written by the main thread only, and only under State::lock, which
    // render() holds while it reads them; the main thread itself reads them without the lock.
    std::uint32_t generation = 0;  // bumped by every start in the slot; 0 never names a voice
    bool live = false;             // the voice exists, playing or paused (unless it `ended`)
    bool paused = false;
    bool looped = false;
    int priority = 0;
    int sound = -1;
    std::uint64_t order = 0;  // start order, to pick the oldest among equals
    std::int64_t length = 0;  // frames
    double exact = -1;        // the last set_position's target, until the mixer moves on

    // The ring of decoded audio: frames [head, head + fill) follow `position`. `fill` also
    // carries `last`, set by the same atomic add that publishes a voice's last frames, so that
    // render() sees the end together with the frames that lead up to it.
    static constexpr int last = 1 << 30;
    float* ring = nullptr;             // ring_frames stereo frames, part of the engine's one block
    int head = 0;                      // render() moves it on; a start or a seek resets it
    int tail = 0;                      // main thread only: where pump() writes next
    std::atomic<int> fill{0};          // pump() adds (and sets `last`), render() takes
    std::atomic<bool> damaged{false};  // why the last frames are the last; set before `last`

    // What render() reports; a start or a seek resets them under the lock.
    std::atomic<std::int64_t> position{0};  // frames consumed by the mixer
    std::atomic<bool> moved{false};         // frames consumed since the last start or seek
    std::atomic<Ending> ended{Ending::none};
};

// One voice's decoder, main thread only.
struct Decoder {
    std::unique_ptr<media::Reader> file;
    VorbisReader reader;
    std::uint32_t generation = 0;
    bool reposition = false;  // a start or a seek since the last pump
    std::int64_t frame = 0;   // the next frame the reader will produce
    std::string damage;

    void close() {
        reader.close();
        file.reset();
    }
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

using Clock = std::chrono::steady_clock;

}  // namespace

struct Engine::State {
    explicit State(int voice_count)
        : count(voice_count),
          slots(new Slot[static_cast<std::size_t>(voice_count)]),
          decoders(new Decoder[static_cast<std::size_t>(voice_count)]),
          rings(new float[static_cast<std::size_t>(voice_count) * 2 * ring_frames]) {
        // Every ring is made here, once: a start never allocates, least of all under the lock.
        for (int i = 0; i < count; ++i)
            slots[i].ring = rings.get() + std::size_t{2} * ring_frames * i;
        ending.reserve(static_cast<std::size_t>(count));
    }

    // Main thread only.
    std::deque<Sound> sounds;  // a deque keeps each sound in place as sounds are added
    std::map<std::string, int, std::less<>> by_name;
    std::function<void(const Event&)> listener;
    std::function<void(const std::string&)> fault_log;
    std::vector<Event> events;
    std::uint64_t starts = 0;
    Clock::duration longest_hold{};

    // Voices that the main thread ended under the lock, reported once it is released.
    struct Ended {
        int slot;
        int sound;
        double position;
        Ending why;
        const char* detail;  // "stopped", "replaced"; from `why` when null
    };
    std::vector<Ended> ending;

    // Shared with render().
    mutable std::mutex lock;
    const int count;
    std::unique_ptr<Slot[]> slots;
    std::atomic<std::uint64_t> underruns{0};
    // Main thread only: how far ahead pump() fills, and the underruns it has reacted to.
    int ahead = ring_start_frames;
    std::uint64_t underruns_seen = 0;
    std::atomic<std::uint64_t> render_misses{0};

    std::unique_ptr<Decoder[]> decoders;  // main thread only, one per slot
    std::unique_ptr<float[]> rings;

    // The main thread's hold of `lock`, timed for lock_stats().
    class Hold {
      public:
        explicit Hold(State& st) : st_(st), guard_(st.lock), begin_(Clock::now()) {}
        ~Hold() { st_.longest_hold = std::max(st_.longest_hold, Clock::now() - begin_); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        State& st_;
        std::lock_guard<std::mutex> guard_;
        Clock::time_point begin_;
    };

    Slot& slot(int i) { return slots[static_cast<std::size_t>(i)]; }
    const Slot& slot(int i) const { return slots[static_cast<std::size_t>(i)]; }

    bool valid_sound(Handle h) const {
        return h.kind == Handle::Kind::sound && h.index < sounds.size();
    }

    // A voice exists in the slot: started, and neither stopped nor ended by render().
    bool active(const Slot& s) const {
        return s.live && s.ended.load(std::memory_order_acquire) == Ending::none;
    }

    // The slot a voice handle names, or -1.
    int live_slot(Handle h) const {
        if (h.kind != Handle::Kind::voice || h.index >= static_cast<std::uint32_t>(count))
            return -1;
        const Slot& s = slot(static_cast<int>(h.index));
        return active(s) && s.generation == h.generation && h.generation != 0
                   ? static_cast<int>(h.index)
                   : -1;
    }

    // Calls `act(slot)` for every slot a handle acts on: the voice, or every voice of the sound;
    // stops early where `act` returns true, and says whether it did. Walks the pool in place,
    // since the player asks every frame.
    template <class Act>
    bool any_target(Handle h, Act act) const {
        if (int i = live_slot(h); i >= 0 && act(i)) return true;
        if (valid_sound(h))
            for (int i = 0; i < count; ++i)
                if (active(slot(i)) && slot(i).sound == static_cast<int>(h.index) && act(i))
                    return true;
        return false;
    }

    // A voice's position. A voice that render() ends may stand at its length: read the
    // position first, then whether the voice still exists (live_seconds).
    static double seconds(const Slot& s) {
        return s.exact >= 0 && !s.moved.load(std::memory_order_acquire)
                   ? s.exact
                   : static_cast<double>(s.position.load(std::memory_order_acquire)) / rate;
    }

    // The position of the voice in slot `i`, if it still exists after the position was read.
    std::optional<double> live_seconds(int i) const {
        const double t = seconds(slot(i));
        return active(slot(i)) ? std::optional<double>(t) : std::nullopt;
    }

    std::string name_of(Handle h) const {
        if (valid_sound(h)) return sounds[h.index].name;
        int i = live_slot(h);
        return i >= 0 ? sounds[static_cast<std::size_t>(slot(i).sound)].name : std::string();
    }

    void trace(std::string what, std::string sound, int voice, double value) {
        events.push_back({std::move(what), std::move(sound), voice, value, {}});
    }

    // Traces an operation on a handle, naming the sound and the voice it acts on (if any).
    void trace_op(const char* what, Handle h, double value) {
        trace(what, name_of(h), live_slot(h), value);
    }

    // Ends a voice from the main thread: noted, and reported by report_ended(). Call with
    // `lock` held (a Hold).
    void end_voice(int i, const char* detail) {
        Slot& s = slot(i);
        s.live = false;
        ending.push_back({i, s.sound, seconds(s), Ending::end, detail});  // reserved: no allocation
    }

    // Reports the voices ended since the last call, now that the lock is free: their events,
    // the fault line of a damaged stream, and their decoders closed.
    void report_ended() {
        for (const Ended& e : ending) {
            Sound& snd = sounds[static_cast<std::size_t>(e.sound)];
            Decoder& d = decoders[e.slot];
            std::string detail = e.detail               ? e.detail
                                 : e.why == Ending::end ? "end"
                                                        : "damaged: " + d.damage;
            if (!e.detail && e.why == Ending::damaged && !snd.damage_logged) {
                snd.damage_logged = true;
                if (fault_log)
                    fault_log(snd.origin + ": damaged: " + d.damage + "; its voice ended at " +
                              std::to_string(e.position) + " s");
            }
            events.push_back({"voice_end", snd.name, e.slot, e.position, std::move(detail)});
            d.close();
        }
        ending.clear();
    }

    // Takes in the voices that render() has ended since the last call.
    void collect_ended() {
        bool any = false;
        for (int i = 0; i < count && !any; ++i)
            any = slot(i).live && slot(i).ended.load(std::memory_order_acquire) != Ending::none;
        if (!any) return;
        {
            Hold hold(*this);
            for (int i = 0; i < count; ++i) {
                Slot& s = slot(i);
                const Ending why = s.ended.load(std::memory_order_acquire);
                if (!s.live || why == Ending::none) continue;
                s.live = false;
                ending.push_back({i, s.sound, seconds(s), why, nullptr});
            }
        }
        report_ended();
    }

    // Hands the queued events to the listener. A listener may call back into the engine; its
    // events are queued behind these.
    void flush() {
        while (!events.empty()) {
            std::vector<Event> batch;
            batch.swap(events);
            if (listener)
                for (const Event& e : batch) listener(e);
        }
    }

    // Empties a slot's ring and marks its decoder for repositioning: a start or a seek. Call
    // with `lock` held.
    void restart_ring(int i, std::int64_t position, double exact) {
        Slot& s = slot(i);
        s.head = s.tail = 0;
        s.fill.store(0, std::memory_order_relaxed);
        s.damaged.store(false, std::memory_order_relaxed);
        s.position.store(position, std::memory_order_relaxed);
        s.moved.store(false, std::memory_order_relaxed);
        s.exact = exact;
        decoders[i].reposition = true;
    }

    // Tops up one slot's ring: opens or repositions the decoder after a start or seek, then
    // decodes into the ring's free part until the ring is full, the sound has ended (unless
    // looped) or the stream is damaged. No lock: render() reads only the filled part.
    void fill_slot(int i) {
        Slot& s = slot(i);
        const int fill = s.fill.load(std::memory_order_acquire);
        if (!active(s) || (fill & Slot::last)) return;
        const Sound& snd = sounds[static_cast<std::size_t>(s.sound)];
        if (!snd.arrived) return;  // a recording on its way: the voice stands still, silent
        Decoder& d = decoders[i];
        const bool playing_on = d.generation == s.generation && d.reader.is_open() && !d.reposition;
        const int free = std::max(ahead - fill, 0);
        const int room = playing_on && fill < pump_frames / 2 ? free : std::min(free, pump_frames);
        bool done = false;
        bool damaged = false;
        auto fail = [&](std::string why) {
            d.damage = d.reader.fault().empty() ? std::move(why) : d.reader.fault();
            done = damaged = true;
        };
        if (d.generation != s.generation || !d.reader.is_open()) {
            d.close();
            d.generation = s.generation;
            d.frame = 0;
            d.damage.clear();
            media::ReadError why;
            d.file = snd.open(why);
            if (!d.file)
                fail("cannot be opened (" + why.reason + ")");
            else if (d.file->size() != snd.info.size)
                fail("changed on storage since loading (" + std::to_string(d.file->size()) +
                     " bytes, not " + std::to_string(snd.info.size) + ")");
            else if (!d.reader.open(*d.file, snd.info.blocks))
                fail("the stream does not open");
        }
        if (!done && d.reposition) {
            d.reposition = false;
            const std::int64_t position = s.position.load(std::memory_order_relaxed);
            if (d.frame != position && !d.reader.seek(position))
                fail("cannot seek to " + std::to_string(static_cast<double>(position) / rate) +
                     " s");
            d.frame = position;
        }
        int n = 0;
        while (!done && n < room) {
            if (d.frame >= s.length) {
                if (!s.looped) {
                    done = true;
                    break;
                }
                if (!d.reader.seek(0)) {
                    fail("cannot seek back to the beginning");
                    break;
                }
                d.frame = 0;
            }
            const int at = (s.tail + n) % ring_frames;
            const long want = static_cast<long>(
                std::min<std::int64_t>({room - n, s.length - d.frame, ring_frames - at}));
            const long got = d.reader.read_stereo(s.ring + 2 * at, want);
            const double when = static_cast<double>(d.frame) / rate;
            if (got < 0)
                fail("bad data at " + std::to_string(when) + " s");
            else if (got == 0)
                fail("the stream stops at " + std::to_string(when) + " s, before its end");
            else {
                n += static_cast<int>(got);
                d.frame += got;
            }
        }
        if (!done && !s.looped && d.frame >= s.length) done = true;
        s.tail = (s.tail + n) % ring_frames;
        if (damaged) s.damaged.store(true, std::memory_order_relaxed);
        s.fill.fetch_add(n + (done ? Slot::last : 0), std::memory_order_release);
    }

    // Checks a recording and adds it as a sound; `listed_seconds` >= 0 is the length the sound
    // list gives, which the stream must agree with within one frame.
    std::string add(std::string name, Opener open, std::string_view origin, double listed_seconds) {
        const std::string who(origin);
        if (name.empty()) return who + ": the sound has no name";
        if (by_name.contains(name)) return who + ": a sound named " + name + " exists already";
        media::ReadError why;
        std::unique_ptr<media::Reader> file = open(why);
        if (!file) return who + ": " + why.reason;
        StreamInfo info;
        if (std::string error = inspect_vorbis(*file, info); !error.empty())
            return who + ": " + error;
        if (listed_seconds >= 0 &&
            !(std::abs(listed_seconds * rate - static_cast<double>(info.frames)) <= 1))
            return who + ": its stream is " +
                   std::to_string(static_cast<double>(info.frames) / rate) +
                   " s long, but the sound list gives " + std::to_string(listed_seconds) + " s";
        by_name.emplace(name, static_cast<int>(sounds.size()));
        sounds.push_back(
            {std::move(name), who, std::move(open), std::move(info), 0, false, {}, true});
        return "";
    }

    // Lists a sound whose recording `file` comes later, with the length the list gives.
    std::string add_later(std::string name, std::filesystem::path file, double listed_seconds) {
        const std::string who = file.string();
        if (by_name.contains(name)) return who + ": a sound named " + name + " exists already";
        StreamInfo info;
        info.frames = std::llround(listed_seconds * rate);
        Engine::Opener open = [file](media::ReadError& e) { return media::open_file(file, e); };
        by_name.emplace(name, static_cast<int>(sounds.size()));
        sounds.push_back(
            {std::move(name), who, std::move(open), info, 0, false, std::move(file), false});
        return "";
    }
};

Engine::Engine(int voice_count) : state_(std::make_unique<State>(std::max(1, voice_count))) {}

Engine::~Engine() = default;

std::string Engine::load_manifest(const std::filesystem::path& media_dir, Recordings when) {
    const std::filesystem::path manifest = media_dir / "sounds.txt";
    media::ReadError why;
    auto bytes = media::read_file(manifest, media::text_file_limit, why);
    if (!bytes)
        return manifest.string() + ": cannot open the sound list" +
               (why.kind == media::ReadError::Kind::missing ? "" : " (" + why.reason + ")");
    std::string error;
    auto list = media::parse_sound_list(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
        manifest.string(), error);
    if (!list) return error;
    for (media::SoundEntry& entry : *list) {
        const std::filesystem::path file = media_dir / entry.file;
        if (when == Recordings::later) {
            if (error = state_->add_later(std::move(entry.name), file, entry.seconds);
                !error.empty())
                return error;
            continue;
        }
        Opener open = [file](media::ReadError& e) { return media::open_file(file, e); };
        // Opened here first only to say why, in the list's words, when it cannot be.
        if (!open(why))
            return file.string() + ": " +
                   (why.kind == media::ReadError::Kind::missing ? "cannot open" : why.reason) +
                   " (listed for " + entry.name + ")";
        error = state_->add(std::move(entry.name), std::move(open), file.string(), entry.seconds);
        if (!error.empty()) return error;
    }
    return "";
}

std::string Engine::add_sound(std::string name, Opener open, std::string_view origin) {
    return state_->add(std::move(name), std::move(open), origin, -1);
}

std::string Engine::add_sound(std::string name, std::vector<unsigned char> ogg_bytes,
                              std::string_view origin) {
    auto bytes = std::make_shared<const std::vector<unsigned char>>(std::move(ogg_bytes));
    return add_sound(
        std::move(name), [bytes](media::ReadError&) { return media::memory_reader(bytes); },
        origin);
}

std::string Engine::recording_arrived(std::string_view name) {
    State& st = *state_;
    auto it = st.by_name.find(name);
    if (it == st.by_name.end()) return std::string(name) + ": no such sound";
    Sound& snd = st.sounds[static_cast<std::size_t>(it->second)];
    if (snd.arrived) return snd.name + ": its recording is here already";
    media::ReadError why;
    std::unique_ptr<media::Reader> file = snd.open(why);
    if (!file)
        return snd.origin + ": " +
               (why.kind == media::ReadError::Kind::missing ? "cannot open" : why.reason) +
               " (listed for " + snd.name + ")";
    StreamInfo info;
    if (std::string error = inspect_vorbis(*file, info); !error.empty())
        return snd.origin + ": " + error;
    if (info.frames != snd.info.frames)
        return snd.origin + ": its stream is " + std::to_string(info.frames) +
               " sample frames long, but the sound list gives " + std::to_string(snd.info.frames);
    snd.info = std::move(info);
    snd.arrived = true;
    return "";
}

bool Engine::has_recording(std::string_view name) const {
    auto it = state_->by_name.find(name);
    return it != state_->by_name.end() &&
           state_->sounds[static_cast<std::size_t>(it->second)].arrived;
}

std::vector<std::pair<std::string, std::filesystem::path>> Engine::recordings_to_come() const {
    std::vector<std::pair<std::string, std::filesystem::path>> out;
    for (const Sound& snd : state_->sounds)
        if (!snd.arrived) out.emplace_back(snd.name, snd.file);
    return out;
}

Handle Engine::sound(std::string_view name) const {
    auto it = state_->by_name.find(name);
    if (it == state_->by_name.end()) return {};
    return {Handle::Kind::sound, static_cast<std::uint32_t>(it->second), 0};
}

std::vector<std::string> Engine::sound_names() const {
    std::vector<std::string> names;
    for (const auto& entry : state_->by_name) names.push_back(entry.first);
    return names;
}

std::string Engine::sound_name(Handle handle) const {
    return state_->name_of(handle);
}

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
        State::Hold hold(st);
        int pick = -1;
        for (int i = 0; i < st.count && pick < 0; ++i)
            if (!st.active(st.slot(i))) pick = i;
        if (pick < 0) {
            // Full: the lowest priority not above ours, the oldest among equals.
            for (int i = 0; i < st.count; ++i) {
                const Slot& s = st.slot(i);
                if (s.priority > priority) continue;
                if (pick < 0) {
                    pick = i;
                    continue;
                }
                const Slot& best = st.slot(pick);
                if (s.priority < best.priority ||
                    (s.priority == best.priority && s.order < best.order))
                    pick = i;
            }
            if (pick >= 0) st.end_voice(pick, "replaced");
        }
        if (pick >= 0) {
            Slot& s = st.slot(pick);
            if (s.live) {
                // render() ended it, and nobody has reported that yet.
                st.ending.push_back({pick, s.sound, State::seconds(s), s.ended.load(), nullptr});
            }
            s.generation = s.generation == UINT32_MAX ? 1 : s.generation + 1;
            s.live = true;
            s.paused = false;
            s.looped = looped;
            s.priority = priority;
            s.sound = static_cast<int>(sound.index);
            s.order = ++st.starts;
            s.length = snd.info.frames;
            s.ended.store(Ending::none, std::memory_order_relaxed);
            st.restart_ring(pick, to_frames(snd.start_offset, snd.info.frames), snd.start_offset);
            result = {Handle::Kind::voice, static_cast<std::uint32_t>(pick), s.generation};
        }
    }
    st.report_ended();
    const int voice = result.generation != 0 ? static_cast<int>(result.index) : -1;
    st.trace("start", snd.name, voice, priority);
    if (voice >= 0) st.trace("voice_start", snd.name, voice, snd.start_offset);
    st.flush();
    return result;
}

Handle Engine::play_once(Handle sound) {
    return start(sound, 10, false);
}

double Engine::length(Handle handle) const {
    const State& st = *state_;
    if (st.valid_sound(handle))
        return static_cast<double>(st.sounds[handle.index].info.frames) / rate;
    int i = st.live_slot(handle);
    return i >= 0 ? static_cast<double>(st.slot(i).length) / rate : 0;
}

bool Engine::is_paused(Handle handle) const {
    const State& st = *state_;
    return st.any_target(handle, [&](int i) { return st.slot(i).paused; });
}

bool Engine::is_playing(Handle handle) const {
    return state_->any_target(handle, [](int) { return true; });
}

void Engine::pause(Handle handle) {
    State& st = *state_;
    st.collect_ended();
    // A voice that is paused already stays as it is, untraced: the song player asks for a pause
    // every frame while it is paused.
    bool targets = false, playing = false;
    st.any_target(handle, [&](int i) {
        targets = true;
        playing = playing || !st.slot(i).paused;
        return false;
    });
    if (targets && !playing) {
        st.flush();
        return;
    }
    st.trace_op("pause", handle, 0);
    if (playing) {
        State::Hold hold(st);
        st.any_target(handle, [&](int i) {
            st.slot(i).paused = true;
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
        State::Hold hold(st);
        st.any_target(handle, [&](int i) {
            st.slot(i).paused = false;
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
        State::Hold hold(st);
        st.any_target(handle, [&](int i) {
            st.end_voice(i, "stopped");
            return false;
        });
    }
    st.report_ended();
    st.flush();
}

double Engine::position(Handle handle) const {
    const State& st = *state_;
    if (st.valid_sound(handle)) return st.sounds[handle.index].start_offset;
    int i = st.live_slot(handle);
    return i >= 0 ? st.live_seconds(i).value_or(0) : 0;
}

void Engine::set_position(Handle handle, double seconds) {
    State& st = *state_;
    st.collect_ended();
    st.trace_op("set_position", handle, seconds);
    if (st.valid_sound(handle)) {
        Sound& snd = st.sounds[handle.index];
        snd.start_offset = clamp_seconds(seconds, snd.info.frames);
    } else if (int i = st.live_slot(handle); i >= 0) {
        const std::int64_t length = st.slot(i).length;
        State::Hold hold(st);
        // Nothing decoded before the seek may be heard.
        st.restart_ring(i, to_frames(seconds, length), clamp_seconds(seconds, length));
    }
    st.flush();
}

void Engine::stop_all() {
    State& st = *state_;
    st.collect_ended();
    st.trace("stop_all", "", -1, 0);
    {
        State::Hold hold(st);
        for (int i = 0; i < st.count; ++i)
            if (st.active(st.slot(i))) st.end_voice(i, "stopped");
    }
    st.report_ended();
    st.flush();
}

void Engine::render(float* out, int frames) {
    State& st = *state_;
    std::fill_n(out, 2 * std::max(frames, 0), 0.0f);
    // Never wait for the main thread: if it is changing a voice right now, this buffer stays
    // silent and the miss is counted.
    std::unique_lock guard(st.lock, std::try_to_lock);
    if (!guard.owns_lock()) {
        st.render_misses.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    for (int i = 0; i < st.count; ++i) {
        Slot& s = st.slot(i);
        if (!s.live || s.paused || s.ended.load(std::memory_order_relaxed) != Ending::none)
            continue;
        const int fill = s.fill.load(std::memory_order_acquire);
        const bool last = (fill & Slot::last) != 0;  // `available` is all there will be
        int available = fill & ~Slot::last;
        std::int64_t position = s.position.load(std::memory_order_relaxed);
        int done = 0;
        while (done < frames && available > 0) {
            int run = std::min({frames - done, available, ring_frames - s.head});
            if (s.looped) run = static_cast<int>(std::min<std::int64_t>(run, s.length - position));
            const float* src = s.ring + 2 * s.head;
            float* dst = out + 2 * done;
            for (int k = 0; k < 2 * run; ++k) dst[k] += src[k];
            s.head = (s.head + run) % ring_frames;
            available -= run;
            position += run;
            if (s.looped && position >= s.length) position = 0;  // wrap in frame space
            done += run;
        }
        // An ending is published before the position it ends at, which may be the length
        // itself: whoever sees that position also sees that the voice has ended.
        if (last && available == 0)
            s.ended.store(s.damaged.load(std::memory_order_relaxed) ? Ending::damaged : Ending::end,
                          std::memory_order_release);
        else if (done < frames)
            st.underruns.fetch_add(1, std::memory_order_relaxed);
        if (done > 0) {
            s.position.store(position, std::memory_order_release);
            s.moved.store(true, std::memory_order_release);
            s.fill.fetch_sub(done, std::memory_order_release);
        }
    }
    // Several loud voices can sum past full scale: clamp rather than let the device wrap.
    for (int k = 0; k < 2 * frames; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

void Engine::pump() {
    State& st = *state_;
    if (const std::uint64_t now = st.underruns.load(std::memory_order_relaxed);
        now > st.underruns_seen) {
        st.underruns_seen = now;
        st.ahead = std::min(st.ahead * 2, ring_frames);
    }
    st.collect_ended();
    for (int i = 0; i < st.count; ++i) st.fill_slot(i);
    st.flush();
}

std::uint64_t Engine::underruns() const {
    return state_->underruns.load();
}

int Engine::frames_ahead() const {
    return state_->ahead;
}

void Engine::keep_ahead(int frames) {
    state_->ahead = std::clamp(frames, ring_start_frames, ring_frames);
}

Engine::LockStats Engine::lock_stats() const {
    return {state_->render_misses.load(),
            std::chrono::duration<double>(state_->longest_hold).count()};
}

std::vector<VoiceInfo> Engine::voices() const {
    const State& st = *state_;
    std::vector<VoiceInfo> out;
    for (int i = 0; i < st.count; ++i) {
        const Slot& s = st.slot(i);
        const std::optional<double> at = st.active(s) ? st.live_seconds(i) : std::nullopt;
        if (!at) continue;
        out.push_back({{Handle::Kind::voice, static_cast<std::uint32_t>(i), s.generation},
                       st.sounds[static_cast<std::size_t>(s.sound)].name,
                       s.priority,
                       s.looped,
                       s.paused,
                       *at});
    }
    return out;
}

int Engine::voice_count() const {
    return state_->count;
}

void Engine::set_listener(std::function<void(const Event&)> listener) {
    state_->listener = std::move(listener);
}

void Engine::set_fault_log(std::function<void(const std::string&)> log) {
    state_->fault_log = std::move(log);
}

}  // namespace brisamo::audio
