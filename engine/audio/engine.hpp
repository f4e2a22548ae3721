// The audio engine: sounds (Ogg Vorbis recordings that stay on storage; the engine keeps of each
// only its length, its format and a CRC-32 per block of its file), voices (one playing or paused
// playback of a sound each, streamed from the file), start offsets, priorities, looping, and the
// mixer that renders every voice into 48 kHz stereo float. The same engine runs in both
// backends: the SDL backend calls render() from the audio device's callback, the headless
// backend once per frame on the virtual clock (pump() then render(out, 800)).
//
// Threads: every function except render() belongs to the main thread. render() may run on the
// audio device's thread at the same time, and never waits for the main thread: it takes the
// voices' lock only if it is free (try_lock), and otherwise renders silence once and counts a
// miss. The main thread holds the lock only to change a voice's state (a few stores; never an
// allocation, a string or a decoder's teardown), so a miss can only fall on the moment of a
// start, pause, resume, stop or seek. Decoding happens in pump() on the main thread, without the
// lock, straight into a ring of decoded audio per voice that render() consumes.
//
// Rules worth knowing (docs/audio.md has the rest):
//   - a voice's position is the frames the mixer has consumed for it, so it is exact to the
//     sample and never runs ahead with the decoder;
//   - positions are clamped into [0, length): a negative target goes to 0, a target at or past
//     the end goes to the last sample frame;
//   - when every voice slot is taken, a start replaces the lowest-priority voice whose priority
//     is at most its own (the oldest among equals); if there is none, it starts nothing and
//     returns a voice handle that reports not playing;
//   - pausing a voice that is already paused does nothing and is not traced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/media/storage.hpp"

namespace brisamo::audio {

// Names a sound or a voice. A voice handle carries the generation of its slot, so a handle to a
// voice that has ended acts on nothing, even after the slot is reused.
struct Handle {
    enum class Kind : std::uint8_t { none, sound, voice };
    Kind kind = Kind::none;
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(const Handle&, const Handle&) = default;
};

// One line of the engine's trace: an operation called on it, or a voice starting or ending.
struct Event {
    std::string what;    // "start", "pause", "resume", "stop", "set_position", "stop_all",
                         // "voice_start", "voice_end"
    std::string sound;   // the sound's name, empty where none
    int voice = -1;      // voice slot, -1 where none
    double value = 0;    // the operation's number (a position, a priority), 0 where none;
                         // for "voice_end" the voice's position when it ended
    std::string detail;  // "voice_end" only: "end", "stopped", "replaced" or "damaged: ..."
};

// What a live voice is doing, for tests, invariants and the simulator.
struct VoiceInfo {
    Handle handle;
    std::string sound;
    int priority = 0;
    bool looped = false;
    bool paused = false;
    double position = 0;
};

class Engine {
  public:
    static constexpr int sample_rate = 48000;
    static constexpr int channels = 2;
    static constexpr int default_voice_count = 16;
    // Decoded audio kept ready per voice: about 0.34 s at first, so the main thread may stall
    // for that long before the device runs dry. Each time a voice runs dry anyway (a busy
    // phone's core shared with other work, a screen change's decoding) pump() keeps twice as
    // much ready from then on, up to the ring's whole size, about 1.37 s.
    static constexpr int ring_start_frames = 16384;
    static constexpr int ring_frames = 65536;
    // What one pump() decodes per voice at most: after a start or a seek the ring fills over a
    // few frames, so neither costs the main thread a long decode at once. A ring that has run
    // down to less than half of this (the main thread came late) is filled up at once.
    static constexpr int pump_frames = 4096;

    explicit Engine(int voice_count = default_voice_count);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Opens a sound's bytes for one voice (a file, an asset of the phone's storage); nothing,
    // with the reason in the error, when it cannot.
    using Opener = std::function<std::unique_ptr<media::Reader>(media::ReadError&)>;

    // Loading. Each returns an empty string on success, else one line naming the file and what
    // is wrong with it. Loading reads each file once from end to end to check it.
    // media/sounds.txt: every listed file, whose stream must be as long as the list says.
    //
    // Recordings::later is for a build whose recordings arrive after start-up (the web build
    // downloads them after its first frame): every sound of the list is known at once, with
    // the length the list gives, and its file is read and checked when recording_arrived()
    // says it is in storage. Until then a voice of it starts, pauses, seeks and stops as any
    // voice does, and reports its length, but stands silent at its position; the frame loop
    // waits for it (has_recording) so that the app never sees the difference.
    enum class Recordings : std::uint8_t { now, later };
    std::string load_manifest(const std::filesystem::path& media_dir,
                              Recordings when = Recordings::now);
    // A sound streamed from what `open` opens; `origin` names it in messages.
    std::string add_sound(std::string name, Opener open, std::string_view origin);
    // A sound held in memory (recordings made by tests, benchmarks and fuzzers).
    std::string add_sound(std::string name, std::vector<unsigned char> ogg_bytes,
                          std::string_view origin);
    // Checks the recording of a sound listed with Recordings::later as loading checks one, its
    // length the list's to the sample frame (the app has been told that one).
    std::string recording_arrived(std::string_view name);
    // Whether a sound's recording is here: false for a sound still waiting for it, and for a
    // name that is no sound.
    bool has_recording(std::string_view name) const;
    // The sounds still waiting for their recordings, with the files they will be read from.
    std::vector<std::pair<std::string, std::filesystem::path>> recordings_to_come() const;

    Handle sound(std::string_view name) const;     // Kind::none when there is no such sound
    std::vector<std::string> sound_names() const;  // every sound's, in order of name
    std::string sound_name(Handle handle) const;   // of a sound, or of a live voice's sound

    // The operations; each does nothing on a handle that has nothing to act on.
    // start takes a sound handle (anything else starts nothing and returns Kind::none).
    Handle start(Handle sound, int priority, bool looped);
    Handle play_once(Handle sound);      // start at priority 10, not looped
    double length(Handle handle) const;  // of a sound, or of a live voice's sound; else 0
    bool is_paused(Handle handle) const;
    bool is_playing(Handle handle) const;
    void pause(Handle handle);   // on a sound: every voice of it
    void resume(Handle handle);  // on a sound: every voice of it
    void stop(Handle handle);
    double position(Handle handle) const;
    void set_position(Handle handle, double seconds);
    void stop_all();

    // Mixing. render() writes `frames` interleaved stereo frames; it never waits, allocates,
    // reads files or logs. pump() runs on the main thread and decodes ahead.
    void render(float* out, int frames);
    void pump();

    std::uint64_t underruns() const;
    // How many frames each voice's ring is kept filled to now (ring_start_frames, doubled after
    // each underrun up to ring_frames).
    int frames_ahead() const;
    // Keeps `frames` (within [ring_start_frames, ring_frames]) ready from now on: a device's
    // build, whose main thread shares a phone's busy cores, starts deep rather than after its
    // first gap. Main thread.
    void keep_ahead(int frames);
    // How render() and the main thread have shared the voices: the renders that found the lock
    // taken (each rendered silence) and the longest time the main thread has held it.
    struct LockStats {
        std::uint64_t render_misses = 0;
        double longest_hold_seconds = 0;
    };
    LockStats lock_stats() const;
    std::vector<VoiceInfo> voices() const;
    int voice_count() const;

    // Receives every Event on the main thread. Queries (length, is_paused, is_playing,
    // position, voices) are not traced: the player reads them every frame.
    void set_listener(std::function<void(const Event&)> listener);
    // Receives, on the main thread, one line when a sound's voice first ends because its stream
    // is damaged (naming the file and the damage); later voices of that sound end the same way
    // silently, so a looped song does not repeat it.
    void set_fault_log(std::function<void(const std::string&)> log);

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace brisamo::audio
