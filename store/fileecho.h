// Area directories under the fileecho root and their ECHOINFO.TXT.
#ifndef KORVEN_STORE_FILEECHO_H_
#define KORVEN_STORE_FILEECHO_H_

#include "config/run_context.h"
#include "dos/text.h"
#include "ticket/ticket.h"

// True when EchosPath + area names an existing entry.
bool FileechoExists(RunContext& run, const ShortString& area);
// Makes the ticket's area directory and, with CreateEchoInfo on, its
// ECHOINFO.TXT. Failure is logged and sets ErrorFlag.
void CreateFileecho(RunContext& run, Ticket& ticket);

#endif  // KORVEN_STORE_FILEECHO_H_
