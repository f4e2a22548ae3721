#include "engine/front_end/front_end.hpp"

#include "engine/fit.hpp"

namespace brisamo {

// A rate that did not divide evenly would lose samples each frame, and audio would drift from the
// frame clock.
static_assert(FrontEnd::samples_per_frame * frames_per_second == audio::Engine::sample_rate);

FrontEnd::FrontEnd(Scene& scene)
    : scene_(scene),
      audio_(static_cast<std::size_t>(samples_per_frame * audio::Engine::channels)) {}

void FrontEnd::frame(const FrameInput& input) {
    if (scene_.ended()) return;
    Services& services = scene_.services();
    AdsService& ads = services.ads();
    const DisplayMetrics display = services.display();

    // The overlay takes presses in display pixels: the room point maps back through the fit
    // the pointer came through.
    const bool covered = ads.covers_app();
    if (covered) {
        Fit fit = fit_room(display.width_px, display.height_px, ads.banner_height());
        for (const PointerEvent& event : input.pointer)
            if (event.type == PointerEvent::Type::down)
                ads.overlay_pointer(fit.to_display_x(event.x), fit.to_display_y(event.y), true);
    }
    static const FrameInput nothing;
    const std::vector<ReplyRecord> replies = ads.take_replies();
    scene_.frame(covered ? nothing : input, replies);

    // Nothing of the facility's stands over a modal dialog of the app: on a phone the banner
    // takes its own touches and opens its advertiser's page, a way out the dialog (the parental
    // gate) cannot guard. Hidden in the frame the dialog came, back in the frame it went.
    if (scene_.modal_shown() != banner_hidden_) {
        banner_hidden_ = scene_.modal_shown();
        if (banner_hidden_)
            ads.hide_banner();
        else
            ads.show_banner();
    }

    over_app_.clear();
    ads.draw(over_app_, display);
    ads.advance(frame_seconds);
}

const std::vector<float>& FrontEnd::mix() {
    audio::Engine& engine = scene_.audio();
    engine.pump();
    engine.render(audio_.data(), samples_per_frame);
    return audio_;
}

DrawList FrontEnd::draw_list() const {
    DrawList out = scene_.draw_list();
    out.insert(out.end(), over_app_.begin(), over_app_.end());
    return out;
}

}  // namespace brisamo
