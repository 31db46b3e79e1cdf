// The hub's steps around the store of one received ticket: whether its
// area takes it from its sender, and the passing on once it is stored.
#ifndef KORVEN_OUTBOUND_FORWARD_TICKET_H_
#define KORVEN_OUTBOUND_FORWARD_TICKET_H_

#include <string>

#include "config/run_context.h"
#include "store/store_status.h"
#include "ticket/ticket.h"

// False, logged, for a ticket to set aside: one that has passed one of our
// addresses before (its Path names it), or one for a configured area from
// a link that may not send it. True on a node without configured areas.
bool MayEnterArea(RunContext& run, const Ticket& ticket);

// True when the ticket's area is passed on without being stored here.
bool IsPassthrough(const RunContext& run, const Ticket& ticket);

// Passes the file of a ticket just stored at stored_path on to the links
// of its area. An area not configured on a node with configured areas is
// passed on to nobody, with a line. kDone on a node without configured
// areas.
StoreStatus ForwardTicketFile(RunContext& run, const Ticket& ticket,
                              const std::string& stored_path);

// Passes the checked inbound file of a ticket of a passthrough area on;
// the file leaves the inbound once the ticket is gone.
StoreStatus PassFileOn(RunContext& run, const Ticket& ticket);

#endif  // KORVEN_OUTBOUND_FORWARD_TICKET_H_
