// What the screen shows for one frame, as one list of draw commands: the room's background, the
// app's own commands, the ads facility's banner and overlay over them, and the sharing notice
// over everything. The desktop and the web build show the same.
#pragma once

#include "backends/sdl/sdl_services.hpp"
#include "backends/sdl/text.hpp"
#include "engine/draw.hpp"
#include "engine/scene/scene.hpp"

namespace brisamo::sdl {

DrawList compose(const Scene& scene, const DrawList& over_app, const ClipboardShare& share,
                 const TextPainter& text);

}  // namespace brisamo::sdl
