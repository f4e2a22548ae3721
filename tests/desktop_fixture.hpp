// The desktop program of this build, run as a separate process the way a user starts it:
// without a display server (SDL's off-screen video) and with a chosen audio driver.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace brisamo::testing {

// The desktop program of this build, or nothing when there is none.
inline std::filesystem::path desktop_program() {
    const std::filesystem::path program = std::filesystem::path(BRISAMO_BINARY_DIR) / "bin/brisamo";
    return std::filesystem::exists(program) ? program : std::filesystem::path();
}

// Why a test of the desktop program cannot run here, or nothing when it can: the build was
// configured without the SDL backend (the arm64 and the fuzzing builds). A build that makes the
// program and lacks it fails the test instead: a desktop test must not pass by skipping.
inline std::string desktop_missing() {
    if (!BRISAMO_BUILDS_DESKTOP) return "this build makes no desktop program (BRISAMO_SDL is OFF)";
    if (desktop_program().empty()) {
        ADD_FAILURE() << BRISAMO_BINARY_DIR
                      << "/bin/brisamo is missing, though this build makes it";
        return "the desktop program is missing";
    }
    return {};
}

struct Exit {
    int code = -1;
    std::vector<std::string> stderr_lines;
};

// The user nobody, whom file permissions stop; as root they stop nothing.
inline constexpr uid_t nobody = 65534;

// Runs the desktop program with SDL's off-screen video and the given audio driver; every
// argument is a plain word. In a sanitizer build the leak check is off for the program: the
// system's video and D-Bus libraries keep allocations to the end of the process (the app's own
// code is leak-checked in every other test). `unprivileged`: as the user nobody, where the tests
// run as root. `wrapper`: a command the program runs under (prlimit with its limits).
inline Exit run_desktop(const std::vector<std::string>& args, const std::string& audio_driver,
                        bool unprivileged = false, const std::string& wrapper = "") {
    namespace fs = std::filesystem;
    static int runs = 0;
    const fs::path err =
        fs::temp_directory_path() / ("brisamo-desktop-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(++runs) + ".stderr");
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string as_nobody = unprivileged && ::geteuid() == 0
                                      ? "setpriv --reuid=" + std::to_string(nobody) +
                                            " --regid=" + std::to_string(nobody) +
                                            " --clear-groups "
                                      : "";
    std::string command = "ASAN_OPTIONS='" + std::string(asan ? asan : "") + ":detect_leaks=0' " +
                          "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=" + audio_driver +
                          " timeout 60 " + as_nobody + (wrapper.empty() ? "" : wrapper + " ") +
                          desktop_program().string();
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " >/dev/null 2>" + err.string();
    const int status = std::system(command.c_str());
    Exit result;
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err);
    for (std::string line; std::getline(in, line);) result.stderr_lines.push_back(line);
    fs::remove(err);
    return result;
}

// stderr without SDL's debug log (the banner line, the audio notice), which is expected.
inline std::vector<std::string> error_lines(const Exit& exit) {
    std::vector<std::string> out;
    for (const std::string& line : exit.stderr_lines)
        if (line.rfind("INFO: ", 0) != 0) out.push_back(line);
    return out;
}

}  // namespace brisamo::testing
