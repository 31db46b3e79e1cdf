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

CopyResult CopyFileData(DosFile& source, DosFile& target, const CopyBuffer& buffer,
                        DosStatus* failure) {
  Dos& dos = source.dos();
  const auto failed = [failure](CopyResult result, DosStatus status) {
    if (failure != nullptr) *failure = status;
    return result;
  };
  // 64-bit counts: files beyond 2 GiB copy as any other.
  std::int64_t size = 0;
  DosStatus status = dos.FileSize(source.handle(), size);
  if (status != kDosOk) return failed(CopyResult::kReadError, status);
  std::int64_t copied = 0;
  while (copied < size) {
    std::size_t got = 0;
    status = dos.ReadFile(source.handle(), buffer.data(), buffer.size(), got);
    if (status != kDosOk) return failed(CopyResult::kReadError, status);
    // The source shrank while it was being copied.
    if (got == 0) return failed(CopyResult::kReadError, kDosReadFault);
    copied += static_cast<std::int64_t>(got);
    std::size_t written = 0;
    status = dos.WriteFile(target.handle(), buffer.data(), got, written);
    if (status != kDosOk) return failed(CopyResult::kWriteError, status);
    // A write that takes fewer bytes than it was given has met the end of
    // the room on the disk.
    if (written != got) return failed(CopyResult::kWriteError, kDosDiskFull);
  }
  status = dos.CommitFile(target.handle());
  if (status != kDosOk) return failed(CopyResult::kWriteError, status);
  status = target.Close();
  if (status != kDosOk) return failed(CopyResult::kWriteError, status);
  return CopyResult::kDone;
}
