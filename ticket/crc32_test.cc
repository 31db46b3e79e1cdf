#include "ticket/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "testing/test_hosts.h"
#include "ticket/crc32_kernels.h"

namespace {

std::uint32_t ReferenceCrc(std::uint32_t crc, const unsigned char* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) crc = Crc32Update(data[i], crc);
  return crc;
}

std::uint32_t ReferenceCrc(const std::string& bytes) {
  return ReferenceCrc(0xFFFFFFFF, reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size());
}

std::string RandomBytes(std::size_t count, std::mt19937& random) {
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string PatternBytes(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

TEST(Crc32Test, TableIsTheReflectedPolynomialTable) {
  EXPECT_EQ(Crc32Table[0], 0x00000000u);
  EXPECT_EQ(Crc32Table[1], 0x77073096u);
  EXPECT_EQ(Crc32Table[128], 0xEDB88320u);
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
    EXPECT_EQ(ReferenceCrc(c.bytes), ~c.standard_crc);
    EXPECT_EQ(Crc32Block(0xFFFFFFFF, c.bytes.data(), c.bytes.size()), ~c.standard_crc);
  }
}

struct Kernel {
  const char* name;
  std::uint32_t (*fold)(std::uint32_t, const void*, std::size_t);
  bool (*supported)();
};

// Test names and failures show the kernel's name, not its bytes.
void PrintTo(const Kernel& kernel, std::ostream* os) { *os << kernel.name; }

bool Always() { return true; }

class Crc32KernelTest : public testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    if (!GetParam().supported()) GTEST_SKIP() << GetParam().name << " not supported here";
  }
  // Folds bytes[offset, offset + count) from an allocation that ends right
  // after them, so that a read past the end shows under the sanitizers.
  std::uint32_t FoldAt(std::uint32_t crc, const std::string& bytes, std::size_t offset) {
    std::vector<unsigned char> block(bytes.size() + offset);
    std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
    return GetParam().fold(crc, block.data() + offset, bytes.size());
  }
};

TEST_P(Crc32KernelTest, EveryShortLengthAtEveryAlignment) {
  std::mt19937 random(1);
  const std::string bytes = RandomBytes(300, random);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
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
    for (auto i = random() % 6; i > 0; --i) cuts.push_back(random() % (bytes.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    std::uint32_t crc = 0xFFFFFFFF;
    std::string trace = "length " + std::to_string(bytes.size()) + " cuts";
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
  const std::string zeros(3 * kFileCrcBlockSize + 5, '\0');
  const auto* data = reinterpret_cast<const unsigned char*>(zeros.data());
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4},
                            std::size_t{1000}, kFileCrcBlockSize, zeros.size()}) {
    const std::uint32_t start = static_cast<std::uint32_t>(random());
    SCOPED_TRACE("length " + std::to_string(count));
    EXPECT_EQ(Crc32Shift(start, count), ReferenceCrc(start, data, count));
  }
  for (std::uint64_t first :
       {std::uint64_t{1} << 31, (std::uint64_t{1} << 40) + 3, ~std::uint64_t{0} >> 2}) {
    const std::uint64_t second = random();
    const std::uint32_t start = static_cast<std::uint32_t>(random());
    SCOPED_TRACE("lengths " + std::to_string(first) + " and " + std::to_string(second));
    EXPECT_EQ(Crc32Shift(Crc32Shift(start, first), second), Crc32Shift(start, first + second));
  }
}

const Kernel kKernels[] = {
    {"Block", Crc32Block, Always},
    {"Slice8", Crc32Slice8, Always},
    {"Clmul", Crc32Clmul, Crc32ClmulSupported},
    {"WideClmul", Crc32WideClmul, Crc32WideClmulSupported},
    {"Armv8", Crc32Armv8, Crc32Armv8Supported},
};

INSTANTIATE_TEST_SUITE_P(Kernels, Crc32KernelTest, testing::ValuesIn(kKernels),
                         [](const testing::TestParamInfo<Kernel>& kernel) {
                           return std::string(kernel.param.name);
                         });

// Hands out at most a few bytes per read, as a pipe or a slow device may.
class ShortReadDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus ReadFile(DosHandle handle, void* buffer, std::size_t count, std::size_t& got) override {
    return target_.ReadFile(handle, buffer, std::min<std::size_t>(count, 4099), got);
  }
  DosStatus ReadFileAt(DosHandle handle, std::int64_t offset, void* buffer, std::size_t count,
                       std::size_t& got) override {
    return target_.ReadFileAt(handle, offset, buffer, std::min<std::size_t>(count, 4099), got);
  }
};

class FileCrc32Test : public testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteFileBytes(dir_ / name, bytes);
    return dir_ / name;
  }
  TempDir dir_;
  HostDos dos_;
  // Several read blocks, and a part block at the end.
  const std::string large_ = PatternBytes(3 * kFileCrcBlockSize + 1234);
  // Read and folded by several threads, a few blocks each.
  const std::string huge_ = PatternBytes(kFileCrcParallelBytes + 3 * kFileCrcBlockSize + 1234);
};

TEST_F(FileCrc32Test, RegisterOfTheWholeFile) {
  const struct {
    const char* name;
    std::string bytes;
    std::uint32_t expected;
  } cases[] = {
      {"empty", "", 0xFFFFFFFF},
      {"check", "123456789", 0x340BC6D9},
      {"one block", PatternBytes(kFileCrcBlockSize), ReferenceCrc(PatternBytes(kFileCrcBlockSize))},
      {"several blocks", large_, ReferenceCrc(large_)},
      {"read in parallel", huge_, ReferenceCrc(huge_)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileCrc32(dos_, Write("file.bin", c.bytes)), c.expected);
  }
}

TEST_F(FileCrc32Test, ShortReadsStillFoldTheWholeFile) {
  ShortReadDos short_reads(dos_);
  EXPECT_EQ(FileCrc32(short_reads, Write("file.bin", large_)), ReferenceCrc(large_));
  EXPECT_EQ(FileCrc32(short_reads, Write("file.bin", huge_)), ReferenceCrc(huge_));
}

TEST_F(FileCrc32Test, EveryKernelGivesTheSameFileRegister) {
  const std::string path = Write("file.bin", huge_);
  const std::uint32_t expected = ReferenceCrc(huge_);
  for (const Kernel& kernel : kKernels) {
    SCOPED_TRACE(kernel.name);
    if (kernel.supported()) {
      EXPECT_EQ(FileCrc32With(dos_, path, kernel.fold), expected);
    }
  }
}

// A read-only file reads as any other; what cannot be opened or read has no
// CRC, only a status, and gives the start register, which is also an empty
// file's.
TEST_F(FileCrc32Test, ReadsReadOnlyFilesAndReportsWhatCannotBeRead) {
  const std::string read_only = Write("ro.bin", "123456789");
  SetReadOnly(read_only, true);
  DosStatus status = kDosGeneralFailure;
  EXPECT_EQ(FileCrc32(dos_, read_only, &status), 0x340BC6D9u);
  EXPECT_EQ(status, kDosOk);
  SetReadOnly(read_only, false);
  EXPECT_EQ(FileCrc32(dos_, Write("empty.bin", ""), &status), 0xFFFFFFFFu);
  EXPECT_EQ(status, kDosOk);

  const struct {
    const char* name;
    std::string path;
    DosStatus status;
  } unreadable[] = {
      {"missing", dir_ / "missing.bin", kDosFileNotFound},
      {"directory", dir_.path(), kDosAccessDenied},
  };
  for (const auto& c : unreadable) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileCrc32(dos_, c.path, &status), 0xFFFFFFFFu);
    EXPECT_EQ(status, c.status);
  }
  if (MakeSymlink(read_only, dir_ / "link.bin")) {
    EXPECT_EQ(FileCrc32(dos_, dir_ / "link.bin", &status), 0xFFFFFFFFu);
    EXPECT_EQ(status, kDosAccessDenied) << "a link is never followed";
  }
}

// Fails each host call of one run in turn, read by one thread and by
// several: a failed open or read gives the start register and its status, a failed close
// does not spoil the result, and every file opened is closed. A failed size
// query (the second call) only costs the parallel reading.
TEST_F(FileCrc32Test, FailingEachHostCall) {
  for (const std::string* bytes : {&large_, &huge_}) {
    SCOPED_TRACE("size " + std::to_string(bytes->size()));
    const std::string path = Write("file.bin", *bytes);
    FaultyDos counting(dos_, 0);
    ASSERT_EQ(FileCrc32(counting, path), ReferenceCrc(*bytes));
    const int calls = counting.calls();
    ASSERT_GE(calls, 6);  // open, size, four reads at least, close
    for (int fail_at = 1; fail_at <= calls; ++fail_at) {
      SCOPED_TRACE("failing call " + std::to_string(fail_at) + " of " + std::to_string(calls));
      FaultyDos faulty(dos_, fail_at, kDosReadFault);
      OpenCountingDos files(faulty);
      const bool harmless = fail_at == 2 || fail_at == calls;
      const std::uint32_t expected = harmless ? ReferenceCrc(*bytes) : 0xFFFFFFFF;
      DosStatus status = kDosOk;
      EXPECT_EQ(FileCrc32(files, path, &status), expected);
      EXPECT_EQ(status, harmless ? kDosOk : kDosReadFault);
      EXPECT_TRUE(faulty.failed());
      EXPECT_EQ(files.opened, files.closed);
    }
  }
}

}  // namespace
