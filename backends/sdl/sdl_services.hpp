// The device services on SDL: the display as the current view tells it, the OS kind from SDL's
// platform name, keep-awake through SDL's screen saver switch (phones only), opening an address
// (only the addresses the app may open on its OS kind), sharing a text and the debug log
// (SDL_Log, stderr on the desktop).
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "backends/sdl/view.hpp"
#include "engine/services.hpp"

namespace brisamo::sdl {

// Where a shared text goes. A phone's share sheet implements this; the desktop copies the text
// to the clipboard and shows a short notice.
struct ShareSheet {
    virtual ~ShareSheet() = default;
    virtual void share(std::string_view text) = 0;
};

// The desktop's sharing: the clipboard, plus "Teks disalin" drawn over the app for about two
// seconds (the frame loop asks notice_frames() and counts down with tick()).
class ClipboardShare : public ShareSheet {
public:
    static constexpr int notice_frames_total = 120;
    void share(std::string_view text) override;
    int notice_frames() const { return notice_frames_; }
    void tick() {
        if (notice_frames_ > 0) --notice_frames_;
    }

private:
    int notice_frames_ = 0;
};

OsKind os_kind_of_platform(std::string_view sdl_platform_name);

class SdlServices : public Services {
public:
    // `openable_urls`: the only addresses open_url opens, for each OS kind; they must outlive
    // the services.
    SdlServices(AdsService& ads, ShareSheet& share,
                const PerOs<std::span<const std::string_view>>& openable_urls);

    View view;                 // set by the frame loop whenever the output changes
    std::optional<bool> gate;  // the parental gate as --gate switched it, if it did

    DisplayMetrics display() const override { return view.metrics; }
    OsKind os_kind() const override { return os_; }
    void keep_awake() override;
    void open_url(std::string_view url) override;
    void share_text(std::string_view text) override;
    void log(std::string_view line) override;
    AdsService& ads() override { return ads_; }
    std::optional<bool> parental_gate() const override { return gate; }

private:
    AdsService& ads_;
    ShareSheet& share_;
    PerOs<std::span<const std::string_view>> openable_urls_;
    OsKind os_;
    bool awake_ = false;
};

}  // namespace brisamo::sdl
