#include "dos/background_closer.h"

#include <unistd.h>

#include <system_error>

namespace {

// Descriptors gathered before the thread is woken: enough that waking it
// costs next to nothing per file.
constexpr std::size_t kBatch = 32;
// Descriptors left for the thread at most. Beyond them the caller closes
// its own, which holds the run to the pace of the disk instead of letting
// open descriptors grow with every ticket until opens fail.
constexpr std::size_t kMaxUnclosed = 256;

}  // namespace

void BackgroundCloser::Close(int fd) {
  if (thread_.joinable()) {
    bool batch_full = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (unclosed_ < kMaxUnclosed) {
        pending_.push_back(fd);
        ++unclosed_;
        batch_full = pending_.size() == kBatch;
        fd = -1;
      }
    }
    if (fd >= 0) ::close(fd);
    // The thread is woken once a batch has gathered, not for every file.
    if (batch_full) wake_.notify_one();
    return;
  }
  try {
    stopping_ = false;
    pending_.push_back(fd);
    unclosed_ = 1;
    thread_ = std::thread(&BackgroundCloser::Run, this);
  } catch (const std::system_error&) {
    // No thread to be had: the close holds up the caller, as any close.
    pending_.clear();
    unclosed_ = 0;
    ::close(fd);
  }
}

void BackgroundCloser::Wait() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  thread_.join();
}

void BackgroundCloser::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::deque<int> batch;
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || pending_.size() >= kBatch; });
    if (pending_.empty()) return;
    // Everything waiting is taken at once, so that the lock is seldom
    // asked for while a close is under way.
    batch.swap(pending_);
    lock.unlock();
    for (int fd : batch) ::close(fd);
    lock.lock();
    unclosed_ -= batch.size();
    batch.clear();
  }
}
