// Root running over a node that belongs to the service's user would leave
// a log, areas and lists owned by root, which every later run as that user
// could not change. Such a run is refused before anything is made.
#ifndef KORVEN_DRIVER_ROOT_GUARD_H_
#define KORVEN_DRIVER_ROOT_GUARD_H_

#include <string>

#include "dos/dos.h"

// When the process runs as root and the log directory, or the inbound or
// fileecho root the control file names, belongs to another user: the line
// for standard error that says so and names the owner. Otherwise empty.
// Costs nothing beyond one question when not run as root.
std::string RootRefusal(Dos& dos, const std::string& control_file,
                        const std::string& log_directory);

#endif  // KORVEN_DRIVER_ROOT_GUARD_H_
