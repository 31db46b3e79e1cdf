// Root running over a node that belongs to the service's user would leave
// a log, areas and lists owned by root, which every later run as that user
// could not change. Such a run is refused before anything is made.
#ifndef KORVEN_DRIVER_ROOT_GUARD_H_
#define KORVEN_DRIVER_ROOT_GUARD_H_

#include <string>
#include <vector>

#include "dos/dos.h"

// When the process runs as root and the log directory, or the inbound or
// fileecho root the control file names, belongs to another user: the line
// for standard error that says so and names the owner. Otherwise empty.
// Costs nothing beyond one question when not run as root.
std::string RootRefusal(Dos& dos, const std::string& control_file,
                        const std::string& log_directory);
// The same, for the inbound and fileecho root already read from the control
// file's [Paths] (as written; the root only when the inbound is named), so
// that the file is not read again.
std::string RootRefusal(Dos& dos, const std::string& log_directory,
                        const std::vector<std::string>& node_directories);

#endif  // KORVEN_DRIVER_ROOT_GUARD_H_
