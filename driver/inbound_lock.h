// The run-wide lock on the inbound directory: one run at a time handles a
// node's tickets. A run that finds the lock taken waits for it, bounded.
#ifndef KORVEN_DRIVER_INBOUND_LOCK_H_
#define KORVEN_DRIVER_INBOUND_LOCK_H_

#include <string>

#include "dos/dos.h"

// Half of a ten-minute cron period: a run still waiting longer would only
// queue up behind the next one.
constexpr int kLockWaitSeconds = 300;
constexpr int kLockPollMilliseconds = 100;

enum class LockOutcome {
  kHeld,      // the lock is this run's (or there is no inbound to lock)
  kTimedOut,  // another run held it for the whole wait
  kStopped,   // a stop was asked for while waiting
};

class InboundLock {
 public:
  explicit InboundLock(Dos& dos) : dos_(dos) {}
  InboundLock(const InboundLock&) = delete;
  InboundLock& operator=(const InboundLock&) = delete;
  ~InboundLock() { Release(); }

  // Takes the lock on directory, trying again every kLockPollMilliseconds
  // for up to kLockWaitSeconds while another process holds it. A directory
  // that cannot be opened is not locked and reads as kHeld: its scan finds
  // nothing to handle either.
  LockOutcome Acquire(const std::string& directory);
  // Gives the lock up, if held.
  void Release();

 private:
  Dos& dos_;
  DosHandle lock_ = kNoHandle;
};

#endif  // KORVEN_DRIVER_INBOUND_LOCK_H_
