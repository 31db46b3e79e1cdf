// The CRC-32 register of the reflected polynomial EDB88320h: the byte-wise
// reference, the fast block fold built on it, and the register of a file.
#include "ticket/crc32.h"

#include "dos/aligned_buffer.h"
#include "dos/dos_file.h"
#include "dos/parallel_read.h"
#include "ticket/crc32_kernels.h"

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320;
constexpr std::uint32_t kStartRegister = 0xFFFFFFFF;
constexpr std::size_t kPageSize = 4096;

using CrcTable = std::array<std::uint32_t, 256>;

// tables[k][i]: the register change of byte i followed by k zero bytes.
constexpr std::array<CrcTable, 8> MakeSliceTables() {
  std::array<CrcTable, 8> tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i;
    for (int bit = 0; bit < 8; ++bit) r = (r >> 1) ^ ((r & 1) != 0 ? kReflectedPolynomial : 0);
    tables[0][i] = r;
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    }
  }
  return tables;
}

constexpr std::array<CrcTable, 8> kSliceTables = MakeSliceTables();

std::uint32_t LoadLittleEndian32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

CrcFold PickKernel() {
  if (Crc32Armv8Supported()) return Crc32Armv8;
  if (Crc32WideClmulSupported()) return Crc32WideClmul;
  return Crc32ClmulSupported() ? Crc32Clmul : Crc32Slice8;
}

static_assert(kFileCrcBlockSize % kPageSize == 0);

// The register of a file read whole, or FFFFFFFFh for one that was not.
std::uint32_t Finish(DosStatus outcome, std::uint32_t crc, DosStatus* status) {
  if (status != nullptr) *status = outcome;
  return outcome == kDosOk ? crc : kStartRegister;
}

}  // namespace

const std::array<std::uint32_t, 256> Crc32Table = kSliceTables[0];

std::uint32_t Crc32Update(std::uint8_t byte, std::uint32_t crc) {
  return (crc >> 8) ^ Crc32Table[(crc ^ byte) & 0xFF];
}

std::uint32_t Crc32Slice8(std::uint32_t crc, const void* data, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  const auto& t = kSliceTables;
  for (; count >= 8; p += 8, count -= 8) {
    const std::uint32_t low = crc ^ LoadLittleEndian32(p);
    const std::uint32_t high = LoadLittleEndian32(p + 4);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^
          t[0][high >> 24];
  }
  for (; count > 0; ++p, --count) crc = Crc32Update(*p, crc);
  return crc;
}

std::uint32_t Crc32Block(std::uint32_t crc, const void* data, std::size_t count) {
  static const CrcFold kernel = PickKernel();
  return kernel(crc, data, count);
}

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
