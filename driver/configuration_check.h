// "korven --check": reads the control file as a run would and says on
// standard output what it understood and what is wrong with it, touching
// nothing: no log, no lock, no ticket.
#ifndef KORVEN_DRIVER_CONFIGURATION_CHECK_H_
#define KORVEN_DRIVER_CONFIGURATION_CHECK_H_

#include <string>

#include "dos/dos.h"

// Every problem goes out as the log line a run would write, with the line
// that names the file and the line; then the settings as read (links
// without their passwords), the fileecho root's areas, and a count of the
// problems. 0 without a problem, 3 with one.
int CheckConfiguration(Dos& dos, const std::string& control_file);

#endif  // KORVEN_DRIVER_CONFIGURATION_CHECK_H_
