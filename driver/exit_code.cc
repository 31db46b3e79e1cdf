/*
 * Turns the way a run ended into the exit code of the process.
 */
#include "driver/exit_code.h"

int ExitCodeFor(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::kDone:
      return 0;
    case RunOutcome::kLogCannotBeCreated:
      return kExitLogCannotBeCreated;
    case RunOutcome::kLogNotOpen:
      return kExitLogNotOpen;
    case RunOutcome::kControlFileUnusable:
      return kExitControlFileUnusable;
    case RunOutcome::kInboundLocked:
      return kExitInboundLocked;
    case RunOutcome::kNotEnoughMemory:
      return kExitNotEnoughMemory;
    // Shares its code with an unusable control file; the number alone cannot tell them apart.
    case RunOutcome::kRefusedAsRoot:
      return kExitControlFileUnusable;
  }
  return kExitControlFileUnusable;
}
