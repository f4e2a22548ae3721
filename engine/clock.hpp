// The app's frame rate, and the fixed clock that real-time backends run the frames on.
//
// Every frame of the app stands for the same slice of time, `frame_seconds`: the scene's logic,
// the ads facility's timers and the audio clock of a backend without an audio device all move
// on by that much per frame, whatever the display does. The headless backend runs frames back
// to back on this virtual time; the desktop and the web build run them on a FrameClock.
#pragma once

namespace brisamo {

inline constexpr int frames_per_second = 60;
inline constexpr double frame_seconds = 1.0 / frames_per_second;

// When the next frame is due on a wall clock (seconds, any origin). A caller asks due(now),
// runs a frame and calls ran() for as long as frames are due, so a slow turn runs the frames
// it missed; after a stall of more than `stall_frames` (a dragged window, a hidden page) the
// clock starts afresh at `now` instead of running a burst of frames to catch up.
class FrameClock {
  public:
    static constexpr int stall_frames = 6;

    // `early`: how much before its time a frame still counts as due. A browser's animation
    // frames jitter around 1/60 s, and with no tolerance a display of exactly 60 Hz would
    // alternate between zero and two frames a turn.
    explicit FrameClock(double early = 0) : early_(early) {}

    // The first frame is due at `first`.
    void start(double first) { next_ = first; }
    bool due(double now) const { return now + early_ >= next_; }
    void ran() { next_ += frame_seconds; }
    // Seconds until the next frame is due (negative when it is late).
    double until_due(double now) const { return next_ - now; }
    void skip_stall(double now) {
        if (now - next_ > frame_seconds * stall_frames) next_ = now;
    }

  private:
    double early_ = 0;
    double next_ = 0;
};

}  // namespace brisamo
