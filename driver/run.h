// One run of Korven: banner, memory check, settings, the scan over the
// inbound tickets, and the end of the session.
#ifndef KORVEN_DRIVER_RUN_H_
#define KORVEN_DRIVER_RUN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dos/dos.h"
#include "dos/text.h"
#include "driver/bbs_tasks.h"
#include "driver/exit_code.h"
#include "driver/inbound_lock.h"
#include "log/session_log.h"

// Room for the settings and two transfer blocks.
constexpr std::uint64_t kMemoryNeeded = 145126;

// With the session open and the settings read: the inbound to itself (the
// lock on FilesPath), the leftovers of earlier runs cleared, every waiting
// ticket handled in the order of arrival, those of FilesPath first, then
// those of each unprotected inbound in turn.
RunOutcome HandleInbounds(Dos& dos, SessionLog& log, const Settings& settings, InboundLock& lock);

// Handles every waiting ticket under the settings of control_file and
// returns the exit code. The log goes beside control_file unless it names
// another directory.
// What a run is asked for beyond handling the waiting tickets.
struct RunRequest {
  // Named on the command line: the log says which control file was read.
  bool control_file_named = false;
  // Set: the set-aside tickets it names (all of them when it names none)
  // wait again instead, and no ticket is handled.
  std::optional<std::vector<std::string>> retry;
  // Set: that command runs instead, and no ticket is handled.
  std::optional<BbsTask> bbs_task;
};

int RunKorven(Dos& dos, const std::string& control_file, const RunRequest& request = {});

#endif  // KORVEN_DRIVER_RUN_H_
