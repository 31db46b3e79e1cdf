// A step the host refused (no room, no permission, a read-only file system)
// is a fault of the node, not of the ticket: the step's own error line is
// followed by one that names the path and the host's reason, and the ticket
// waits, so that the first run on a repaired node finishes it.
#ifndef KORVEN_STORE_HOST_REFUSAL_H_
#define KORVEN_STORE_HOST_REFUSAL_H_

#include <string>

#include "dos/dos_status.h"
#include "log/session_log.h"
#include "store/store_context.h"
#include "store/store_status.h"

// What the host refused: the path and the host's status.
struct HostRefusal {
  std::string path;
  DosStatus status = kDosOk;
  // True when refused is kDosOk; otherwise notes it as refused_path's.
  bool Check(const std::string& refused_path, DosStatus refused) {
    if (refused == kDosOk) return true;
    path = refused_path;
    status = refused;
    return false;
  }
};

// Logs ">>> PATH: REASON - the ticket waits for the next run.".
void LogHostRefusal(SessionLog& log, const std::string& path, const std::string& reason);
void LogHostRefusal(SessionLog& log, const std::string& path, DosStatus status);
void LogHostRefusal(SessionLog& log, const HostRefusal& refusal);

// Logs error_line as an error, then the refusal of path with status;
// kUnfinished, so that the ticket waits.
StoreStatus WaitForNode(const StoreContext& store, const std::string& error_line,
                        const std::string& path, DosStatus status);

#endif  // KORVEN_STORE_HOST_REFUSAL_H_
