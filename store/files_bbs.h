// The area's file list FILES.BBS: new entries and removal of old ones.
#ifndef KORVEN_STORE_FILES_BBS_H_
#define KORVEN_STORE_FILES_BBS_H_

#include <string>

#include "config/run_context.h"
#include "ticket/ticket.h"

// Replaces the list's entry for the ticket's file by a new one at its end,
// creating the list when missing. Failure is logged and sets ErrorFlag.
void UpdateFilesBbs(RunContext& run, Ticket& ticket);
// Rewrites directory's FILES.BBS (through FILES.BAK) without the entry of
// name. On failure "Cannot modify FILES.BBS file !" is logged and false
// returned.
bool RemoveListEntry(RunContext& run, const std::string& directory, const std::string& name);

#endif  // KORVEN_STORE_FILES_BBS_H_
