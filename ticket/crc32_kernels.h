// The ways Crc32Block can fold bytes into a CRC-32 register, exposed so that
// each one can be held against Crc32Update on its own.
#ifndef KORVEN_TICKET_CRC32_KERNELS_H_
#define KORVEN_TICKET_CRC32_KERNELS_H_

#include <cstddef>
#include <cstdint>

// Bytes FileCrc32 reads at a time into its page-aligned buffer: a multiple of
// the page size, small enough to stay in the second-level cache.
constexpr std::size_t kFileCrcBlockSize = 256 * 1024;

// Eight table look-ups per eight bytes; runs on every processor.
std::uint32_t Crc32Slice8(std::uint32_t crc, const void* data, std::size_t count);

// True when the processor has carry-less multiplication and SSE4.1.
bool Crc32ClmulSupported();
// Carry-less-multiply folding; only to be called when Crc32ClmulSupported().
std::uint32_t Crc32Clmul(std::uint32_t crc, const void* data, std::size_t count);

// True when the processor can also multiply 256-bit lanes (VPCLMULQDQ, AVX2).
bool Crc32WideClmulSupported();
// Folding in 256-bit lanes; only to be called when Crc32WideClmulSupported().
std::uint32_t Crc32WideClmul(std::uint32_t crc, const void* data, std::size_t count);

#endif  // KORVEN_TICKET_CRC32_KERNELS_H_
