// Reading one open file on several threads at once. Each thread reads its
// own blocks at their offsets and works on each while it is still in its
// own core's cache, so that copying out of the page cache and the work on
// the data share the cores instead of one waiting for the other.
#ifndef KORVEN_DOS_PARALLEL_READ_H_
#define KORVEN_DOS_PARALLEL_READ_H_

#include <cstddef>
#include <cstdint>
#include <functional>

#include "dos/dos.h"

// Called on a reading thread with a block it has just read: the reader's
// number (below the readers asked for), the block's offset and its bytes,
// valid until the call returns. A reader's blocks come to it in increasing
// offset; calls for different readers overlap.
using BlockConsumer = std::function<void(std::size_t reader, std::int64_t offset,
                                         const unsigned char* data, std::size_t count)>;

// Reads bytes [0, size) of handle in blocks of block_size on up to readers
// threads, the caller's among them and never more than the processors the
// process may use, each block read by one thread and handed to consume.
// Only ReadFileAt is called on the Dos. Gives kDosOk once every block was handed over whole;
// otherwise the first failing read's status, kDosReadFault when the file
// ends before size, or kDosNotEnoughMemory. Readers stop at their next
// block after a failure.
DosStatus ReadInParallel(Dos& dos, DosHandle handle, std::int64_t size, std::size_t block_size,
                         std::size_t readers, const BlockConsumer& consume);

#endif  // KORVEN_DOS_PARALLEL_READ_H_
