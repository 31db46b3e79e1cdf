// Sequential reading of an open file on a second thread, a few blocks ahead
// of the thread that uses them, so that copying the data out of the page
// cache overlaps with the work done on it.
#ifndef KORVEN_DOS_READ_AHEAD_H_
#define KORVEN_DOS_READ_AHEAD_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "dos/aligned_buffer.h"
#include "dos/dos.h"

class ReadAhead {
 public:
  // Reads handle from its current position to its end in blocks of
  // block_size bytes, keeping up to blocks of them waiting. The Dos is used
  // by the reading thread alone until this object goes; the handle stays
  // the caller's to close, after that.
  ReadAhead(Dos& dos, DosHandle handle, std::size_t block_size, std::size_t blocks);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // Stops the reading thread, even in the middle of the file, and joins it.
  ~ReadAhead();

  // False when the buffers could not be had; Next then fails.
  bool ok() const { return memory_.data() != nullptr; }

  // The next block, valid until the next call: the status of its read and
  // its bytes, none at the end of the file. After a failed read or the end,
  // every further call gives that again.
  DosStatus Next(const unsigned char*& data, std::size_t& got);

 private:
  struct Block {
    DosStatus status = kDosOk;
    std::size_t got = 0;
  };
  static constexpr std::size_t kAbandoned = ~std::size_t{0};

  unsigned char* BlockData(std::size_t index) const;
  template <typename Ready>
  std::size_t WaitFor(const std::atomic<std::size_t>& counter, Ready ready);
  void WakeSleeper();
  void ReadBlocks();
  static bool IsLast(const Block& block) { return block.status != kDosOk || block.got == 0; }

  Dos& dos_;
  const DosHandle handle_;
  const std::size_t block_size_;
  std::vector<Block> blocks_;
  AlignedBuffer memory_;
  // Blocks read so far, and blocks given back by the consumer (kAbandoned
  // when it is gone); the ring holds filled_ - consumed_ waiting blocks.
  std::atomic<std::size_t> filled_{0};
  std::atomic<std::size_t> consumed_{0};
  std::size_t handed_ = 0;  // blocks returned by Next
  // Where a side that ran out of spinning sleeps; sleepers_ counts them.
  std::mutex sleep_mutex_;
  std::condition_variable wake_;
  std::atomic<int> sleepers_{0};
  bool threaded_ = false;   // false: Next reads in place, the thread could not start
  std::thread reader_;
};

#endif  // KORVEN_DOS_READ_AHEAD_H_
