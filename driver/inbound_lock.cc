#include "driver/inbound_lock.h"

LockOutcome InboundLock::Acquire(const std::string& directory) {
  Release();
  constexpr int kTries = kLockWaitSeconds * 1000 / kLockPollMilliseconds;
  for (int tried = 0;; ++tried) {
    if (dos_.StopRequested()) return LockOutcome::kStopped;
    const DosStatus status = dos_.TryLockDirectory(directory, lock_);
    if (status != kDosLockViolation) return LockOutcome::kHeld;
    if (tried == kTries) return LockOutcome::kTimedOut;
    dos_.Sleep(kLockPollMilliseconds);
  }
}

void InboundLock::Release() {
  if (lock_ == kNoHandle) return;
  dos_.CloseFile(lock_);
  lock_ = kNoHandle;
}
