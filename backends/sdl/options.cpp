/*
 * Turns command-line text into checked values and refuses malformed input instead of guessing.
 * parse_options walks the arguments once and hands compound values to parse_device and parse_tap,
 * which cut the text at its separators and pass the pieces to number. A bad piece travels up as an
 * empty optional, and parse_options alone words the error. installed_media_dir stands apart from
 * the parsing and works on the path's text without touching the disk.
 */
#include "backends/sdl/options.hpp"

#include <cmath>

#include "engine/text/number.hpp"

namespace brisamo::sdl {

namespace {

// The whole of `text` as a number, or nothing.
template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    if (!brisamo::text::parse_number(text, value)) return std::nullopt;
    return value;
}

// "10,20@5+3" gives x 10, y 20, frame 5 and hold 3.
std::optional<Tap> parse_tap(std::string_view text) {
    auto comma = text.find(','), at = text.find('@');
    if (comma == std::string_view::npos || at == std::string_view::npos || at < comma)
        return std::nullopt;
    auto x = number<double>(text.substr(0, comma));
    auto y = number<double>(text.substr(comma + 1, at - comma - 1));
    std::string_view when = text.substr(at + 1);
    auto plus = when.find('+');
    auto frame = number<long>(when.substr(0, plus));
    // Without a plus, `plus` is npos, so the frame above took all the remaining text and the hold
    // is one frame.
    auto hold = plus == std::string_view::npos ? std::optional<long>(1)
                                               : number<long>(when.substr(plus + 1));
    // Room units: finite, and no further off the room than a display reaches.
    constexpr double limit = 100000;
    // A piece that failed to parse counts as out of reach, so the values are dereferenced below
    // only when present.
    auto in_reach = [&](const std::optional<double>& v) {
        return v && std::isfinite(*v) && std::abs(*v) <= limit;
    };
    if (!in_reach(x) || !in_reach(y) || !frame || *frame < 1 || !hold || *hold < 1)
        return std::nullopt;
    return Tap{*x, *y, *frame, *hold};
}

}  // namespace

// In "1080x2400@420" the separators sit at 4 and 9, which cuts out 1080, 2400 and 420.
std::optional<DeviceSpec> parse_device(std::string_view text) {
    auto x = text.find('x'), at = text.find('@');
    if (x == std::string_view::npos || at == std::string_view::npos || at < x) return std::nullopt;
    auto w = number<int>(text.substr(0, x));
    auto h = number<int>(text.substr(x + 1, at - x - 1));
    // The limits below are wider than real phones: sides of 100 to 10000, density 50 to 2000. The
    // negated comparisons also refuse a NaN density, which a plain `< 50` would let through.
    auto dpi = number<double>(text.substr(at + 1));
    // Phones are a few hundred to a few thousand pixels and 100 to 1000 dots per inch.
    if (!w || !h || !dpi || *w < 100 || *h < 100 || *w > 10000 || *h > 10000 || !(*dpi >= 50) ||
        !(*dpi <= 2000))
        return std::nullopt;
    return DeviceSpec{*w, *h, *dpi};
}

// Stops at the first fault. A repeated flag overwrites its earlier value, except --tap, which adds
// one more tap.
std::optional<Options> parse_options(std::span<const std::string_view> args, std::string& error) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view flag = args[i];
        if (flag == "--timing" || flag == "--real-size" || flag == "--whole-frames") {
            (flag == "--timing"      ? options.timing
             : flag == "--real-size" ? options.real_size
                                     : options.whole_frames) = true;
            continue;
        }
        // Keep this list in step with the chain below: a flag named here without a branch of its
        // own would be parsed as a tap.
        bool takes_value = flag == "--device" || flag == "--media" || flag == "--frames" ||
                           flag == "--screenshot" || flag == "--tap" || flag == "--gate" ||
                           flag == "--screens";
        if (!takes_value) {
            error = "unknown argument `" + std::string(flag) + "`";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = std::string(flag) + " needs a value";
            return std::nullopt;
        }
        // Takes the next argument whatever it looks like, so "--media --timing" names a folder
        // "--timing". The increment keeps the loop from reading the value as a flag.
        std::string_view value = args[++i];
        auto bad = [&](std::string_view form) {
            error = std::string(flag) + " `" + std::string(value) + "` is not of the form " +
                    std::string(form);
            return std::nullopt;
        };
        if (flag == "--device") {
            options.device = parse_device(value);
            if (!options.device) return bad("WIDTHxHEIGHT@DPI, e.g. 1080x2400@420");
        } else if (flag == "--media") {
            if (value.empty()) return bad("a folder");
            options.media_dir = value;
        } else if (flag == "--frames") {
            auto frames = number<long>(value);
            // Zero is refused because Options uses it for running without a frame limit.
            if (!frames || *frames < 1) return bad("a count of at least 1");
            options.frames = *frames;
        } else if (flag == "--screenshot") {
            if (value.empty()) return bad("a file name");
            options.screenshot = value;
        } else if (flag == "--screens") {
            if (value.empty()) return bad("a file name");
            options.screens = value;
        } else if (flag == "--gate") {
            if (value != "on" && value != "off") return bad("on or off");
            options.gate = value == "on";
        } else {
            auto tap = parse_tap(value);
            if (!tap)
                return bad("X,Y@FRAME or X,Y@FRAME+HELD in room units, FRAME and HELD from 1");
            options.taps.push_back(*tap);
        }
    }
    // Checked after the loop so that the two flags may come in either order.
    if (options.real_size && !options.device) {
        error = "--real-size needs --device (the phone whose pixels the window takes)";
        return std::nullopt;
    }
    return options;
}

std::filesystem::path installed_media_dir(std::string_view program_dir) {
    // "/usr/bin/" and "/usr/bin" alike: the trailing slash makes an empty last part.
    std::filesystem::path dir(program_dir);
    if (!dir.has_filename()) dir = dir.parent_path();
    // "/usr/bin" becomes "/usr/share/brisamo".
    return (dir.parent_path() / "share" / "brisamo").lexically_normal();
}

}  // namespace brisamo::sdl
