// The CRC-32 register of a file, read through the host.
#ifndef KORVEN_TICKET_FILE_CRC32_H_
#define KORVEN_TICKET_FILE_CRC32_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "crc/crc32_kernels.h"
#include "dos/dos.h"

// Bytes FileCrc32 reads at a time into its page-aligned buffer: a multiple of
// the page size, small enough to stay in the second-level cache.
constexpr std::size_t kFileCrcBlockSize = 256 * 1024;
// From this size on the blocks are read and folded on several threads,
// when the processors allow. Starting and ending a thread costs about as
// much as folding a megabyte, so below 16 MiB one thread is as quick.
constexpr std::uint64_t kFileCrcParallelBytes = 64 * kFileCrcBlockSize;
// Threads that share a large file: the third keeps the reads ahead of a
// kernel that folds slower than the page cache gives out data.
constexpr std::size_t kFileCrcReaders = 3;
// From this size on a file that one processor folds is viewed where the
// page cache holds it (Dos::ViewFileAt), in pieces of kFileCrcViewBytes:
// copying it out first would cost about as much as folding it. Below, the
// mapping costs more than the copy.
constexpr std::uint64_t kFileCrcViewFrom = 4 * kFileCrcBlockSize;
constexpr std::size_t kFileCrcViewBytes = 32 * kFileCrcBlockSize;

// The register of a whole file, starting at FFFFFFFFh, read through a
// read-only open that never follows a link. status, when given, is kDosOk
// when the file was read to its end as an ordinary file; otherwise the
// failing open's or read's status (kDosAccessDenied for a link, a directory
// or a device), and the file has no CRC: the register is then FFFFFFFFh,
// which the caller must not compare.
std::uint32_t FileCrc32(Dos& dos, const std::string& path, DosStatus* status = nullptr);

// FileCrc32 with the given way of folding, so that each one can be held
// against the others over a whole file.
std::uint32_t FileCrc32With(Dos& dos, const std::string& path, CrcFold fold,
                            DosStatus* status = nullptr);

#endif  // KORVEN_TICKET_FILE_CRC32_H_
