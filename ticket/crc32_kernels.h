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
// From this size on the blocks are read and folded on several threads,
// when the processors allow. Starting and ending a thread costs about as
// much as folding a megabyte, so below 16 MiB one thread is as quick.
constexpr std::uint64_t kFileCrcParallelBytes = 64 * kFileCrcBlockSize;
// Threads that share a large file: the third keeps the reads ahead of a
// kernel that folds slower than the page cache gives out data.
constexpr std::size_t kFileCrcReaders = 3;

using CrcFold = std::uint32_t (*)(std::uint32_t crc, const void* data, std::size_t count);

// FileCrc32 with the given way of folding, so that each one can be held
// against the others over a whole file.
std::uint32_t FileCrc32With(Dos& dos, const std::string& path, CrcFold fold,
                            DosStatus* status = nullptr);

// crc carried over bytes zero bytes: with it the register of two pieces
// folded apart is Crc32Shift(first's, second's length) ^ second's from zero.
std::uint32_t Crc32Shift(std::uint32_t crc, std::uint64_t bytes);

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
