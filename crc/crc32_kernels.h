// The ways Crc32Block can fold bytes into a CRC-32 register, exposed so that
// each one can be held against Crc32Update on its own, and carrying a
// register over zero bytes, which joins registers folded apart.
#ifndef KORVEN_CRC_CRC32_KERNELS_H_
#define KORVEN_CRC_CRC32_KERNELS_H_

#include <cstddef>
#include <cstdint>
#include <span>

using CrcFold = std::uint32_t (*)(std::uint32_t crc, const void* data, std::size_t count);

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

// True when the processor can also multiply 512-bit lanes (VPCLMULQDQ with
// AVX-512) and the system saves their registers.
bool Crc32Clmul512Supported();
// Folding in 512-bit lanes; only to be called when Crc32Clmul512Supported().
std::uint32_t Crc32Clmul512(std::uint32_t crc, const void* data, std::size_t count);

// True on an aarch64 processor with the ARMv8 CRC32 instructions.
bool Crc32Armv8Supported();
// Folding by those instructions; only to be called when Crc32Armv8Supported().
std::uint32_t Crc32Armv8(std::uint32_t crc, const void* data, std::size_t count);

// A kernel by name, with the test of whether this processor can run it.
struct Crc32Kernel {
  const char* name;
  CrcFold fold;
  bool (*supported)();
};
// Every kernel, the quickest first: Crc32Block folds with the first one
// this processor supports. The last, Slice8, runs everywhere.
std::span<const Crc32Kernel> Crc32Kernels();

#endif  // KORVEN_CRC_CRC32_KERNELS_H_
