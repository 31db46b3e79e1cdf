// CRC-32 by the ARMv8 CRC32 instructions, which fold the same reflected
// polynomial EDB88320h into the register without conditioning it, eight
// bytes at a time.
#include "crc/crc32_kernels.h"

#if defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <arm_acle.h>
#include <asm/hwcap.h>
#include <sys/auxv.h>

#include <cstring>

bool Crc32Armv8Supported() { return (getauxval(AT_HWCAP) & HWCAP_CRC32) != 0; }

__attribute__((target("+crc"))) std::uint32_t Crc32Armv8(std::uint32_t crc, const void* data,
                                                         std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (; count >= 8; p += 8, count -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    crc = __crc32d(crc, word);
  }
  for (; count > 0; ++p, --count) crc = __crc32b(crc, *p);
  return crc;
}

#else  // not an aarch64 processor

bool Crc32Armv8Supported() { return false; }

std::uint32_t Crc32Armv8(std::uint32_t crc, const void* data, std::size_t count) {
  return Crc32Slice8(crc, data, count);
}

#endif
