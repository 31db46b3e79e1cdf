// What the command line asks for: the usage, the version, or a run over the
// control file it names or the one found in the usual places.
#ifndef KORVEN_DRIVER_START_H_
#define KORVEN_DRIVER_START_H_

#include <string>

#include "dos/dos.h"
#include "driver/arguments.h"

// The usage and the version go to standard output and end with 0 without
// touching the node. A control file named on the command line that cannot
// be read, or bad usage, is reported on standard error and ends with 3
// before anything else happens, as is finding no control file in the usual
// places (standard error names them). Otherwise the result of the run, or
// of --check, over the named control file or the one found beside the
// program or in system_directory.
int StartKorven(Dos& dos, const Arguments& arguments, const std::string& system_directory);

#endif  // KORVEN_DRIVER_START_H_
