// What the desktop's and the web build's device services share (sdl_services.hpp,
// web/web_services.hpp): the display as the current view tells it, the OS kind each platform
// found, the ads facility, sharing through a share sheet, and opening an address, which opens
// only the addresses the app may open on its OS kind (links.hpp), checked here for both. What
// differs (keep-awake, how an address is opened, the debug log) each platform adds.
#pragma once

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

class DeviceServices : public Services {
  public:
    // `openable_urls`: the only addresses open_url opens, for each OS kind; they must outlive
    // the services.
    DeviceServices(AdsService& ads, ShareSheet& share,
                   const PerOs<std::span<const std::string_view>>& openable_urls, OsKind os);

    View view;  // set by the frame loop whenever the output changes

    DisplayMetrics display() const override { return view.metrics; }
    OsKind os_kind() const override { return os_; }
    // An address of the app's settings for this OS kind goes to open_allowed(); any other is
    // refused with one line through refused().
    void open_url(std::string_view url) final;
    void share_text(std::string_view text) override { share_.share(text); }
    AdsService& ads() override { return ads_; }

  protected:
    virtual void open_allowed(const std::string& url) = 0;
    virtual void refused(const std::string& line) = 0;

  private:
    AdsService& ads_;
    ShareSheet& share_;
    PerOs<std::span<const std::string_view>> openable_urls_;
    OsKind os_;
};

}  // namespace brisamo::sdl
