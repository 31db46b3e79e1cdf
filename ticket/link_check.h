// Trust: while the node lists its links, a ticket is stored only when it
// comes from one of them and carries that link's password.
#ifndef KORVEN_TICKET_LINK_CHECK_H_
#define KORVEN_TICKET_LINK_CHECK_H_

#include "config/run_context.h"
#include "ticket/ticket.h"

// Without listed links: nothing happens, but a ticket of an unprotected
// inbound is refused (ErrorFlag, one line), since nothing could vouch for
// it. Otherwise the first word of FROM
// names the link (a domain or the sender's name after it count for
// nothing) and PW must be its password. On success LinkMayReplace tells the
// link's replace right; on failure one error line says why, naming neither
// password, and ErrorFlag is set.
void CheckLink(RunContext& run, Ticket& ticket);

#endif  // KORVEN_TICKET_LINK_CHECK_H_
