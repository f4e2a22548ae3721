// What a backend needs to know of an app to run it: its element kinds, its rooms, the room it
// starts in, the check of the media it needs beyond its kinds' images, the web addresses it
// may open on each OS kind, and the names of its screens for reports. The app assembles one and
// hands it to a backend's entry point, so no backend depends on the app's subsystems.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/images.hpp"
#include "engine/scene/scene.hpp"

namespace brisamo {

namespace audio {
class Engine;
}

struct AppDefinition {
    std::vector<Kind> kinds;
    std::vector<Room> rooms;
    std::string first_room;
    // Whether the loaded media hold everything the app plays and draws beyond its kinds' own
    // images (which Scene::validate checks): one line naming what is missing, or an empty
    // string. A backend refuses to start on a non-empty answer.
    std::string (*check_media)(const media::ImageSet& images, const audio::Engine& audio) = nullptr;
    // The only addresses open_url may open on each OS kind, compared whole; they live as long
    // as the program.
    PerOs<std::span<const std::string_view>> openable_urls;
    // What the app shows, in words ("home screen", "song page 3"), for reports such as the
    // desktop program's --screens; nullptr where the app names none.
    std::string (*screen_name)(const Scene& scene) = nullptr;
};

}  // namespace brisamo
