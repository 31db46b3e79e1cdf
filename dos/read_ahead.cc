#include "dos/read_ahead.h"

#include <system_error>

namespace {

constexpr std::size_t kPageSize = 4096;
// Reader and consumer usually run at about the same speed, so each waits for
// the other often and only briefly: a spin this long before sleeping saves
// the sleep and wake-up that would cost more than a block's worth of
// work.
constexpr int kSpinsBeforeSleep = 10000;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

// Waits until ready(value of counter) holds, and gives that value. A side
// that sleeps says so first, and the other wakes it only then, so that the
// common case, a short spin, takes no lock. (The standard atomic wait loses
// wake-ups where it has no futex, as with mingw-w64.) Every access to the
// counters and to sleepers_ is sequentially consistent: of a sleeper's
// announcement and the other side's new count, at least one is seen.
template <typename Ready>
std::size_t ReadAhead::WaitFor(const std::atomic<std::size_t>& counter, Ready ready) {
  std::size_t value = counter.load();
  for (int spin = 0; spin < kSpinsBeforeSleep && !ready(value); ++spin) {
    CpuRelax();
    value = counter.load();
  }
  if (ready(value)) return value;
  std::unique_lock<std::mutex> lock(sleep_mutex_);
  sleepers_.fetch_add(1);
  wake_.wait(lock, [&] {
    value = counter.load();
    return ready(value);
  });
  sleepers_.fetch_sub(1);
  return value;
}

void ReadAhead::WakeSleeper() {
  if (sleepers_.load() == 0) return;
  // Taken once, so that a sleeper between its last look and its wait is
  // waiting by the time it is woken.
  { std::lock_guard<std::mutex> lock(sleep_mutex_); }
  wake_.notify_all();
}

ReadAhead::ReadAhead(Dos& dos, DosHandle handle, std::size_t block_size, std::size_t blocks)
    : dos_(dos),
      handle_(handle),
      block_size_((block_size + kPageSize - 1) / kPageSize * kPageSize),
      blocks_(blocks == 0 ? 1 : blocks),
      memory_(block_size_ * blocks_.size(), kPageSize) {
  if (!ok()) return;
  try {
    reader_ = std::thread(&ReadAhead::ReadBlocks, this);
    threaded_ = true;
  } catch (const std::system_error&) {
    // No thread to be had: Next reads each block itself.
  }
}

ReadAhead::~ReadAhead() {
  if (threaded_) {
    consumed_.store(kAbandoned);
    WakeSleeper();
    reader_.join();
  }
}

unsigned char* ReadAhead::BlockData(std::size_t index) const {
  return memory_.data() + (index % blocks_.size()) * block_size_;
}

void ReadAhead::ReadBlocks() {
  for (std::size_t index = 0;; ++index) {
    // Waits for a free block in the ring, or for the consumer to leave.
    const std::size_t consumed = WaitFor(consumed_, [this, index](std::size_t value) {
      return value == kAbandoned || index - value < blocks_.size();
    });
    if (consumed == kAbandoned) return;
    Block& block = blocks_[index % blocks_.size()];
    block.status = dos_.ReadFile(handle_, BlockData(index), block_size_, block.got);
    filled_.store(index + 1);
    WakeSleeper();
    if (IsLast(block)) return;
  }
}

DosStatus ReadAhead::Next(const unsigned char*& data, std::size_t& got) {
  if (!ok()) return kDosNotEnoughMemory;
  if (handed_ > 0) {
    const Block& last = blocks_[(handed_ - 1) % blocks_.size()];
    if (IsLast(last)) {
      data = BlockData(handed_ - 1);
      got = last.got;
      return last.status;
    }
  }
  if (threaded_) {
    // Gives the block handed out last back to the reader, then waits for
    // the next one.
    consumed_.store(handed_);
    WakeSleeper();
    WaitFor(filled_, [this](std::size_t value) { return value > handed_; });
  } else {
    Block& block = blocks_[handed_ % blocks_.size()];
    block.status = dos_.ReadFile(handle_, BlockData(handed_), block_size_, block.got);
  }
  const Block& block = blocks_[handed_ % blocks_.size()];
  data = BlockData(handed_);
  got = block.got;
  ++handed_;
  return block.status;
}
