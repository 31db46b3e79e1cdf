// The CRC-32 register of a file: read block by block, on several threads at
// once for a large one, or viewed where the page cache holds it when one
// processor folds a large one, and folded on the widest kernel.
#include "ticket/file_crc32.h"

#include <algorithm>

#include "crc/crc32.h"
#include "dos/aligned_buffer.h"
#include "dos/dos_file.h"
#include "dos/host_processors.h"
#include "dos/parallel_read.h"

namespace {

constexpr std::uint32_t kStartRegister = 0xFFFFFFFF;
constexpr std::size_t kPageSize = 4096;

static_assert(kFileCrcBlockSize % kPageSize == 0);

// The register of a file read whole, or FFFFFFFFh for one that was not.
std::uint32_t Finish(DosStatus outcome, std::uint32_t crc, DosStatus* status) {
  if (status != nullptr) *status = outcome;
  return outcome == kDosOk ? crc : kStartRegister;
}

// [0, size) folded by several threads: each folds the blocks it reads into
// its own register, as if the other threads' blocks were zeros; carried to
// the file's end, the registers add up to the whole file's.
DosStatus FoldInParallel(Dos& dos, DosHandle handle, std::int64_t size, CrcFold fold,
                         std::uint32_t& crc) {
  struct alignas(64) Lane {  // a cache line each, so that no two threads share one
    std::uint32_t crc = 0;
    std::int64_t end = 0;
  };
  Lane lanes[kFileCrcReaders];
  const DosStatus read = ReadInParallel(
      dos, handle, size, kFileCrcBlockSize, kFileCrcReaders,
      [&lanes, fold](std::size_t reader, std::int64_t offset, const unsigned char* data,
                     std::size_t count) {
        Lane& lane = lanes[reader];
        lane.crc =
            fold(Crc32Shift(lane.crc, static_cast<std::uint64_t>(offset - lane.end)), data, count);
        lane.end = offset + static_cast<std::int64_t>(count);
      });
  if (read != kDosOk) return read;
  crc = Crc32Shift(crc, static_cast<std::uint64_t>(size));
  for (const Lane& lane : lanes)
    crc ^= Crc32Shift(lane.crc, static_cast<std::uint64_t>(size - lane.end));
  return kDosOk;
}

// [0, size) folded where the host holds it, a view at a time.
DosStatus FoldViewed(Dos& dos, DosHandle handle, std::int64_t size, CrcFold fold,
                     std::uint32_t& crc) {
  auto fold_piece = [&crc, fold](const unsigned char* data, std::size_t count) {
    crc = fold(crc, data, count);
  };
  for (std::int64_t offset = 0; offset < size;) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::int64_t>(size - offset, kFileCrcViewBytes));
    const DosStatus viewed = dos.ViewFileAt(handle, offset, count, fold_piece);
    if (viewed != kDosOk) return viewed;
    offset += static_cast<std::int64_t>(count);
  }
  return kDosOk;
}

// Everything from the position to the end, read a block at a time. A small
// file (size, when known) gets a buffer of its own size, so that a run of
// many small files spends no time on mapping and unmapping large buffers.
DosStatus FoldRead(Dos& dos, DosHandle handle, const std::int64_t* size, CrcFold fold,
                   std::uint32_t& crc) {
  std::size_t block = kFileCrcBlockSize;
  if (size != nullptr && static_cast<std::uint64_t>(*size) < block)
    block = (static_cast<std::size_t>(*size) / kPageSize + 1) * kPageSize;
  AlignedBuffer buffer(block, kPageSize);
  if (buffer.data() == nullptr) return kDosNotEnoughMemory;
  for (;;) {
    std::size_t got = 0;
    const DosStatus read = dos.ReadFile(handle, buffer.data(), block, got);
    if (read != kDosOk) return read;
    if (got == 0) return kDosOk;
    crc = fold(crc, buffer.data(), got);
  }
}

}  // namespace

std::uint32_t FileCrc32(Dos& dos, const std::string& path, DosStatus* status) {
  return FileCrc32With(dos, path, Crc32Block, status);
}

std::uint32_t FileCrc32With(Dos& dos, const std::string& path, CrcFold fold, DosStatus* status) {
  // Reading needs no write permission: a read-only file, or one that the
  // mailer's user owns, is read like any other. Anything that is no
  // ordinary file, which a sender's name must never make Korven read,
  // fails the open.
  DosFile file(dos);
  const DosStatus opened = file.OpenRegular(path, OpenMode::kRead);
  if (opened != kDosOk) return Finish(opened, kStartRegister, status);
  std::int64_t size = 0;
  std::uint32_t crc = kStartRegister;
  DosStatus folded = kDosOk;
  if (dos.FileSize(file.handle(), size) != kDosOk || size < 0) {
    folded = FoldRead(dos, file.handle(), nullptr, fold, crc);
  } else if (static_cast<std::uint64_t>(size) >= kFileCrcParallelBytes &&
             ProcessorsTheProcessMayUse() > 1) {
    folded = FoldInParallel(dos, file.handle(), size, fold, crc);
  } else if (static_cast<std::uint64_t>(size) >= kFileCrcViewFrom) {
    // As on several threads, the file is what it held when its size was
    // asked for.
    folded = FoldViewed(dos, file.handle(), size, fold, crc);
  } else {
    folded = FoldRead(dos, file.handle(), &size, fold, crc);
  }
  return Finish(folded, crc, status);
}
