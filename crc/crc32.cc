// The CRC-32 register of the reflected polynomial EDB88320h: the byte-wise
// reference and the fast block fold built on it.
#include "crc/crc32.h"

#include "crc/crc32_kernels.h"

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320;

using CrcTable = std::array<std::uint32_t, 256>;

// tables[k][i]: the register change of byte i followed by k zero bytes.
constexpr std::array<CrcTable, 8> MakeSliceTables() {
  std::array<CrcTable, 8> tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    // Entry i is the register i after eight single-bit steps. For i = 128 seven shifts bring its
    // one bit to the bottom and the eighth shifts it out for the polynomial, so the entry is
    // EDB88320h itself.
    std::uint32_t r = i;
    for (int bit = 0; bit < 8; ++bit) r = (r >> 1) ^ ((r & 1) != 0 ? kReflectedPolynomial : 0);
    tables[0][i] = r;
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      // One more zero byte is one more table step, so row k needs row k - 1 finished.
      tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    }
  }
  return tables;
}

constexpr std::array<CrcTable, 8> kSliceTables = MakeSliceTables();

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters.
std::uint32_t LoadLittleEndian32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

bool Always() { return true; }

constexpr Crc32Kernel kKernels[] = {
    {"Armv8", Crc32Armv8, Crc32Armv8Supported},
    {"Clmul512", Crc32Clmul512, Crc32Clmul512Supported},
    {"WideClmul", Crc32WideClmul, Crc32WideClmulSupported},
    {"Clmul", Crc32Clmul, Crc32ClmulSupported},
    {"Slice8", Crc32Slice8, Always},
};

CrcFold PickKernel() {
  for (const Crc32Kernel& kernel : kKernels)
    if (kernel.supported()) return kernel.fold;
  return Crc32Slice8;
}

}  // namespace

const std::array<std::uint32_t, 256> Crc32Table = kSliceTables[0];

std::uint32_t Crc32Update(std::uint8_t byte, std::uint32_t crc) {
  return (crc >> 8) ^ Crc32Table[(crc ^ byte) & 0xFF];
}

std::uint32_t Crc32Slice8(std::uint32_t crc, const void* data, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  const auto& t = kSliceTables;
  for (; count >= 8; p += 8, count -= 8) {
    // The register overlaps only the first four bytes. The first byte still has seven behind it
    // and goes through t[7]; the eighth has none and goes through t[0].
    const std::uint32_t low = crc ^ LoadLittleEndian32(p);
    const std::uint32_t high = LoadLittleEndian32(p + 4);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^
          t[0][high >> 24];
  }
  for (; count > 0; ++p, --count) crc = Crc32Update(*p, crc);
  return crc;
}

std::span<const Crc32Kernel> Crc32Kernels() { return kKernels; }

std::uint32_t Crc32Block(std::uint32_t crc, const void* data, std::size_t count) {
  // Picked on the first call and kept; C++ runs this initialization once even when threads race
  // for it.
  static const CrcFold kernel = PickKernel();
  return kernel(crc, data, count);
}
