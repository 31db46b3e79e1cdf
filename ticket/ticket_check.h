// Checks a ticket's values, its sending link, its file's presence and the
// file's CRC-32.
#ifndef KORVEN_TICKET_TICKET_CHECK_H_
#define KORVEN_TICKET_TICKET_CHECK_H_

#include "config/run_context.h"
#include "ticket/ticket.h"

// False when the ticket's file is missing (the ticket is left for the next
// run); true otherwise, with ErrorFlag set for a ticket that must not be
// stored.
bool CheckTicket(RunContext& run, Ticket& ticket);

#endif  // KORVEN_TICKET_TICKET_CHECK_H_
