// "korven --dry-run": what a run would do with every waiting ticket, told
// in the log's words on standard output, with nothing touched: no lock,
// no log, no file moved, made or erased, no command run.
#ifndef KORVEN_DRIVER_DRY_RUN_H_
#define KORVEN_DRIVER_DRY_RUN_H_

#include <string>

#include "dos/dos.h"

// 0, or 3 when the control file cannot be used.
int DryRun(Dos& dos, const std::string& control_file);

#endif  // KORVEN_DRIVER_DRY_RUN_H_
