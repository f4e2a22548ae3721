// The device services in a phone's browser: the display from the canvas and devicePixelRatio
// (density 160 x ratio, so a dp is a CSS pixel; the page's safe area, web_app.cpp), the OS
// kind from the user agent, keep-awake
// with the Screen Wake Lock, opening a store address in a new tab (the address check the desktop
// shares, backends/sdl/device_services.hpp), sharing with the Web Share sheet or else the clipboard
// and an on-screen notice, and the debug log on the browser's console.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sdl/device_services.hpp"
#include "backends/sdl/sdl_services.hpp"

namespace brisamo::web {

// Web Share where the browser has it; else (or where its sheet does not open) the clipboard,
// with the desktop's notice once the text is really on it. The browser finishes sharing later:
// poll() takes its outcomes, once a step.
class WebShare : public sdl::ClipboardShare {
  public:
    void share(std::string_view text) override;
    void poll();

  private:
    std::string text_;  // the text being shared
};

class WebServices : public sdl::DeviceServices {
  public:
    WebServices(AdsService& ads, sdl::ShareSheet& share,
                const PerOs<std::span<const std::string_view>>& openable_urls);

    void keep_awake() override;
    void share_text(std::string_view text) override;
    void log(std::string_view line) override;

    // What the app asked for, for the page's read-only state hook.
    const std::vector<std::string>& opened() const { return opened_; }
    const std::vector<std::string>& shared() const { return shared_; }
    bool awake() const { return awake_; }

  private:
    void open_allowed(const std::string& url) override;
    void refused(const std::string& line) override;

    bool awake_ = false;
    std::vector<std::string> opened_, shared_;
};

}  // namespace brisamo::web
