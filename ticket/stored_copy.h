// Recognises a ticket whose file a run that ended too early (killed, or cut
// short by a failing disk) has already moved into the area.
#ifndef KORVEN_TICKET_STORED_COPY_H_
#define KORVEN_TICKET_STORED_COPY_H_

#include "config/run_context.h"
#include "ticket/ticket.h"

// For a ticket whose file is missing from the inbound: true, logged, with
// FileStored set, when the area holds an ordinary file of that name with
// the ticket's CRC (and its SIZE, when given). A ticket without a CRC is
// never taken as stored.
bool StoredByEarlierRun(RunContext& run, Ticket& ticket);

#endif  // KORVEN_TICKET_STORED_COPY_H_
