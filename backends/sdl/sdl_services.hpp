// The device services on SDL (over what the web build shares, device_services.hpp): the OS kind
// from SDL's platform name, keep-awake through SDL's screen saver switch (phones only), opening
// an address with SDL, and the debug log (SDL_Log, stderr on the desktop).
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "backends/sdl/device_services.hpp"
#include "engine/clock.hpp"

namespace brisamo::sdl {

// The desktop's sharing: the clipboard, plus "Teks disalin" drawn over the app for about two
// seconds (the frame loop asks notice_frames() and counts down with tick()).
class ClipboardShare : public ShareSheet {
  public:
    static constexpr int notice_frames_total = 2 * frames_per_second;
    void share(std::string_view text) override;
    int notice_frames() const { return notice_frames_; }
    void tick() {
        if (notice_frames_ > 0) --notice_frames_;
    }

  private:
    int notice_frames_ = 0;
};

OsKind os_kind_of_platform(std::string_view sdl_platform_name);

class SdlServices : public DeviceServices {
  public:
    SdlServices(AdsService& ads, ShareSheet& share,
                const PerOs<std::span<const std::string_view>>& openable_urls);

    std::optional<bool> gate;  // the parental gate as --gate switched it, if it did

    void keep_awake() override;
    void log(std::string_view line) override;
    std::optional<bool> parental_gate() const override { return gate; }

  private:
    void open_allowed(const std::string& url) override;
    void refused(const std::string& line) override;

    bool awake_ = false;
};

}  // namespace brisamo::sdl
