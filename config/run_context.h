// What every step of a ticket's handling works with: the host, the log and
// the settings of the run.
#ifndef KORVEN_CONFIG_RUN_CONTEXT_H_
#define KORVEN_CONFIG_RUN_CONTEXT_H_

#include "config/settings.h"
#include "dos/dos.h"
#include "log/session_log.h"

class Record;
class RenamedPayloads;
class StoreSession;

struct RunContext {
  Dos& dos;
  SessionLog& log;
  const Settings& settings;
  // Files the mailer stored under another name, looked up when a ticket's
  // file is missing; none when null.
  RenamedPayloads* renamed_payloads = nullptr;
  // The run's record of store changes still to reach stable storage; tests
  // of a single step go without one.
  StoreSession* store = nullptr;
  // The ticket lies in an unprotected inbound: only a listed link with its
  // password is trusted there.
  bool unprotected_inbound = false;
  // The node's record of what happened to each ticket; none when StatePath
  // is not set.
  Record* record = nullptr;
};

#endif  // KORVEN_CONFIG_RUN_CONTEXT_H_
