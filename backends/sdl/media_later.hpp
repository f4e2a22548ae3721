// The art and recordings that arrive after start-up, where a build downloads them (the web
// build: the code, the font and the home screen's art first, everything else in the background,
// docs/web.md), or that start-up leaves unchecked so as to show its first frame sooner (the
// desktop: its install is whole from the start). Start-up then reads only the manifests and the
// font and lists every recording without its file (audio::Engine::Recordings::later); this
// keeps the rest: each file of the media set is checked as start-up would check it when it
// arrives (against the install's checksums, a PNG's chunks and size, a recording by the
// engine), and a frame that draws art or plays a recording not here yet waits for it, so the
// app's logic never runs past what the user can see and hear. The desktop checks what its
// first frame draws before that frame, and everything else right after it, before the second.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/engine.hpp"
#include "engine/draw.hpp"
#include "engine/media/images.hpp"
#include "engine/media/integrity.hpp"
#include "engine/media/margins.hpp"

namespace brisamo::sdl {

class MediaLater {
  public:
    // Every art file of `images` and `margins` at both scales and every recording the engine
    // waits for are to come; `sums` are the install's checksums (media/checksums.txt). The
    // references must outlive this.
    MediaLater(const media::ImageSet& images, const media::Margins& margins,
               std::filesystem::path media_dir, const audio::Engine& engine,
               const std::vector<media::FileSum>& sums);

    // A file of the media set is in storage now: `file` relative to the media folder
    // ("img/2x/od3.png", "img/3x/margin/obdoa-below.png", "snd/soundd3.ogg"). Checks it; a
    // recording goes to `engine`. Returns one line on a fault. Any other file (the manifests
    // and the font, read at start-up) is checked against the checksums only; a file that came
    // before is not checked again.
    std::string arrived(std::string_view file, audio::Engine& engine);
    // "" when the install's checksums list every file the manifests and the font name; else one
    // line naming the first they do not list (start-up refuses such an install).
    std::string unlisted() const;
    // The install's checksums, for the checks of what is read after start-up (a picture decoded,
    // an atlas made a texture).
    const media::Listing& listing() const { return listing_; }
    // arrived() for the files of the checksums that start-up itself read and a first frame
    // shows (the image and margin manifests, the font); the first fault. The sound list is
    // left to all_arrived(), after the recordings, so that a recording's own check names a
    // fault of either first.
    std::string start_up_files_arrived(audio::Engine& engine);
    // arrived() for every file that has not arrived, all of them in storage now; the first
    // fault. The art and margin files are checked side by side on `threads` worker threads
    // (they touch nothing but their files), the recordings on the calling thread (the engine's).
    std::string all_arrived(audio::Engine& engine, int threads);

    // The files (relative, sorted) that a frame drawing `list` at art `scale` still needs, with
    // the recordings of the engine's live voices that are not here: none when it may be shown.
    std::vector<std::string> missing(const DrawList& list, int scale,
                                     const audio::Engine& engine) const;

    // The file of image `image` (or of its continuation on `side`) at `scale`, relative.
    std::string art_file(int image, int scale) const;
    std::string margin_file(int image, std::string_view side, int scale) const;

  private:
    struct Expected {
        enum class Kind { art, margin, recording } kind;
        int image = -1;
        int scale = 0;
        std::string side;   // margin: "above" or "below"
        std::string sound;  // recording
    };

    const media::ImageSet& images_;
    const media::Margins& margins_;
    std::filesystem::path media_dir_;
    media::Listing listing_;
    std::map<std::string, Expected, std::less<>> expected_;         // every file still to come
    std::map<std::string, std::string, std::less<>> recording_of_;  // sound -> its file
    std::map<std::string, media::FileSum, std::less<>> sums_;       // by file
    std::set<std::string, std::less<>> in_;                         // the files that have arrived
    std::size_t expected_in_ = 0;                                   // of them, files of expected_
};

}  // namespace brisamo::sdl
