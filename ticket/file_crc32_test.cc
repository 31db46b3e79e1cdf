#include "ticket/file_crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "crc/crc32.h"
#include "crc/crc32_kernels.h"
#include "testing/test_hosts.h"

namespace {

std::uint32_t ReferenceCrc(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char byte : bytes) crc = Crc32Update(static_cast<std::uint8_t>(byte), crc);
  return crc;
}

std::string PatternBytes(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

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
  // Viewed where the page cache holds it, in two views.
  const std::string viewed_ = PatternBytes(kFileCrcViewFrom + kFileCrcViewBytes + 1234);
  // Read and folded by several threads, a few blocks each, or viewed on one
  // processor.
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
      {"viewed", viewed_, ReferenceCrc(viewed_)},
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
  for (const Crc32Kernel& kernel : Crc32Kernels()) {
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
    CountingDos counting(dos_);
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

// The same for a file that is viewed: open, size, two views, close. A
// failed size query only costs the view, a failed view is the file's read
// fault.
TEST_F(FileCrc32Test, FailingEachHostCallOfAViewedFile) {
  const std::string path = Write("file.bin", viewed_);
  CountingDos counting(dos_);
  ASSERT_EQ(FileCrc32(counting, path), ReferenceCrc(viewed_));
  ASSERT_EQ(counting.calls(), 5);
  for (int fail_at = 1; fail_at <= 5; ++fail_at) {
    SCOPED_TRACE("failing call " + std::to_string(fail_at));
    FaultyDos faulty(dos_, fail_at, kDosReadFault);
    OpenCountingDos files(faulty);
    const bool harmless = fail_at == 2 || fail_at == 5;
    DosStatus status = kDosOk;
    EXPECT_EQ(FileCrc32(files, path, &status), harmless ? ReferenceCrc(viewed_) : 0xFFFFFFFF);
    EXPECT_EQ(status, harmless ? kDosOk : kDosReadFault);
    EXPECT_EQ(files.opened, files.closed);
  }
}

}  // namespace
