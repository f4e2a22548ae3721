// The headless backend: the real scene, the real audio engine and the app's own logic, with no
// window and no audio device. A virtual clock advances one frame_seconds (engine/clock.hpp) per
// frame, through the front end every backend shares (engine/front_end); input comes from the
// caller (a test or the simulator's script); display metrics and OS kind are set by the caller;
// drawing is kept as each frame's draw list; the mixed audio is kept in memory; every service
// call is recorded and traced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/engine.hpp"
#include "engine/clock.hpp"
#include "engine/front_end/front_end.hpp"
#include "engine/media/images.hpp"
#include "engine/scene/scene.hpp"
#include "engine/services.hpp"
#include "standins/adservice/adservice.hpp"

namespace brisamo::headless {

using TraceSink = std::function<void(const std::string& json_line)>;

// The ads facility: the stand-in (standins/adservice), its calls traced (the replies it hands
// the app are traced as the scene delivers them). Scripts and tests control it through the
// stand-in's own controls (status, banner size, queued replies, load delay, failing loads).
class ScriptedAds : public adservice::StandIn {
  public:
    using StandIn::StandIn;
    TraceSink* trace = nullptr;

  protected:
    void record(std::string line) override;
};

class HeadlessServices : public Services {
  public:
    DisplayMetrics metrics;
    OsKind os = OsKind::android;
    std::optional<bool> gate;  // the parental gate switched; nothing: the app's setting decides
    int keep_awake_calls = 0;
    std::vector<std::string> opened_urls;
    std::vector<std::string> shared_texts;
    std::vector<std::string> log_lines;
    TraceSink trace;  // may be empty

    DisplayMetrics display() const override { return metrics; }
    OsKind os_kind() const override { return os; }
    void keep_awake() override;
    void open_url(std::string_view url) override;
    void share_text(std::string_view text) override;
    void log(std::string_view line) override;
    AdsService& ads() override { return *ads_; }
    std::optional<bool> parental_gate() const override { return gate; }

    // Replaces the ads facility (the default is a ScriptedAds).
    void set_ads(std::unique_ptr<AdsService> ads) { ads_ = std::move(ads); }
    ScriptedAds* scripted_ads() { return dynamic_cast<ScriptedAds*>(ads_.get()); }

    HeadlessServices();
    // Back to the services of a new runner: the default display and OS kind, nothing recorded,
    // a new ads stand-in. The trace sink stays.
    void reset();

  private:
    std::unique_ptr<AdsService> ads_;
};

struct RunnerOptions {
    std::filesystem::path media_dir;  // images.txt and sounds.txt come from here
    bool load_images = true;          // false: use `images` as given
    bool load_sounds = true;          // false: the engine starts without sounds
    media::ImageSet images;
    bool keep_audio = false;  // keep every mixed sample (for WAV output and tests)
};

// A whole app on the headless backend.
class Runner : private SceneObserver {
  public:
    static constexpr int frames_per_second = brisamo::frames_per_second;
    static constexpr int samples_per_frame = FrontEnd::samples_per_frame;

    // Loads media and checks kinds and rooms; on failure returns nullptr with one line in error.
    static std::unique_ptr<Runner> create(std::vector<Kind> kinds, std::vector<Room> rooms,
                                          RunnerOptions options, std::string& error);
    ~Runner() override;

    void set_trace(TraceSink sink);
    void start(std::string_view room);
    // The app made anew over the media already loaded, as create() would make it but in a
    // fraction of the time (decoding no recording again): a new scene, every voice stopped,
    // every start offset at 0, the services reset, no audio kept. start() it next.
    void restart();
    // Runs one frame through the front end, then one frame of audio on the virtual clock.
    void frame(const FrameInput& input = {});
    void frames(int count);

    Scene& scene() { return *scene_; }
    HeadlessServices& services() { return services_; }
    audio::Engine& audio() { return *audio_; }
    const media::ImageSet& images() const { return images_; }
    const std::vector<float>& mixed() const { return mixed_; }  // interleaved stereo
    const std::vector<float>& last_frame_audio() const { return front_end_->mixed(); }
    // The last frame's picture: the app's draw list, then the ads facility's layer over it.
    DrawList draw_list() const { return front_end_->draw_list(); }
    double seconds() const;  // virtual time
    // The audio engine's fault lines (a recording found damaged while it played), each also
    // traced as an "audio_fault" event.
    const std::vector<std::string>& audio_faults() const { return audio_faults_; }

  private:
    Runner() = default;
    void emit(const std::string& line);
    void room_started(const Scene&, const std::string& room) override;
    void room_ended(const Scene&, const std::string& room) override;
    void element_created(const Scene&, const Element& element) override;
    void element_destroyed(const Scene&, const Element& element) override;
    void app_ended(const Scene&) override;
    void reply_arrived(const Scene&, const ReplyRecord& reply) override;
    void error(const Scene&, const std::string& line) override;

    HeadlessServices services_;
    std::unique_ptr<audio::Engine> audio_;
    media::ImageSet images_;
    std::vector<Kind> kinds_;  // what every new scene is made of
    std::vector<Room> rooms_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<FrontEnd> front_end_;
    bool keep_audio_ = false;
    std::vector<float> mixed_;
    TraceSink trace_;
    std::vector<std::string> audio_faults_;
};

}  // namespace brisamo::headless
