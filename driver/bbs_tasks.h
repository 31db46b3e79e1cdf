// The commands for a BBS's file areas, run in place of the tickets under
// the node's lock: `korven purge [--dry-run]` and `korven filelist
// [AREA...]`.
#ifndef KORVEN_DRIVER_BBS_TASKS_H_
#define KORVEN_DRIVER_BBS_TASKS_H_

#include <string>
#include <vector>

#include "config/settings.h"
#include "dos/dos.h"
#include "log/session_log.h"

struct BbsTask {
  enum class Kind { kPurge, kFileList };
  Kind kind = Kind::kPurge;
  bool dry_run = false;            // purge: say what would go, change nothing
  std::vector<std::string> areas;  // filelist: the areas; none: every one
};

// Runs the task with the session open and the settings read. A purge
// without [Purge] rows says so and removes nothing.
void RunBbsTask(Dos& dos, SessionLog& log, const Settings& settings, const BbsTask& task);

#endif  // KORVEN_DRIVER_BBS_TASKS_H_
