// The settings check of app/settings_check.cmake, run as the build runs it (in script mode, on
// settings files of the test's own): the app's own file passes; a setting of the wrong form for
// its OS kind, a missing one and a bad gate switch each stop it with a message naming the setting;
// a repeated or unknown name and a line that is no setting stop it with one message naming the
// line; a `[` in a comment joins no lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <unistd.h>

namespace brisamo::testing {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Check {
    int status = -1;
    std::string output;
};

// Runs the check on `text` as a settings file; its output (stdout and stderr together) and,
// when it passed, the header it wrote.
Check check(const std::string& text) {
    const fs::path dir =
        fs::temp_directory_path() / ("brisamo-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "settings.txt") << text;
    const std::string command =
        std::string("'") + BRISAMO_CMAKE_COMMAND + "' -DSETTINGS_FILE='" +
        (dir / "settings.txt").string() + "' -DSETTINGS_LABEL=s.txt -DSETTINGS_HEADER='" +
        (dir / "s.hpp").string() + "' -P '" BRISAMO_SOURCE_DIR "/app/settings_check.cmake' 2>&1";
    Check result;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
        result.status = pclose(pipe);
    }
    if (result.status == 0) result.output += read(dir / "s.hpp");
    fs::remove_all(dir);
    // CMake wraps a long message over lines: one blank between words, as it was written.
    result.output = std::regex_replace(result.output, std::regex("\\s+"), " ");
    return result;
}

// The app's settings with the line of `name` replaced by `line` (removed when `line` is empty).
std::string with(const std::string& name, const std::string& line) {
    std::string text = read(BRISAMO_SOURCE_DIR "/app/settings.txt");
    std::regex setting("(^|\n)" + name + "[ \t]*=[^\n]*");
    EXPECT_TRUE(std::regex_search(text, setting)) << name;
    return std::regex_replace(text, setting, line.empty() ? "$1" : "$1" + line);
}

TEST(Settings, TheAppsOwnFilePassesAndGivesEveryOsKindItsValue) {
    Check ok = check(read(BRISAMO_SOURCE_DIR "/app/settings.txt"));
    ASSERT_EQ(ok.status, 0) << ok.output;
    for (const char* line :
         {"inline constexpr PerOs<std::string_view> share_url{settings::share_url, "
          "settings::share_url_ios, settings::share_url_other};",
          "inline constexpr PerOs<bool> parental_gate{settings::parental_gate, "
          "settings::parental_gate_ios, settings::parental_gate_other};",
          "inline constexpr bool parental_gate_ios = true;",
          "inline constexpr bool read_along = true;"})
        EXPECT_NE(ok.output.find(line), std::string::npos) << line;
}

TEST(Settings, AWrongFormForItsOsKindStopsTheBuildNamingTheSetting) {
    const std::string play = "https://play.google.com/store/apps/details?id=com.brisamo.doaharian";
    const std::string app_store = "https://apps.apple.com/app/id6740000004";
    struct Case {
        std::string name, line, message;
    };
    const Case cases[] = {
        {"share_url_ios", "share_url_ios = " + play,
         "s.txt: `share_url_ios` = `" + play + "` is not an App Store page"},
        {"education_app_url", "education_app_url = " + app_store,
         "s.txt: `education_app_url` = `" + app_store + "` is not a Google Play page"},
        {"songs_app_url_other", "songs_app_url_other = " + app_store,
         "s.txt: `songs_app_url_other` = `" + app_store + "` is not a Google Play page"},
        {"songs_app_url_alt_ios", "songs_app_url_alt_ios = https://apps.apple.com/id/app/lagu/id67",
         "s.txt: `songs_app_url_alt_ios` = `https://apps.apple.com/id/app/lagu/id67` is not an App "
         "Store page"},
        {"education_app_url_ios", "education_app_url_ios = http://apps.apple.com/app/id6740000001",
         "s.txt: `education_app_url_ios` = `http://apps.apple.com/app/id6740000001` is not an App "
         "Store page"},
        {"share_url_other", "", "s.txt: the setting `share_url_other` is missing"},
        {"parental_gate_ios", "parental_gate_ios = yes",
         "s.txt: `parental_gate_ios` = `yes` is not on or off"},
        {"parental_gate", "", "s.txt: the setting `parental_gate` is missing"},
        {"app_id_ios", "app_id_ios = ca-app-pub-1/2",
         "s.txt: `app_id_ios` = `ca-app-pub-1/2` is not an ads app id"},
        {"read_along", "read_along = 1", "s.txt: `read_along` = `1` is not on or off"},
        {"read_along", "", "s.txt: the setting `read_along` is missing"},
        // The stores' own rules for their ids.
        {"share_url",
         "share_url = https://play.google.com/store/apps/details?id=com." +
             std::string(100000, 'a'),
         "s.txt: `share_url` = `https://play.google.com/store/apps/details?id=com.aaaa"},
        {"songs_app_url",
         "songs_app_url = https://play.google.com/store/apps/details?id=com." +
             std::string(147, 'a'),
         "s.txt: `songs_app_url` = `https://play.google.com/store/apps/details?id=com.aaaa"},
        {"songs_app_url_alt",
         "songs_app_url_alt = https://play.google.com/store/apps/details?id=brisamo",
         "`songs_app_url_alt` = `https://play.google.com/store/apps/details?id=brisamo` is not a "
         "Google Play page"},
        {"share_url_other",
         "share_url_other = https://play.google.com/store/apps/details?id=com.1brisamo",
         "`share_url_other` = `https://play.google.com/store/apps/details?id=com.1brisamo` is not "
         "a Google Play page"},
        {"education_app_url_ios", "education_app_url_ios = https://apps.apple.com/app/id0",
         "`education_app_url_ios` = `https://apps.apple.com/app/id0` is not an App Store page"},
        {"songs_app_url_ios", "songs_app_url_ios = https://apps.apple.com/app/id1234567890123",
         "`songs_app_url_ios` = `https://apps.apple.com/app/id1234567890123` is not an App Store "
         "page"},
        {"share_url_ios", "share_url_ios = https://apps.apple.com/app/id" + std::string(5000, '7'),
         "characters)` is not an App Store page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Check bad = check(with(c.name, c.line));
        EXPECT_NE(bad.status, 0);
        EXPECT_NE(bad.output.find(c.message), std::string::npos) << bad.output;
    }
    // At the stores' limits: a package id of 150 characters, an App Store id of 12 digits.
    Check longest = check(
        with("songs_app_url", "songs_app_url = https://play.google.com/store/apps/details?id=com." +
                                  std::string(146, 'a')));
    EXPECT_EQ(longest.status, 0) << longest.output;
    longest = check(
        with("songs_app_url_ios", "songs_app_url_ios = https://apps.apple.com/app/id123456789012"));
    EXPECT_EQ(longest.status, 0) << longest.output;
}

// The line `name` is set on in the app's own file, counted from 1.
std::string line_of(const std::string& name) {
    std::istringstream in(read(BRISAMO_SOURCE_DIR "/app/settings.txt"));
    int number = 0;
    for (std::string line; std::getline(in, line);)
        if (++number, std::regex_search(line, std::regex("^" + name + "[ \t]*=")))
            return std::to_string(number);
    ADD_FAILURE() << "no line sets " << name;
    return "?";
}

TEST(Settings, ARepeatedOrUnknownNameOrALineOfNoSettingStopsTheBuildNamingItsLine) {
    const std::string own = read(BRISAMO_SOURCE_DIR "/app/settings.txt");
    const auto own_lines = std::count(own.begin(), own.end(), '\n');
    const std::string after = std::to_string(own_lines + 1);  // a line added at the end
    const std::string play = "https://play.google.com/store/apps/details?id=com.brisamo.other";
    struct Case {
        std::string name, text, message;
    };
    const Case cases[] = {
        {"repeated", own + "share_url = " + play + "\n",
         "s.txt:" + after + ": `share_url` is set a second time (first on line " +
             line_of("share_url") + ")"},
        {"unknown", own + "shareurl = " + play + "\n",
         "s.txt:" + after + ": there is no setting `shareurl`"},
        {"another case", with("BANNER_ID", "banner_id = ca-app-pub-3940256099942544/6300978111"),
         "s.txt:" + line_of("BANNER_ID") + ": there is no setting `banner_id`"},
        // CMake's lists read everything from a `[` to the next `]` as one element: were the file
        // read as a list, the line after the comment would hide in it.
        {"after a bracket in a comment", "# the [first] and [second\n" + own + "share_url\n",
         "s.txt:" + std::to_string(own_lines + 2) + ": `share_url` is not `name = value`"},
        // CMake's strings end at a NUL: read as one, the settings after it would be missing.
        {"a NUL", own + std::string("# a NUL\0 here\n", 15),
         "s.txt:" + after + ": holds a NUL byte"},
        {"a NUL before settings", std::string("#\0\n", 3) + own, "s.txt:1: holds a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Check bad = check(c.text);
        EXPECT_NE(bad.status, 0);
        EXPECT_NE(bad.output.find(c.message), std::string::npos) << bad.output;
        EXPECT_EQ(bad.output.find("CMake Error", bad.output.find("CMake Error") + 1),
                  std::string::npos)
            << "more than one message: " << bad.output;
    }
}

TEST(Settings, ABracketInACommentJoinsNoLines) {
    const std::string own = read(BRISAMO_SOURCE_DIR "/app/settings.txt");
    Check plain = check(own);
    Check bracketed = check("# ads [test values; see \\\n" + own + "# ] done\n");
    ASSERT_EQ(bracketed.status, 0) << bracketed.output;
    EXPECT_EQ(bracketed.output, plain.output) << "the same header";
}

}  // namespace
}  // namespace brisamo::testing
