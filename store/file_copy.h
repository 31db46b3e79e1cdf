// Block copy of one open file into another through one page-aligned heap
// buffer: the copying half of moving a file between file systems.
#ifndef KORVEN_STORE_FILE_COPY_H_
#define KORVEN_STORE_FILE_COPY_H_

#include <cstddef>

#include "dos/aligned_buffer.h"
#include "dos/dos.h"
#include "dos/dos_file.h"

// A whole number of pages: the kernel copies page-aligned blocks of this
// size several times faster than odd-sized ones.
constexpr std::size_t kCopyBufferSize = std::size_t{1} << 20;
constexpr std::size_t kCopyBufferAlignment = 4096;
// A copy is refused only when less than one classic 65535-byte transfer
// block is free; the run's memory check at start leaves room for that.
constexpr std::size_t kCopyMemoryNeeded = 65535;
// With less than kCopyBufferSize free, the largest whole number of pages
// within kCopyMemoryNeeded.
constexpr std::size_t kSmallCopyBufferSize =
    kCopyMemoryNeeded / kCopyBufferAlignment * kCopyBufferAlignment;

// The copy buffer, taken only when the host has room for it and given back
// when the owner goes.
class CopyBuffer {
 public:
  explicit CopyBuffer(Dos& dos);
  CopyBuffer(const CopyBuffer&) = delete;
  CopyBuffer& operator=(const CopyBuffer&) = delete;
  // False when the memory could not be had.
  bool ok() const { return size_ != 0; }
  char* data() const { return reinterpret_cast<char*>(memory_.data()); }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  AlignedBuffer memory_;
};

enum class CopyResult { kDone, kReadError, kWriteError };

// Copies source, just opened, up to the size it had at the start, to target,
// then forces target to stable storage and closes it. kDone: target is
// complete, on disk and closed. kReadError: a read failed, or the source
// ended early. kWriteError: a write was short or failed, or the commit or
// the close of target failed. failure, when given, gets the failing call's
// status (kDosDiskFull for a short write, kDosReadFault for a source that
// ended early). Files still open are the caller's to close.
CopyResult CopyFileData(DosFile& source, DosFile& target, const CopyBuffer& buffer,
                        DosStatus* failure = nullptr);

#endif  // KORVEN_STORE_FILE_COPY_H_
