// What every step of a ticket's handling works with: the host, the log and
// the settings of the run.
#ifndef KORVEN_CONFIG_RUN_CONTEXT_H_
#define KORVEN_CONFIG_RUN_CONTEXT_H_

#include "config/settings.h"
#include "dos/dos.h"
#include "log/session_log.h"

class StoreSession;

struct RunContext {
  Dos& dos;
  SessionLog& log;
  const Settings& settings;
  // The run's record of store changes still to reach stable storage; tests
  // of a single step go without one.
  StoreSession* store = nullptr;
};

#endif  // KORVEN_CONFIG_RUN_CONTEXT_H_
