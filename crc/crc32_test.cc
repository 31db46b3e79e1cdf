/*
 * Holds the CRC-32 folds against a byte-wise reference built on Crc32Update, after pinning that
 * reference to fixed table entries and known checksums. The parameterized suite runs its tests
 * once for Crc32Block and once for each kernel, varying length, alignment, start register and the
 * way the data is cut. Crc32Shift is compared with folding real zeros and, for lengths too long to
 * fold, with itself. The random generators have fixed seeds, so a failing case comes back on the
 * next run.
 */
#include "crc/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "crc/crc32_kernels.h"

// Test names and failures show the kernel's name, not its bytes.
void PrintTo(const Crc32Kernel& kernel, std::ostream* os) { *os << kernel.name; }

namespace {

std::uint32_t ReferenceCrc(std::uint32_t crc, const unsigned char* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) crc = Crc32Update(data[i], crc);
  return crc;
}

// Starts from the register FFFFFFFFh and, like the folds under test, leaves out the final
// inversion.
std::uint32_t ReferenceCrc(const std::string& bytes) {
  return ReferenceCrc(0xFFFFFFFF, reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size());
}

// Takes one draw per byte, so a changed count also changes what later draws from the same
// generator give.
std::string RandomBytes(std::size_t count, std::mt19937& random) {
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The period 251 is prime and so never lines up with a 16, 64 or 256-byte stride: byte 256 holds
// 5, not 0 again. Blocks folded in the wrong order therefore change the result.
std::string PatternBytes(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

TEST(Crc32Test, TableIsTheReflectedPolynomialTable) {
  EXPECT_EQ(Crc32Table[0], 0x00000000u);
  EXPECT_EQ(Crc32Table[1], 0x77073096u);
  EXPECT_EQ(Crc32Table[128], 0xEDB88320u);
  // A register step is linear, so entry 255 is the xor of the eight one-bit entries 1, 2, 4 up to
  // 128.
  EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
}

// The register is the standard CRC-32 without its final inversion.
TEST(Crc32Test, KnownVectors) {
  const struct {
    std::string bytes;
    std::uint32_t standard_crc;
  } cases[] = {
      {"", 0x00000000},
      {"a", 0xE8B7BE43},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
      {PatternBytes(10000), 0xA5BB3071},  // long enough for every fast path
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.bytes.size()));
    // Expected is the inverted checksum: for the empty text FFFFFFFFh, the start register
    // untouched, and for "123456789" 340BC6D9h.
    EXPECT_EQ(ReferenceCrc(c.bytes), ~c.standard_crc);
    EXPECT_EQ(Crc32Block(0xFFFFFFFF, c.bytes.data(), c.bytes.size()), ~c.standard_crc);
  }
}

bool Always() { return true; }

// Every kernel, and Crc32Block, which folds with the one this processor
// runs.
std::vector<Crc32Kernel> KernelsToTest() {
  std::vector<Crc32Kernel> kernels = {{"Block", Crc32Block, Always}};
  for (const Crc32Kernel& kernel : Crc32Kernels()) kernels.push_back(kernel);
  return kernels;
}

class Crc32KernelTest : public testing::TestWithParam<Crc32Kernel> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a kernel's instructions are not
    // executed on a processor without them.
    if (!GetParam().supported()) GTEST_SKIP() << GetParam().name << " not supported here";
  }
  // Folds bytes[offset, offset + count) from an allocation that ends right
  // after them, so that a read past the end shows under the sanitizers.
  std::uint32_t FoldAt(std::uint32_t crc, const std::string& bytes, std::size_t offset) {
    // The offset moves the bytes within the block, not the choice of bytes. With no bytes and
    // offset 0 the block is empty and its data() may be null, so a kernel must not read when count
    // is 0.
    std::vector<unsigned char> block(bytes.size() + offset);
    std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
    return GetParam().fold(crc, block.data() + offset, bytes.size());
  }
};

TEST_P(Crc32KernelTest, EveryShortLengthAtEveryAlignment) {
  std::mt19937 random(1);
  const std::string bytes = RandomBytes(300, random);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // Lengths up to 300 cross the 64 and 256 bytes at which the carry-less kernels begin to fold in
  // lanes, with every tail of 0 to 15 bytes.
  for (std::size_t count = 0; count <= bytes.size(); ++count) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      SCOPED_TRACE("length " + std::to_string(count) + " offset " + std::to_string(offset));
      const std::string piece = bytes.substr(0, count);
      ASSERT_EQ(FoldAt(0xFFFFFFFF, piece, offset), ReferenceCrc(0xFFFFFFFF, data, count));
    }
  }
}

// Lengths around the strides of every lane count (64, 128 and 256 bytes and
// their multiples up to past 1024), at odd alignments, from a register that
// is not the start one.
TEST_P(Crc32KernelTest, AroundTheLaneStridesAtOddAlignments) {
  std::mt19937 random(4);
  const std::string bytes = RandomBytes(2200, random);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::vector<std::size_t> lengths;
  for (std::size_t count = 300; count <= 1100; ++count) lengths.push_back(count);
  // Around 2048 the main loop of the 512-bit kernel goes from six rounds to seven.
  for (std::size_t count = 2030; count <= 2200; ++count) lengths.push_back(count);
  for (std::size_t count : lengths) {
    for (std::size_t offset : {1, 7, 13}) {
      SCOPED_TRACE("length " + std::to_string(count) + " offset " + std::to_string(offset));
      ASSERT_EQ(FoldAt(0x12345678, bytes.substr(0, count), offset),
                ReferenceCrc(0x12345678, data, count));
    }
  }
}

TEST_P(Crc32KernelTest, RandomLengthsOffsetsAndStartRegisters) {
  std::mt19937 random(2);
  // The last length leaves 13 bytes after the 16-byte blocks, which the carry-less kernels hand to
  // Crc32Slice8: one step of eight and five single bytes.
  std::vector<std::size_t> lengths = {4095, 4096, 4097, 65535, 65536, 1 << 20, (1 << 20) + 13};
  for (int i = 0; i < 200; ++i) lengths.push_back(random() % 8192);
  for (std::size_t count : lengths) {
    const std::string bytes = RandomBytes(count, random);
    const std::size_t offset = random() % 64;
    const std::uint32_t start = static_cast<std::uint32_t>(random());
    SCOPED_TRACE("length " + std::to_string(count) + " offset " + std::to_string(offset) +
                 " start " + std::to_string(start));
    ASSERT_EQ(FoldAt(start, bytes, offset),
              ReferenceCrc(start, reinterpret_cast<const unsigned char*>(bytes.data()), count));
  }
}

// Feeding a text in pieces gives the register of feeding it whole.
TEST_P(Crc32KernelTest, RandomSplits) {
  std::mt19937 random(3);
  for (int round = 0; round < 100; ++round) {
    const std::string bytes = RandomBytes(random() % 20000, random);
    std::vector<std::size_t> cuts = {0, bytes.size()};
    // Adds none to five cuts. The + 1 allows a cut at the very end and avoids a modulo by zero
    // when the text is empty.
    for (auto i = random() % 6; i > 0; --i) cuts.push_back(random() % (bytes.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    std::uint32_t crc = 0xFFFFFFFF;
    std::string trace = "length " + std::to_string(bytes.size()) + " cuts";
    // Sorted cuts give adjoining pieces that cover the text: 0, 4, 4, 10 makes pieces of 4, 0 and
    // 6 bytes. The empty one must leave the register as it is.
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      trace += " " + std::to_string(cuts[i]);
      crc = GetParam().fold(crc, bytes.data() + cuts[i], cuts[i + 1] - cuts[i]);
    }
    SCOPED_TRACE(trace);
    ASSERT_EQ(crc, ReferenceCrc(bytes));
  }
}

// Carrying a register over n zero bytes is folding n zeros into it, and
// carries add up, past any length a test could fold.
TEST(Crc32ShiftTest, CarriesOverZeroBytes) {
  std::mt19937 random(5);
  constexpr std::size_t kBlock = 256 * 1024;
  const std::string zeros(3 * kBlock + 5, '\0');
  const auto* data = reinterpret_cast<const unsigned char*>(zeros.data());
  // 1000 has six bits set and so multiplies six powers together, while kBlock is 2^18 and needs
  // just one.
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4},
                            std::size_t{1000}, kBlock, zeros.size()}) {
    const std::uint32_t start = static_cast<std::uint32_t>(random());
    SCOPED_TRACE("length " + std::to_string(count));
    EXPECT_EQ(Crc32Shift(start, count), ReferenceCrc(start, data, count));
  }
  // From 2^31 on the power index passes 31 and wraps: bit 31 asks for k = 34, which is entry 2.
  // The largest length is 2^62 - 1, so adding a 32-bit second cannot overflow.
  for (std::uint64_t first :
       {std::uint64_t{1} << 31, (std::uint64_t{1} << 40) + 3, ~std::uint64_t{0} >> 2}) {
    const std::uint64_t second = random();
    const std::uint32_t start = static_cast<std::uint32_t>(random());
    SCOPED_TRACE("lengths " + std::to_string(first) + " and " + std::to_string(second));
    EXPECT_EQ(Crc32Shift(Crc32Shift(start, first), second), Crc32Shift(start, first + second));
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, Crc32KernelTest, testing::ValuesIn(KernelsToTest()),
                         [](const testing::TestParamInfo<Crc32Kernel>& kernel) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // wants each name once, which binds the names in the kernel table too.
                           return std::string(kernel.param.name);
                         });

}  // namespace
