// The ways Crc32Block can fold bytes into a CRC-32 register, exposed so that
// each one can be held against Crc32Update on its own.
#ifndef KORVEN_TICKET_CRC32_KERNELS_H_
#define KORVEN_TICKET_CRC32_KERNELS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dos.h"

// Bytes FileCrc32 reads at a time into its page-aligned buffer: a multiple of
// the page size, small enough to stay in the second-level cache.
constexpr std::size_t kFileCrcBlockSize = 256 * 1024;
// From this size on a second thread reads ahead, into a ring of this many
// blocks: the ring is full before the thread has cost more than it gains.
constexpr std::size_t kFileCrcReadAheadBlocks = 8;
constexpr std::uint64_t kFileCrcReadAheadBytes = kFileCrcReadAheadBlocks * kFileCrcBlockSize;

using CrcFold = std::uint32_t (*)(std::uint32_t crc, const void* data, std::size_t count);

// FileCrc32 with the given way of folding, so that each one can be held
// against the others over a whole file.
std::uint32_t FileCrc32With(Dos& dos, const std::string& path, CrcFold fold,
                            bool* read_whole = nullptr);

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

// True on an aarch64 processor with the ARMv8 CRC32 instructions.
bool Crc32Armv8Supported();
// Folding by those instructions; only to be called when Crc32Armv8Supported().
std::uint32_t Crc32Armv8(std::uint32_t crc, const void* data, std::size_t count);

#endif  // KORVEN_TICKET_CRC32_KERNELS_H_
