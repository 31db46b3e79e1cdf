// What the fileecho store works with: the host, the log, the two roots of
// the node and the one setting that shapes a new area, and the run's
// record of what it found and changed. Nothing else of the run reaches the
// store.
#ifndef KORVEN_STORE_STORE_CONTEXT_H_
#define KORVEN_STORE_STORE_CONTEXT_H_

#include <string>

#include "dos/dos.h"
#include "log/session_log.h"

class AreaCache;
class StoreJournal;

struct StoreContext {
  Dos& dos;
  SessionLog& log;
  // The inbound and the fileecho root as the control file gives them, each
  // ending with a separator.
  const std::string& files_path;
  const std::string& echos_path;
  // A new area gets its ECHOINFO.TXT, and a new list its header line.
  bool create_echo_info = true;
  // What the run found of the tree, and its record of changes still to
  // reach stable storage; tests of a single step go without them.
  AreaCache* areas = nullptr;
  StoreJournal* journal = nullptr;
};

#endif  // KORVEN_STORE_STORE_CONTEXT_H_
