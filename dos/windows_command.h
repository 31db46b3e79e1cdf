// Commands of the Windows host, run through the system's cmd.exe.
#ifndef KORVEN_DOS_WINDOWS_COMMAND_H_
#define KORVEN_DOS_WINDOWS_COMMAND_H_

#include <string>

#include "dos/dos_status.h"

// Runs command (code page 866) as "cmd.exe /s /c" and waits for it: 0 with
// the exit code set, or the error of a start that failed. The command gets
// the standard handles and the environment.
DosStatus RunThroughCmd(const std::string& command, int& exit_code);

#endif  // KORVEN_DOS_WINDOWS_COMMAND_H_
