// "korven hatch": the operator's own file sent into a fileecho, stored in
// our area as a received file would be and passed on to every link that
// takes the area.
#ifndef KORVEN_DRIVER_HATCH_H_
#define KORVEN_DRIVER_HATCH_H_

#include <string>

#include "dos/dos.h"
#include "driver/arguments.h"

// Hatches request under the settings of control_file, under the run's
// lock, and returns the exit code. A request that cannot be carried out (no
// such area, a file that cannot be read, a name a ticket could not carry)
// goes to standard error with exit code 3 and touches nothing; the node's
// lock held by another run ends it with 4. The operator's file stays as it
// is: the area gets a copy.
int HatchFile(Dos& dos, const std::string& control_file, const HatchRequest& request);

#endif  // KORVEN_DRIVER_HATCH_H_
