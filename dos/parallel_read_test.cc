#include "dos/parallel_read.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "dos/dos_file.h"
#include "testing/test_hosts.h"

namespace {

constexpr std::size_t kBlock = 4096;

std::string PatternBytes(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 253);
  return bytes;
}

// What the readers handed over, kept by offset, and whether each reader's
// blocks came in increasing offset and none came twice.
class Collected {
 public:
  BlockConsumer Consumer() {
    return [this](std::size_t reader, std::int64_t offset, const unsigned char* data,
                  std::size_t count) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (blocks_.count(offset) != 0) in_order_ = false;
      blocks_[offset].assign(reinterpret_cast<const char*>(data), count);
      auto last = last_offset_.find(reader);
      if (last != last_offset_.end() && last->second >= offset) in_order_ = false;
      last_offset_[reader] = offset;
    };
  }
  // The blocks one after the other, as long as each starts where the last
  // ended.
  std::string Joined() const {
    std::string bytes;
    for (const auto& [offset, block] : blocks_) {
      if (offset != static_cast<std::int64_t>(bytes.size())) break;
      bytes += block;
    }
    return bytes;
  }
  std::size_t blocks() const { return blocks_.size(); }
  std::size_t readers() const { return last_offset_.size(); }
  bool in_order() const { return in_order_; }

 private:
  std::mutex mutex_;
  std::map<std::int64_t, std::string> blocks_;
  std::map<std::size_t, std::int64_t> last_offset_;
  bool in_order_ = true;
};

// Gives at most a few bytes per read.
class ShortReadDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus ReadFileAt(DosHandle handle, std::int64_t offset, void* buffer, std::size_t count,
                       std::size_t& got) override {
    return target_.ReadFileAt(handle, offset, buffer, std::min<std::size_t>(count, 1000), got);
  }
};

class ParallelReadTest : public testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    WriteFileBytes(dir_ / "file.bin", bytes);
    return dir_ / "file.bin";
  }
  TempDir dir_;
  HostDos dos_;
};

// The positional read the threads share: it reads where it is told, in
// any order, and nothing past the end.
TEST_F(ParallelReadTest, ReadAtAnOffsetInAnyOrder) {
  const std::string path = Write("0123456789");
  DosFile file(dos_);
  ASSERT_EQ(file.Open(path, OpenMode::kRead), kDosOk);
  char data[16] = {};
  std::size_t got = 0;
  const struct {
    std::int64_t offset;
    std::size_t count;
    std::string bytes;
  } cases[] = {{4, 3, "456"}, {7, 16, "789"}, {10, 4, ""}, {12, 4, ""}, {0, 2, "01"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset));
    EXPECT_EQ(dos_.ReadFileAt(file.handle(), c.offset, data, c.count, got), kDosOk);
    EXPECT_EQ(std::string(data, got), c.bytes);
  }
}

// Sizes around the block, for one reader, a few and more readers than
// blocks, with whole and with short reads.
TEST_F(ParallelReadTest, HandsOverEveryByteOnceAndEachReadersInOrder) {
  ShortReadDos short_reads(dos_);
  for (std::size_t size :
       {std::size_t{1}, kBlock - 1, kBlock, kBlock + 1, 7 * kBlock, 40 * kBlock + 77}) {
    const std::string expected = PatternBytes(size);
    const std::string path = Write(expected);
    for (std::size_t readers : {1, 3, 64}) {
      for (Dos* dos : {static_cast<Dos*>(&dos_), static_cast<Dos*>(&short_reads)}) {
        SCOPED_TRACE("size " + std::to_string(size) + ", readers " + std::to_string(readers) +
                     (dos == &dos_ ? "" : ", short reads"));
        DosFile file(*dos);
        ASSERT_EQ(file.Open(path, OpenMode::kRead), kDosOk);
        Collected collected;
        EXPECT_EQ(ReadInParallel(*dos, file.handle(), static_cast<std::int64_t>(size), kBlock,
                                 readers, collected.Consumer()),
                  kDosOk);
        EXPECT_EQ(collected.Joined(), expected);
        EXPECT_EQ(collected.blocks(), (size + kBlock - 1) / kBlock);
        EXPECT_LE(collected.readers(), readers);
        EXPECT_TRUE(collected.in_order());
      }
    }
  }
}

TEST_F(ParallelReadTest, FileShorterThanTheSizeFails) {
  const std::string path = Write(PatternBytes(5 * kBlock + 10));
  DosFile file(dos_);
  ASSERT_EQ(file.Open(path, OpenMode::kRead), kDosOk);
  for (std::int64_t size : {5 * kBlock + 11, 6 * kBlock + 1, 9 * kBlock}) {
    SCOPED_TRACE("size " + std::to_string(size));
    Collected collected;
    EXPECT_EQ(ReadInParallel(dos_, file.handle(), size, kBlock, 3, collected.Consumer()),
              kDosReadFault);
    EXPECT_TRUE(collected.in_order());
  }
}

// Whichever read fails, its status is the result, and no block is handed
// over twice or out of order.
TEST_F(ParallelReadTest, FailedReadEndsTheReading) {
  const std::string expected = PatternBytes(12 * kBlock);
  const std::string path = Write(expected);
  for (int fail_at = 1; fail_at <= 12; ++fail_at) {
    SCOPED_TRACE("failing read " + std::to_string(fail_at));
    DosFile file(dos_);
    ASSERT_EQ(file.Open(path, OpenMode::kRead), kDosOk);
    FaultyDos faulty(dos_, fail_at, kDosReadFault);
    Collected collected;
    EXPECT_EQ(ReadInParallel(faulty, file.handle(), static_cast<std::int64_t>(expected.size()),
                             kBlock, 3, collected.Consumer()),
              kDosReadFault);
    EXPECT_TRUE(faulty.failed());
    EXPECT_LT(collected.blocks(), 12u);
    EXPECT_TRUE(collected.in_order());
  }
}

}  // namespace
