// Writing rendered audio to a WAV file, for the headless backend and the simulator: 48 kHz,
// stereo, 16-bit PCM (samples outside [-1, 1] are clamped).
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace brisamo::audio {

// `samples` are interleaved stereo floats at 48 kHz. Returns "" or one line naming the file
// and what went wrong.
std::string write_wav(const std::filesystem::path& path, std::span<const float> samples);

}  // namespace brisamo::audio
