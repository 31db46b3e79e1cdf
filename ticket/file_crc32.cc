// The CRC-32 register of a file: read block by block, or on several
// threads at once for a large one, and folded on the widest kernel.
#include "ticket/file_crc32.h"

#include "crc/crc32.h"
#include "dos/aligned_buffer.h"
#include "dos/dos_file.h"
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
  const bool sized = dos.FileSize(file.handle(), size) == kDosOk && size >= 0;
  std::uint32_t crc = kStartRegister;
  if (sized && static_cast<std::uint64_t>(size) >= kFileCrcParallelBytes) {
    // Each thread folds the blocks it reads into its own register, as if
    // the other threads' blocks were zeros; carried to the file's end, the
    // registers add up to the whole file's.
    struct alignas(64) Lane {  // a cache line each, so that no two threads share one
      std::uint32_t crc = 0;
      std::int64_t end = 0;
    };
    Lane lanes[kFileCrcReaders];
    const DosStatus read = ReadInParallel(
        dos, file.handle(), size, kFileCrcBlockSize, kFileCrcReaders,
        [&lanes, fold](std::size_t reader, std::int64_t offset, const unsigned char* data,
                       std::size_t count) {
          Lane& lane = lanes[reader];
          lane.crc = fold(Crc32Shift(lane.crc, static_cast<std::uint64_t>(offset - lane.end)), data,
                          count);
          lane.end = offset + static_cast<std::int64_t>(count);
        });
    if (read != kDosOk) return Finish(read, kStartRegister, status);
    crc = Crc32Shift(crc, static_cast<std::uint64_t>(size));
    for (const Lane& lane : lanes)
      crc ^= Crc32Shift(lane.crc, static_cast<std::uint64_t>(size - lane.end));
    return Finish(kDosOk, crc, status);
  }
  // A small file gets a buffer of its own size, so that a run of many small
  // files spends no time on mapping and unmapping large buffers.
  std::size_t block = kFileCrcBlockSize;
  if (sized && static_cast<std::uint64_t>(size) < block)
    block = (static_cast<std::size_t>(size) / kPageSize + 1) * kPageSize;
  AlignedBuffer buffer(block, kPageSize);
  if (buffer.data() == nullptr) return Finish(kDosNotEnoughMemory, kStartRegister, status);
  for (;;) {
    std::size_t got = 0;
    const DosStatus read = dos.ReadFile(file.handle(), buffer.data(), block, got);
    if (read != kDosOk) return Finish(read, kStartRegister, status);
    if (got == 0) return Finish(kDosOk, crc, status);
    crc = fold(crc, buffer.data(), got);
  }
}
