#include "dos/read_ahead.h"

#include <string>

#include <gtest/gtest.h>

#include "dos/dos_file.h"
#include "dos/testing.h"

namespace {

constexpr std::size_t kBlock = 4096;
constexpr std::size_t kRing = 3;

std::string PatternBytes(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 253);
  return bytes;
}

class ReadAheadTest : public testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    WriteFileBytes(dir_ / "file.bin", bytes);
    return dir_ / "file.bin";
  }
  // Everything Next hands out up to the end or a failure, and the status
  // that ended it.
  static DosStatus ReadAll(ReadAhead& ahead, std::string& bytes) {
    for (;;) {
      const unsigned char* data = nullptr;
      std::size_t got = 0;
      const DosStatus status = ahead.Next(data, got);
      if (status != kDosOk || got == 0) return status;
      bytes.append(reinterpret_cast<const char*>(data), got);
    }
  }
  TempDir dir_;
  HostDos dos_;
};

// Sizes around the block and around the ring, which the reader goes round
// several times for the largest.
TEST_F(ReadAheadTest, HandsOutTheWholeFileInOrder) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock, kRing * kBlock,
                           kRing * kBlock + 1, 10 * kRing * kBlock + 77}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string expected = PatternBytes(size);
    DosFile file(dos_);
    ASSERT_EQ(file.Open(Write(expected), OpenMode::kRead), kDosOk);
    ReadAhead ahead(dos_, file.handle(), kBlock, kRing);
    ASSERT_TRUE(ahead.ok());
    std::string bytes;
    EXPECT_EQ(ReadAll(ahead, bytes), kDosOk);
    EXPECT_EQ(bytes, expected);
    // The end stays the end.
    const unsigned char* data = nullptr;
    std::size_t got = 1;
    EXPECT_EQ(ahead.Next(data, got), kDosOk);
    EXPECT_EQ(got, 0u);
  }
}

// A failed read ends the blocks after those read before it, and no read
// follows it.
TEST_F(ReadAheadTest, FailedReadComesInItsPlace) {
  const std::string expected = PatternBytes(10 * kBlock);
  DosFile file(dos_);
  ASSERT_EQ(file.Open(Write(expected), OpenMode::kRead), kDosOk);
  FaultyDos faulty(dos_, 6, kDosReadFault);
  std::string bytes;
  {
    ReadAhead ahead(faulty, file.handle(), kBlock, kRing);
    EXPECT_EQ(ReadAll(ahead, bytes), kDosReadFault);
    const unsigned char* data = nullptr;
    std::size_t got = 0;
    EXPECT_EQ(ahead.Next(data, got), kDosReadFault);
  }
  EXPECT_EQ(bytes, expected.substr(0, 5 * kBlock));
  EXPECT_EQ(faulty.calls(), 6);
}

// A consumer that leaves early, with the reader waiting on a full ring or
// still reading, stops it without a hang.
TEST_F(ReadAheadTest, LeavingEarlyStopsTheReader) {
  const std::string path = Write(PatternBytes(50 * kBlock));
  for (int taken = 0; taken < 3; ++taken) {
    SCOPED_TRACE("blocks taken " + std::to_string(taken));
    DosFile file(dos_);
    ASSERT_EQ(file.Open(path, OpenMode::kRead), kDosOk);
    ReadAhead ahead(dos_, file.handle(), kBlock, kRing);
    for (int i = 0; i < taken; ++i) {
      const unsigned char* data = nullptr;
      std::size_t got = 0;
      ASSERT_EQ(ahead.Next(data, got), kDosOk);
      ASSERT_EQ(got, kBlock);
    }
  }
}

}  // namespace
