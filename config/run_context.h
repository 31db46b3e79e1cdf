// What every step of a ticket's handling works with: the host, the log and
// the settings of the run.
#ifndef KORVEN_CONFIG_RUN_CONTEXT_H_
#define KORVEN_CONFIG_RUN_CONTEXT_H_

#include "config/settings.h"
#include "dos/dos.h"
#include "log/session_log.h"

struct RunContext {
  Dos& dos;
  SessionLog& log;
  const Settings& settings;
};

#endif  // KORVEN_CONFIG_RUN_CONTEXT_H_
