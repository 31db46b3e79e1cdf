// ViewFileAt for a host that cannot map a file, or a file that cannot be
// mapped: the bytes read through ReadFileAt into a buffer of the caller's
// and handed over a buffer at a time.
#ifndef KORVEN_DOS_FILE_VIEW_H_
#define KORVEN_DOS_FILE_VIEW_H_

#include <cstddef>
#include <cstdint>

#include "dos/dos.h"

// Bytes read into the buffer at a time: small enough to stay in the
// second-level cache while the consumer works on them.
constexpr std::size_t kFileViewReadBlock = 256 * 1024;

DosStatus ViewFileByReading(Dos& dos, DosHandle handle, std::int64_t offset, std::size_t count,
                            const FileViewConsumer& use);

#endif  // KORVEN_DOS_FILE_VIEW_H_
