// Moving a ticket's file from the inbound directory into its area.
#ifndef KORVEN_STORE_PLACE_FILE_H_
#define KORVEN_STORE_PLACE_FILE_H_

#include "config/run_context.h"
#include "ticket/ticket.h"

// Moves FilesPath + FileName to EchosPath + Area + "/" + FileName, replacing
// an older file of that name. Failure is logged and sets ErrorFlag.
void PlaceFile(RunContext& run, Ticket& ticket);

#endif  // KORVEN_STORE_PLACE_FILE_H_
