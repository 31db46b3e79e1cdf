// The life of a session in KORVEN.LOG: opened with its session-started
// lines once the log's directory is known, ended with the
// session-terminated line on every path that opened it.
#ifndef KORVEN_DRIVER_SESSION_H_
#define KORVEN_DRIVER_SESSION_H_

#include "config/settings.h"
#include "dos/dos.h"
#include "dos/text.h"
#include "driver/exit_code.h"
#include "log/session_log.h"

// Opens the log in the directory it is set to, with the session-started
// lines; false when it cannot be created.
bool OpenSession(SessionLog& log);

// Opens the session in the directory the control file names, or the one
// the log is set to, and reads the settings. kDone: the session is open and
// settings filled; kLogCannotBeCreated: nothing was logged; kRefusedAsRoot:
// nothing was made, the reason went to standard error; otherwise the
// session is open with the problem logged.
RunOutcome OpenSessionWithSettings(Dos& dos, SessionLog& log, const std::string& control_file,
                                   Settings& settings);

// Ends an open session: the session-terminated line, the log closed.
// Returns the exit code of outcome.
int EndSession(SessionLog& log, RunOutcome outcome);

#endif  // KORVEN_DRIVER_SESSION_H_
