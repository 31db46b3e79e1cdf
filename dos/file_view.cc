#include "dos/file_view.h"

#include <algorithm>

#include "dos/aligned_buffer.h"

namespace {

constexpr std::size_t kPageSize = 4096;

}  // namespace

DosStatus ViewFileByReading(Dos& dos, DosHandle handle, std::int64_t offset, std::size_t count,
                            const FileViewConsumer& use) {
  if (count == 0) return kDosOk;
  AlignedBuffer buffer(std::min(count, kFileViewReadBlock), kPageSize);
  if (buffer.data() == nullptr) return kDosNotEnoughMemory;
  while (count > 0) {
    const std::size_t wanted = std::min(count, kFileViewReadBlock);
    std::size_t got = 0;
    const DosStatus read = dos.ReadFileAt(handle, offset, buffer.data(), wanted, got);
    if (read != kDosOk) return read;
    if (got < wanted) return kDosReadFault;
    use(buffer.data(), got);
    offset += static_cast<std::int64_t>(got);
    count -= got;
  }
  return kDosOk;
}
