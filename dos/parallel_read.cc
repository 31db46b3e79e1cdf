/*
 * Splits a file into numbered blocks that the calling thread and its helpers claim from one shared
 * counter, each reading into its own slice of a single buffer. A second atomic keeps the first
 * failing status, and a reader looks at it before claiming another block. The caller works as
 * reader 0 and joins the helpers before returning, because they use its locals by reference.
 */
#include "dos/parallel_read.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "dos/aligned_buffer.h"
#include "dos/host_processors.h"

namespace {

constexpr std::size_t kPageSize = 4096;

// Reads count bytes at offset whole, through however many reads it takes.
DosStatus ReadWhole(Dos& dos, DosHandle handle, std::int64_t offset, unsigned char* data,
                    std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    std::size_t got = 0;
    const DosStatus status = dos.ReadFileAt(handle, offset + static_cast<std::int64_t>(done),
                                            data + done, count - done, got);
    if (status != kDosOk) return status;
    if (got == 0) return kDosReadFault;  // the file is shorter than it was
    done += got;
  }
  return kDosOk;
}

}  // namespace

DosStatus ReadInParallel(Dos& dos, DosHandle handle, std::int64_t size, std::size_t block_size,
                         std::size_t readers, const BlockConsumer& consume) {
  if (size <= 0) return kDosOk;
  const auto block = static_cast<std::int64_t>(block_size);
  // Rounds up so a short tail gets its own block: 4097 bytes in blocks of 4096 make 2, the last of
  // 1 byte.
  const std::int64_t blocks = (size + block - 1) / block;
  readers = std::min(readers, ProcessorsTheProcessMayUse());
  // At least 1, even when 0 was asked for, so that readers - 1 below cannot wrap.
  readers = static_cast<std::size_t>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(readers), 1, blocks));
  AlignedBuffer memory(block_size * readers, kPageSize);
  if (memory.data() == nullptr) return kDosNotEnoughMemory;

  // Blocks are taken in file order by whichever reader is free, so that a
  // thread the system holds back delays nobody else.
  std::atomic<std::int64_t> next{0};
  std::atomic<DosStatus> failure{kDosOk};
  auto read_blocks = [&](std::size_t reader) {
    unsigned char* data = memory.data() + reader * block_size;
    while (failure.load(std::memory_order_relaxed) == kDosOk) {
      // Relaxed order is enough: the atomic add alone gives each index to one reader.
      const std::int64_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= blocks) return;
      const std::int64_t offset = index * block;
      const auto count = static_cast<std::size_t>(std::min(block, size - offset));
      const DosStatus status = ReadWhole(dos, handle, offset, data, count);
      if (status != kDosOk) {
        DosStatus none = kDosOk;
        // Succeeds only while failure is still kDosOk, so a later error never replaces the first.
        failure.compare_exchange_strong(none, status);
        return;
      }
      consume(reader, offset, data, count);
    }
  };

  std::vector<std::thread> helpers;
  helpers.reserve(readers - 1);
  for (std::size_t reader = 1; reader < readers; ++reader) {
    try {
      helpers.emplace_back(read_blocks, reader);
    } catch (const std::system_error&) {
      // No block was assigned to the missing thread, so none is left unread.
      break;  // fewer threads share the blocks
    }
  }
  read_blocks(0);
  for (std::thread& helper : helpers) helper.join();
  return failure.load();
}
