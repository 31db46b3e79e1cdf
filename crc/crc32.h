// CRC-32 of the reflected polynomial EDB88320h, without final inversion:
// the byte-wise reference and the fast fold of a block, on the widest
// kernel the processor has.
#ifndef KORVEN_CRC_CRC32_H_
#define KORVEN_CRC_CRC32_H_

#include <array>
#include <cstddef>
#include <cstdint>

extern const std::array<std::uint32_t, 256> Crc32Table;

// One table step: the reference every faster path is held against.
std::uint32_t Crc32Update(std::uint8_t byte, std::uint32_t crc);
// Folds data into crc, as Crc32Update byte after byte would.
std::uint32_t Crc32Block(std::uint32_t crc, const void* data, std::size_t count);

#endif  // KORVEN_CRC_CRC32_H_
