#include "store/file_copy.h"

#include <cstdint>

namespace {

// The buffer's size for the memory the host has free; 0 when too little.
std::size_t CopyBufferSizeFor(Dos& dos) {
  const std::uint64_t free_memory = dos.LargestFreeBlock();
  if (free_memory < kCopyMemoryNeeded) return 0;
  return free_memory >= kCopyBufferSize ? kCopyBufferSize : kSmallCopyBufferSize;
}

}  // namespace

CopyBuffer::CopyBuffer(Dos& dos)
    : size_(CopyBufferSizeFor(dos)), memory_(size_, kCopyBufferAlignment) {
  if (memory_.data() == nullptr) size_ = 0;
}

CopyResult CopyFileData(DosFile& source, DosFile& target, const CopyBuffer& buffer) {
  Dos& dos = source.dos();
  // 64-bit counts: files beyond 2 GiB copy as any other.
  std::int64_t size = 0;
  if (dos.FileSize(source.handle(), size) != kDosOk) return CopyResult::kReadError;
  std::int64_t copied = 0;
  while (copied < size) {
    std::size_t got = 0;
    if (dos.ReadFile(source.handle(), buffer.data(), buffer.size(), got) != kDosOk) {
      return CopyResult::kReadError;
    }
    // The source shrank while it was being copied.
    if (got == 0) return CopyResult::kReadError;
    copied += static_cast<std::int64_t>(got);
    std::size_t written = 0;
    if (dos.WriteFile(target.handle(), buffer.data(), got, written) != kDosOk ||
        written != got) {
      return CopyResult::kWriteError;
    }
  }
  if (dos.CommitFile(target.handle()) != kDosOk) return CopyResult::kWriteError;
  if (target.Close() != kDosOk) return CopyResult::kWriteError;
  return CopyResult::kDone;
}
