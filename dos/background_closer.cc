#include "dos/background_closer.h"

#include <unistd.h>

#include <system_error>

void BackgroundCloser::Close(int fd) {
  if (thread_.joinable()) {
    bool was_idle = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      was_idle = pending_.empty();
      pending_.push_back(fd);
    }
    // A thread with work in hand takes the new descriptor with it.
    if (was_idle) wake_.notify_one();
    return;
  }
  try {
    stopping_ = false;
    pending_.push_back(fd);
    thread_ = std::thread(&BackgroundCloser::Run, this);
  } catch (const std::system_error&) {
    // No thread to be had: the close holds up the caller, as any close.
    pending_.clear();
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
    wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
    if (pending_.empty()) return;
    // Everything waiting is taken at once, so that the lock is seldom
    // asked for while a close is under way.
    batch.swap(pending_);
    lock.unlock();
    for (int fd : batch) ::close(fd);
    batch.clear();
    lock.lock();
  }
}
