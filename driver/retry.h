// korven --retry: set-aside tickets (NAME.TI!) made waiting ones again, so
// that the next run tries them once more.
#ifndef KORVEN_DRIVER_RETRY_H_
#define KORVEN_DRIVER_RETRY_H_

#include <string>
#include <vector>

#include "config/settings.h"
#include "dos/dos.h"
#include "log/session_log.h"

// Renames each set-aside ticket of FilesPath and of every unprotected
// inbound to NAME.TIC, with a line each; with names, only those they name
// (letter case aside, as NAME.TI!, NAME.TIC or NAME; a directory before it
// counts for nothing), and a line for each name that names none. A ticket
// brought back starts its wait for its file anew. No ticket is handled.
void RetrySetAsideTickets(Dos& dos, SessionLog& log, const Settings& settings,
                          const std::vector<std::string>& names);

#endif  // KORVEN_DRIVER_RETRY_H_
