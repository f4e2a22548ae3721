// app/settings.cmake on damaged copies of app/settings.txt, run as a script the way the build
// runs it: every fault stops it with one message naming the setting and its line, and the real
// file gives the very header this build compiled.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

namespace brisamo::testing {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    int code = -1;
    std::string messages;  // CMake's stderr, its line breaks and indents folded into blanks
    std::string header;
};

Outcome run_settings(const std::string& text, const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("brisamo-settings-" + std::to_string(::getpid()) + "-" + name);
    fs::create_directories(dir);
    std::ofstream(dir / "settings.txt", std::ios::binary) << text;
    const std::string command = std::string("'") + BRISAMO_CMAKE + "' -DBRISAMO_SETTINGS_FILE='" +
                                (dir / "settings.txt").string() + "' -DBRISAMO_SETTINGS_HEADER='" +
                                (dir / "settings.hpp").string() + "' -P '" + BRISAMO_SOURCE_DIR +
                                "/app/settings.cmake' >/dev/null 2>'" + (dir / "stderr").string() +
                                "'";
    const int status = std::system(command.c_str());
    Outcome out;
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out.messages = std::regex_replace(read_file(dir / "stderr"), std::regex("\\s+"), " ");
    out.header = read_file(dir / "settings.hpp");
    fs::remove_all(dir);
    return out;
}

const std::string real_settings = read_file(std::string(BRISAMO_SOURCE_DIR) + "/app/settings.txt");
const std::string other_store = "https://play.google.com/store/apps/details?id=com.brisamo.other";

// The real file with one line changed: every line that begins with `start` becomes `with`.
std::string replace_line(const std::string& start, const std::string& with) {
    std::istringstream in(real_settings);
    std::string out;
    for (std::string line; std::getline(in, line);)
        out += (line.rfind(start, 0) == 0 ? with : line) + "\n";
    return out;
}

TEST(Settings, TheRealFileGivesTheHeaderOfThisBuild) {
    const Outcome out = run_settings(real_settings, "real");
    ASSERT_EQ(out.code, 0) << out.messages;
    EXPECT_EQ(out.header,
              read_file(std::string(BRISAMO_BINARY_DIR) + "/generated/brisamo_settings.hpp"));
}

TEST(Settings, ABracketInACommentJoinsNoLines) {
    // CMake's lists would read everything from `[` to the next `]` as one line, hiding what
    // lies between; each line must be read on its own.
    const Outcome out =
        run_settings("# ads [test values; see \\\n" + real_settings + "# ] done\n", "bracket");
    ASSERT_EQ(out.code, 0) << out.messages;
    EXPECT_NE(out.header.find("share_url = \"https://play.google.com/store/apps/details?id="),
              std::string::npos);
}

struct Fault {
    const char* name;
    std::function<std::string()> text;
    const char* message;  // what the one message must say
};

const Fault faults[] = {
    {"duplicate", [] { return real_settings + "share_url = " + other_store + "\n"; },
     "app/settings.txt:14: `share_url` is set a second time (first on line 13)"},
    {"unknown_name", [] { return real_settings + "shareurl = " + other_store + "\n"; },
     "app/settings.txt:14: there is no setting `shareurl`"},
    {"name_in_other_case",
     [] { return replace_line("BANNER_ID", "banner_id = ca-app-pub-3940256099942544/6300978111"); },
     "app/settings.txt:8: there is no setting `banner_id`"},
    {"bad_line_after_a_bracket_in_a_comment",
     [] { return "# the [first] and [second\n" + real_settings + "share_url\n"; },
     "app/settings.txt:15: `share_url` is not `name = value`"},
    {"missing", [] { return replace_line("songs_app_url_alt", "# songs_app_url_alt [left out]"); },
     "app/settings.txt: the setting `songs_app_url_alt` is missing"},
    {"wrong_form", [] { return replace_line("app_id_ios", "app_id_ios = ca-app-pub-1/2"); },
     "app/settings.txt:5: `app_id_ios` = `ca-app-pub-1/2` is not of the form"},
    {"one_ad_unit_twice",
     [] { return replace_line("BANNER_ID", "BANNER_ID = ca-app-pub-3940256099942544/1033173712"); },
     "app/settings.txt: `interstitial_id` and `BANNER_ID` must be two different ad units"},
};

void PrintTo(const Fault& f, std::ostream* out) {
    *out << f.name;
}

class SettingsFault : public ::testing::TestWithParam<Fault> {};

TEST_P(SettingsFault, StopsTheBuildWithOneMessageNamingIt) {
    const Fault& f = GetParam();
    const Outcome out = run_settings(f.text(), f.name);
    EXPECT_NE(out.code, 0);
    EXPECT_NE(out.messages.find(f.message), std::string::npos) << out.messages;
    EXPECT_EQ(out.messages.find("CMake Error", out.messages.find("CMake Error") + 1),
              std::string::npos)
        << "more than one message: " << out.messages;
    EXPECT_EQ(out.header, "") << "a header was written";
}

INSTANTIATE_TEST_SUITE_P(Damaged, SettingsFault, ::testing::ValuesIn(faults),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace brisamo::testing
