// The desktop build's command line, for development and tests only (the app itself takes no
// arguments on a phone):
//   --device WxH@DPI   emulate a phone's display (window proportions, pixels and density)
//   --real-size        with --device: a window of the phone's own W x H pixels, not 720 points
//                      high (the benchmark's phone-sized runs)
//   --whole-frames     draw every frame whole, never over the renderer's layer (a test compares
//                      the two pictures)
//   --media DIR        read the media from DIR instead of the program's own (installed_media_dir)
//   --frames N         end after N frames (exit code 0)
//   --screenshot FILE  write the last rendered frame to FILE (PNG) before ending
//   --tap X,Y@F        press at room position (X, Y) in frame F and release in frame F+1
//   --tap X,Y@F+N      the same press held for N frames: released in frame F+N
//   --gate on|off      switch the parental gate, whatever the OS kind's setting says
//   --screens FILE     append the name of every screen the app comes to show to FILE, one a line
//   --timing           print start-up and memory figures for the benchmark (see docs/sdl.md)
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sdl/view.hpp"

namespace brisamo::sdl {

struct Tap {
    double x = 0, y = 0;
    long frame = 0;
    long hold = 1;  // frames until the release
    friend bool operator==(const Tap&, const Tap&) = default;
};

struct Options {
    std::optional<DeviceSpec> device;
    std::string media_dir;  // empty: the program's own, installed_media_dir()
    long frames = 0;        // 0: run until the app ends or the window closes
    std::string screenshot;
    std::vector<Tap> taps;
    std::string screens;       // empty: none written
    std::optional<bool> gate;  // the parental gate switched; nothing: the setting decides
    bool timing = false;
    bool real_size = false;  // the window as large as the phone's display (--device)
    bool whole_frames = false;
};

// Parses "1080x2400@420". Nothing when malformed or out of range.
std::optional<DeviceSpec> parse_device(std::string_view text);

// Parses the arguments after the program name. On a fault returns nothing and sets `error` to
// one line naming the argument.
std::optional<Options> parse_options(std::span<const std::string_view> args, std::string& error);

// Where the desktop program finds its media without --media: `share/brisamo/` beside the folder
// that holds the program (`program_dir`, as SDL_GetBasePath reports it), so an installed program
// (`bin/brisamo`, `share/brisamo/`) runs wherever its prefix is. The build tree has the same
// layout, its `share/brisamo` a link to the checkout's media/ (cmake/install.cmake).
std::filesystem::path installed_media_dir(std::string_view program_dir);

}  // namespace brisamo::sdl
