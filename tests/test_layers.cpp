// The layers of README's Architecture, held: every `#include "..."` of every C++ file of the
// project against the one table below of what each folder may include. The build gives every
// library the repository's root as its include path (so that a path names its folder), which
// lets any file include any other; this test is what fails when one includes across the rule.
// A new folder of C++ needs its row here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace brisamo {
namespace {

namespace fs = std::filesystem;

// The engine, bottom up: text; media descriptions; the audio engine; the scene runtime with the
// engine's own headers (services.hpp, clock.hpp, ...), which include each other; the frame
// around the scene's. A backend may use all of it; the app's code all but the front end.
const std::string engine_core = "engine engine/scene engine/media engine/audio engine/text";
const std::string engine_all = engine_core + " engine/front_end";
// The settings header app/settings.cmake makes (included by its name alone).
const std::string settings = "brisamo_settings.hpp";
// What the subsystems may use: the engine, the screen toolkit and the settings.
const std::string below_subsystems = engine_core + " shell/toolkit.hpp " + settings;
const std::string subsystems = "shell prayers songs ads outreach";
const std::string below_tools = "app " + subsystems + " " + engine_core + " " + settings +
                                " backends/headless standins/adservice";

// Folder -> what its files may include besides their own folder: folders (a file directly in
// one) or single files; "*" for anything. SDL (<SDL...>) only where `sdl` says so.
struct Rule {
    std::string may_include;
    bool sdl = false;
};
const std::map<std::string, Rule>& rules() {
    static const std::map<std::string, Rule> table = {
        {"engine/text", {""}},
        {"engine/media", {"engine/text"}},
        {"engine/audio", {"engine/media engine/text"}},
        {"engine", {"engine/scene engine/media engine/text"}},
        {"engine/scene", {"engine engine/media engine/text"}},
        {"engine/front_end", {engine_core}},
        {"standins/adservice", {"engine engine/text"}},
        {"backends/headless", {engine_all + " standins/adservice"}},
        {"backends/sdl", {engine_all + " standins/adservice", true}},
        {"backends/sdl/web", {engine_all + " standins/adservice backends/sdl", true}},
        {"shell", {engine_core + " " + settings}},
        {"prayers", {below_subsystems}},
        {"songs", {below_subsystems}},
        {"ads", {below_subsystems}},
        {"outreach", {below_subsystems}},
        {"app", {subsystems + " " + engine_core + " " + settings}},
        {"tools/sim", {below_tools}},
        {"tools/monkey", {below_tools}},
        {"tools/fuzz", {below_tools + " tools/monkey backends/sdl"}},
        {"programs", {"app backends/sdl backends/sdl/web " + engine_core}},
        {"tests", {"*", true}},
        {"tests/arch", {""}},
        {"tests/web", {"engine/text"}},
        {"bench", {"*", true}},  // bench_art.cpp times SDL_image beside the own reader
        {"bench/baseline", {"backends/sdl", true}},
    };
    return table;
}

bool allowed(const std::string& may_include, const std::string& folder, const std::string& path) {
    if (may_include == "*") return true;
    const std::string in = fs::path(path).parent_path().generic_string();
    if (in == folder) return true;
    std::istringstream words(may_include);
    for (std::string word; words >> word;)
        if (word == path || word == in) return true;
    return false;
}

// The crossings in one file: "file:line: includes X", for a file of `folder`.
std::vector<std::string> crossings(const fs::path& file, const std::string& folder,
                                   const Rule& rule, const std::string& shown_as) {
    std::vector<std::string> out;
    std::ifstream in(file);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("#include", 0) != 0) continue;
        const std::size_t open = line.find_first_of("\"<");
        if (open == std::string::npos) continue;
        const std::size_t close = line.find(line[open] == '"' ? '"' : '>', open + 1);
        if (close == std::string::npos) continue;
        const std::string path = line.substr(open + 1, close - open - 1);
        const std::string where = shown_as + ":" + std::to_string(number) + ": includes ";
        if (line[open] == '<') {
            if (path.rfind("SDL", 0) == 0 && !rule.sdl) out.push_back(where + "<" + path + ">");
        } else if (!allowed(rule.may_include, folder, path)) {
            out.push_back(where + path);
        }
    }
    return out;
}

// Every C++ file under the project's folders of code, checked.
std::vector<std::string> crossings_in(const fs::path& root) {
    std::vector<std::string> out;
    for (const char* top : {"engine", "standins", "backends", "shell", "prayers", "songs", "ads",
                            "outreach", "app", "tools", "programs", "tests", "bench"}) {
        if (!fs::exists(root / top)) continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h"))
                continue;
            const std::string shown = entry.path().lexically_relative(root).generic_string();
            const std::string folder = fs::path(shown).parent_path().generic_string();
            auto rule = rules().find(folder);
            if (rule == rules().end()) {
                out.push_back(shown + ": its folder has no row in the layers' table");
                continue;
            }
            for (std::string& c : crossings(entry.path(), folder, rule->second, shown))
                out.push_back(std::move(c));
        }
    }
    std::sort(out.begin(), out.end());  // directories are walked in no fixed order
    return out;
}

TEST(Layers, NoFileIncludesAcrossTheLayers) {
    const std::vector<std::string> found = crossings_in(BRISAMO_SOURCE_DIR);
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

// The check itself, on a small tree: a subsystem including another subsystem or the app, the
// engine including a backend or SDL, a folder with no row; and what is allowed passes.
TEST(Layers, ACrossingIncludeIsFoundAndNamed) {
    const fs::path root =
        fs::temp_directory_path() / ("brisamo-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("prayers/prayers.cpp",
          "#include \"prayers/prayers.hpp\"\n#include \"shell/toolkit.hpp\"\n"
          "#include \"engine/scene/scene.hpp\"\n#include <vector>\n#include \"songs/songs.hpp\"\n"
          "#include \"shell/shell.hpp\"\n#include \"app/app.hpp\"\n");
    write("engine/scene/scene.cpp",
          "#include \"engine/services.hpp\"\n#include <SDL.h>\n"
          "#include \"backends/sdl/view.hpp\"\n");
    write("backends/sdl/view.cpp", "#include <SDL.h>\n#include \"engine/fit.hpp\"\n");
    write("shell/new/thing.cpp", "");
    const std::vector<std::string> found = crossings_in(root);
    fs::remove_all(root);
    EXPECT_EQ(found, (std::vector<std::string>{
                         "engine/scene/scene.cpp:2: includes <SDL.h>",
                         "engine/scene/scene.cpp:3: includes backends/sdl/view.hpp",
                         "prayers/prayers.cpp:5: includes songs/songs.hpp",
                         "prayers/prayers.cpp:6: includes shell/shell.hpp",
                         "prayers/prayers.cpp:7: includes app/app.hpp",
                         "shell/new/thing.cpp: its folder has no row in the layers' table",
                     }));
}

}  // namespace
}  // namespace brisamo
