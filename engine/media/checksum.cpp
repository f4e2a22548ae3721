/*
 * Computes CRC-32 by handing libdeflate the running value and the span's bytes.
 */
#include "engine/media/checksum.hpp"

#include <libdeflate.h>

namespace brisamo::media {

std::uint32_t crc32(std::span<const unsigned char> bytes, std::uint32_t crc) {
    return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

}  // namespace brisamo::media
