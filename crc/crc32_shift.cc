// Carrying a CRC-32 register over zero bytes, so that the registers of
// pieces folded apart can be joined: the register of A then B is A's
// carried over B's length, XOR B's folded from zero. Carrying over n bytes
// multiplies by x^(8n) modulo the polynomial, from the powers x^(2^k),
// which are made once.
#include <array>

#include "crc/crc32_kernels.h"

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320;
constexpr std::uint32_t kOne = 0x80000000;  // x^0, bits reflected

// a * b modulo the polynomial, both reflected.
constexpr std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = kOne; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) product ^= b;
    b = (b & 1) != 0 ? (b >> 1) ^ kReflectedPolynomial : b >> 1;
  }
  return product;
}

// powers[k] = x^(2^k). The polynomial's x has an order dividing 2^32 - 1,
// so x^(2^32) is x again and 32 powers serve every exponent.
constexpr std::array<std::uint32_t, 32> MakePowers() {
  std::array<std::uint32_t, 32> powers{};
  powers[0] = kOne >> 1;  // x^1
  for (std::size_t k = 1; k < powers.size(); ++k) {
    powers[k] = MultiplyModP(powers[k - 1], powers[k - 1]);
  }
  return powers;
}

constexpr std::array<std::uint32_t, 32> kPowers = MakePowers();

}  // namespace

std::uint32_t Crc32Shift(std::uint32_t crc, std::uint64_t bytes) {
  // x^(8 * bytes): each bit of bytes picks a power from x^8 on.
  for (std::size_t k = 3; bytes != 0; ++k, bytes >>= 1) {
    if ((bytes & 1) != 0) crc = MultiplyModP(kPowers[k % kPowers.size()], crc);
  }
  return crc;
}
