// What every backend does around the scene's frame, once, so that the headless backend, the
// desktop and the web build run the app alike:
//
//   - the ads facility's side of a frame: while its interstitial covers the app, the pointer
//     and the back key are the overlay's (a press goes to the overlay in display pixels, the
//     app sees neither presses, releases nor movement); the facility's replies are handed to
//     the scene, which delivers them at the start of the frame; the facility's banner is
//     hidden while a modal dialog of the app shows (the parental gate) and shown again after;
//     the banner and overlay are drawn above the app (over_app()); its time moves on by one
//     frame;
//   - the audio clock where no device plays the engine: mix() consumes one frame of audio, so
//     voices move on and end as if they were heard. The headless backend mixes every frame
//     (and keeps the samples); the SDL backend mixes only while no audio output is open.
#pragma once

#include <vector>

#include "engine/audio/engine.hpp"
#include "engine/clock.hpp"
#include "engine/draw.hpp"
#include "engine/scene/scene.hpp"

namespace brisamo {

class FrontEnd {
  public:
    static constexpr int samples_per_frame = audio::Engine::sample_rate / frames_per_second;

    // The scene's services give the ads facility and the display, asked anew every frame.
    explicit FrontEnd(Scene& scene);

    // Runs one frame of `frame_seconds` with what happened since the previous one.
    void frame(const FrameInput& input);
    // The engine's audio for one frame: pumped, then mixed; the samples are interleaved stereo.
    const std::vector<float>& mix();
    // The last frame's samples from mix(); silence before the first.
    const std::vector<float>& mixed() const { return audio_; }

    // What the ads facility drew over the app in the last frame (display pixels).
    const DrawList& over_app() const { return over_app_; }
    // The last frame's whole picture in drawing order: the app's commands, then over_app().
    DrawList draw_list() const;

  private:
    Scene& scene_;
    DrawList over_app_;
    bool banner_hidden_ = false;  // hidden for a modal dialog of the app
    std::vector<float> audio_;
};

}  // namespace brisamo
