// What every step of a ticket's handling works with: the host, the log and
// the settings of the run.
#ifndef KORVEN_CONFIG_RUN_CONTEXT_H_
#define KORVEN_CONFIG_RUN_CONTEXT_H_

#include "config/settings.h"
#include "dos/dos.h"
#include "log/session_log.h"

class ForwardingSession;
class NativeInbound;
class Record;
class RenamedPayloads;
struct StoreSession;

struct RunContext {
  Dos& dos;
  SessionLog& log;
  const Settings& settings;
  // Files the mailer stored under another name, looked up when a ticket's
  // file is missing; none when null.
  RenamedPayloads* renamed_payloads = nullptr;
  // What the store keeps for the run (its journal and its cache of the
  // tree); tests of a single step go without one.
  StoreSession* store = nullptr;
  // The ticket lies in an unprotected inbound: only a listed link with its
  // password is trusted there.
  bool unprotected_inbound = false;
  // The inbound's native path once looked up; looked up for each ticket
  // when null.
  NativeInbound* native_inbound = nullptr;
  // The run's passing on of stored files; none on a run that passes
  // nothing on, and in tests of a single step.
  ForwardingSession* forwarding = nullptr;
  // The node's record of what happened to each ticket; none when StatePath
  // is not set.
  Record* record = nullptr;
};

#endif  // KORVEN_CONFIG_RUN_CONTEXT_H_
