// Writing rendered audio to a WAV file, for the headless backend and the simulator: 48 kHz,
// stereo, 16-bit PCM (samples outside [-1, 1] are clamped).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace brisamo::audio {

// The most stereo frames one file holds: the RIFF header counts bytes in 32 bits, so the data
// and the 36 bytes of header after the count stay within 4 GiB. About 6 hours 12 minutes.
inline constexpr std::uint64_t wav_max_frames = (0xFFFFFFFFull - 36) / 4;

// `samples` are interleaved stereo floats at 48 kHz. Returns "" or one line naming the file
// and what went wrong; more than wav_max_frames are refused, not written with a wrapped size.
std::string write_wav(const std::filesystem::path& path, std::span<const float> samples);

}  // namespace brisamo::audio
