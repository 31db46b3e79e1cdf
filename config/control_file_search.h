// Where a run finds KORVEN.CTL when the command line names none: beside the
// program, as on every node set up by copying the program into its own
// directory, else in the system's configuration directory.
#ifndef KORVEN_CONFIG_CONTROL_FILE_SEARCH_H_
#define KORVEN_CONFIG_CONTROL_FILE_SEARCH_H_

#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/text.h"

// The directories searched, in order, each ending with a separator: the
// program's own, then system_directory unless that is empty.
std::vector<std::string> ControlFileDirectories(Dos& dos, const std::string& system_directory);

// KORVEN.CTL (in any letter case) in the first of those directories that
// holds it; none when none does.
std::optional<std::string> FindControlFile(Dos& dos, const std::string& system_directory);

// The directory of control_file, ending with "/" ("./" for a bare name):
// where the log goes unless the control file names another directory.
std::string ControlFileDirectory(const std::string& control_file);

#endif  // KORVEN_CONFIG_CONTROL_FILE_SEARCH_H_
