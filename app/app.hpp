// The app as one whole: every element kind of every subsystem and the three rooms, and the room
// it starts in; definition() hands all of it to a backend. Every backend and the simulator run
// exactly this.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/app_definition.hpp"
#include "engine/media/images.hpp"
#include "engine/scene/scene.hpp"

namespace brisamo::audio {
class Engine;
}

namespace brisamo::app {

std::vector<Kind> kinds();
std::vector<Room> rooms();
inline constexpr std::string_view first_room = "rm_awal";

// Checks that the loaded media hold everything the app plays and draws beyond its kinds' own
// images (which Scene::validate checks): the twelve narrations, the nineteen songs, the
// player's images, the parental gate's and the prayer pages' read-along words. Returns one
// line naming what is missing, or an empty string. A backend refuses to start the app on a
// non-empty answer rather than run with a silent hole.
std::string check_media(const media::ImageSet& images, const audio::Engine& audio);

// What the app shows, in words, for the monkey's and the desktop program's reports: "home
// screen", "prayer list", "prayer page N", "song list", "song page N", "exit room", "parental
// gate" while the gate shows, or "interstitial" while an ad covers the app.
std::string screen_name(const Scene& scene);

// The kinds, rooms, first room and media check above, and the store addresses of the app's
// settings for each OS kind as the only addresses it may open there, and screen_name.
AppDefinition definition();

}  // namespace brisamo::app
