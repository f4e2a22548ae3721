// The SDL front end: everything between SDL and the app that the desktop and the web build
// share. It turns SDL's events into the next frame's input (touch and mouse through the
// primary-pointer filter into room units, the back key, the focus lost), keeps the view (the
// output, the display the app is told and the fits) current, runs a frame through the engine's
// front end (engine/front_end) with the audio clock when no audio output is open, and shows a
// frame: the room's background, the app's commands, the ads facility's layer and the sharing
// notice, rendered and presented only when its pixels differ from those on screen.
//
// The entry points around it (desktop.cpp, web/web_app.cpp) keep only what their platform
// alone has: the desktop's blocking loop, its scripted taps and audio device changes; the
// page's animation frames, start screen and back gesture.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

#include "backends/sdl/input.hpp"
#include "backends/sdl/present.hpp"
#include "backends/sdl/sdl_services.hpp"
#include "backends/sdl/start.hpp"
#include "backends/sdl/view.hpp"
#include "engine/frame_loop.hpp"
#include "engine/front_end/front_end.hpp"
#include "engine/scene/scene.hpp"

namespace brisamo::sdl {

// The vertical density of the output, 0 where none is known (then 160): the desktop asks SDL
// for the display's, the web build derives it from the page's devicePixelRatio.
using DensityOf = double (*)(SDL_Window* window);
// The safe-area insets of an output of `output_w` x `output_h` pixels, in those pixels: the web
// build reads the page's; the desktop has none (no function).
using InsetsOf = Insets (*)(SDL_Window* window, int output_w, int output_h);

class SdlFrontEnd {
  public:
    SdlFrontEnd(Started& started, Scene& scene, ClipboardShare& share, View& view,
                DensityOf density, std::optional<DeviceSpec> device, InsetsOf insets = nullptr);

    // Takes one SDL event; what only one platform reacts to (quitting, audio devices, the
    // phone's background) its entry point handles beside this.
    void handle(const SDL_Event& event);
    InputQueue& input() { return input_; }

    // Runs one frame with the input gathered since the last, a frame's share of it at a time
    // (engine/frame_loop.hpp: a press and its release never in one frame); `audio_open`: a
    // device plays the engine (else the front end runs the audio clock itself).
    void frame(bool audio_open);
    // Moves the audio on by `frames` frames unheard, as frame() does while no device is open:
    // for a device that is open but does not play (audio_device.hpp, DeviceWatch).
    void mix_silently(int frames);
    long frames() const { return frames_; }

    // Shows the current frame unless it would change no pixel. Returns one line when an image
    // or the font could not be loaded (the app then ends with it).
    std::string show();
    long shown_count() const { return shown_count_; }
    // Renders the last frame shown once more, without presenting it (for a screenshot).
    std::string render_again();

    const View& view() const { return view_; }
    const FrontEnd& core() const { return core_; }

  private:
    void refresh_view();
    RawPointer mouse(PointerEvent::Type type, int x, int y, Uint32 which) const;
    RawPointer finger(PointerEvent::Type type, const SDL_TouchFingerEvent& f) const;
    Rgb background() const;

    Started& started_;
    Scene& scene_;
    ClipboardShare& share_;
    View& view_;
    DensityOf density_;
    std::optional<DeviceSpec> device_;
    InsetsOf insets_;
    FrontEnd core_;
    InputQueue input_;
    InputDelivery delivery_;
    FrameSkip skip_;
    DrawList shown_;
    long frames_ = 0, shown_count_ = 0;
    bool textures_lost_ = false;
};

}  // namespace brisamo::sdl
