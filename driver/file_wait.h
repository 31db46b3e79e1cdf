// The end of a ticket's wait for its file: after FileWaitHours the ticket
// is set aside as NAME.TI!, so that its error is not logged every run
// forever; --retry brings it back.
#ifndef KORVEN_DRIVER_FILE_WAIT_H_
#define KORVEN_DRIVER_FILE_WAIT_H_

#include <cstdint>
#include <string>

#include "config/run_context.h"
#include "dos/dos.h"

// For a ticket still waiting for its file that was last modified at
// arrived: once FileWaitHours (when set) have passed, renames it to
// NAME.TI!, replacing an older saved copy of that name, with one line.
// False when it waits on.
bool SetAsideAfterWait(RunContext& run, const std::string& ticket_path, const DosDateTime& arrived);

#endif  // KORVEN_DRIVER_FILE_WAIT_H_
