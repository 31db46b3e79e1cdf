// How a run ends, and the exit code each ending gives: the one place where
// the statuses of the log, the settings and the run become exit codes.
#ifndef KORVEN_DRIVER_EXIT_CODE_H_
#define KORVEN_DRIVER_EXIT_CODE_H_

constexpr int kExitLogCannotBeCreated = 1;
constexpr int kExitLogNotOpen = 2;
constexpr int kExitControlFileUnusable = 3;  // bad usage ends so as well
constexpr int kExitInboundLocked = 4;
constexpr int kExitNotEnoughMemory = 10;

enum class RunOutcome {
  kDone,
  kLogCannotBeCreated,
  kLogNotOpen,
  kControlFileUnusable,
  kInboundLocked,
  kNotEnoughMemory,
  // Run as root over a node that belongs to another user: nothing touched.
  kRefusedAsRoot,
};

int ExitCodeFor(RunOutcome outcome);

#endif  // KORVEN_DRIVER_EXIT_CODE_H_
