// Checks a ticket's values, its sending link, its file's presence and the
// file's CRC-32.
#ifndef KORVEN_TICKET_TICKET_CHECK_H_
#define KORVEN_TICKET_TICKET_CHECK_H_

#include <cstdint>
#include <string>

#include "config/run_context.h"
#include "ticket/ticket.h"

// False when the ticket's file is missing, or is there but cannot be read
// whole for its CRC (the ticket is left for the next run); true otherwise, with ErrorFlag set for a
// ticket that must not be stored.
bool CheckTicket(RunContext& run, Ticket& ticket);

// The register FileCrc32 gives for a file of the ticket's CRC: the ticket
// gives the standard CRC-32, with the final inversion; the register comes
// without it.
std::uint32_t ExpectedRegister(const Ticket& ticket);
// SIZE as a count of bytes: decimal digits, spaces around them allowed.
bool ParseFileSize(const std::string& text, std::int64_t& size);

#endif  // KORVEN_TICKET_TICKET_CHECK_H_
