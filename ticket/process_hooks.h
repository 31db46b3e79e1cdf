// The operator's commands run for stored files whose name matches a mask.
#ifndef KORVEN_TICKET_PROCESS_HOOKS_H_
#define KORVEN_TICKET_PROCESS_HOOKS_H_

#include <string>

#include "config/run_context.h"
#include "ticket/ticket.h"

// Runs, in row order, every process row whose mask matches FileName, with
// the command and its exit code logged. When FileName or Area holds a
// character the shell would interpret or begins with "-", no command runs:
// each matching row gets a line naming its mask and the file instead.
// Never touches ErrorFlag.
// stored_path: the stored file's native path, as the store gives it.
void RunProcessHooks(RunContext& run, const Ticket& ticket, const std::string& stored_path);
// Mask and name both upper-cased already.
bool MaskMatches(const std::string& mask, const std::string& name);
// "%%" -> "%", "%1" -> FileName, "%2" -> stored_path; a dangling "%"
// writes nothing. Cut to 255 characters.
std::string ExpandCommand(const std::string& command_template, const Ticket& ticket,
                          const std::string& stored_path);

#endif  // KORVEN_TICKET_PROCESS_HOOKS_H_
