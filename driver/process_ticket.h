// The fixed order of actions for one ticket, and the ticket's disposal.
#ifndef KORVEN_DRIVER_PROCESS_TICKET_H_
#define KORVEN_DRIVER_PROCESS_TICKET_H_

#include "config/run_context.h"
#include "dos/dos_file.h"
#include "dos/text.h"
#include "ticket/ticket.h"

// False when the ticket is left waiting for its file: not come yet, not
// readable yet, or held by another file of its name.
bool ProcessTicket(RunContext& run, const std::string& ticket_path);
// The same for a ticket whose file the caller opened already (or failed to).
bool ProcessTicket(RunContext& run, const std::string& ticket_path, DosFile& ticket_file);
// Deletes the ticket, or saves it as NAME.TI! after errors or with SaveTICs.
// open_ticket, when given and open, is the ticket's own file: a ticket
// erased goes through it, and its space is freed off the run's way.
void DisposeTicket(RunContext& run, const Ticket& ticket, DosFile* open_ticket = nullptr);

#endif  // KORVEN_DRIVER_PROCESS_TICKET_H_
