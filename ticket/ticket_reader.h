// Reading a ticket file into a Ticket.
#ifndef KORVEN_TICKET_TICKET_READER_H_
#define KORVEN_TICKET_TICKET_READER_H_

#include <string>

#include "config/run_context.h"
#include "dos/dos_file.h"
#include "log/session_log.h"
#include "ticket/ticket.h"

// Clears ticket, splits ticket_path into its parts, logs the loading line
// and stores the value of every known keyword ("PW" only while the node
// checks its links), and every line while the node passes areas on; FILE upper-cased, a name that
// is not 8.3 kept as spelled with KeepLongNameCase. A ticket that cannot be opened, or a read
// error, reads as a ticket without (further) lines; a read error is kept in
// ReadStatus.
void ReadTicket(RunContext& run, const std::string& ticket_path, Ticket& ticket);
// The same, leaving the ticket open in file (when it opened), so that it
// can be erased through its handle; a file the caller opened already is
// read as it is.
void ReadTicket(RunContext& run, const std::string& ticket_path, Ticket& ticket, DosFile& file);

// Sets the ticket's path and its parts: the directory, the whole name
// before the last dot, and the extension from that dot on.
void SetTicketPath(Ticket& ticket, const std::string& ticket_path);

// The FILE value of the ticket at path (its last FILE line, as the ticket
// reader stores it), read without a log line; empty when there is none.
std::string ReadTicketFileName(Dos& dos, const std::string& path);

// Stores every line of a ticket held in memory, split by the same rules as
// a ticket file (tests feed CR, LF, Ctrl-Z and long lines through it).
// "PW" is a keyword only with read_password, as while the node checks its
// links; otherwise it is ignored like any unknown line. FILE is upper-cased
// unless keep_long_name_case keeps a name that is not 8.3 as spelled.
// keep_lines keeps every line in Lines, as a node that passes files on does.
void StoreTicketText(SessionLog& log, const std::string& text, Ticket& ticket,
                     bool read_password = false, bool keep_long_name_case = false,
                     bool keep_lines = false);

#endif  // KORVEN_TICKET_TICKET_READER_H_
