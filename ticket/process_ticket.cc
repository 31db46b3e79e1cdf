#include "ticket/process_ticket.h"

#include "dos/paths.h"
#include "store/area_paths.h"
#include "store/fileecho.h"
#include "store/files_bbs.h"
#include "store/place_file.h"
#include "store/replaced_files.h"
#include "ticket/process_hooks.h"
#include "ticket/ticket_check.h"
#include "ticket/ticket_reader.h"

namespace {

// Never stops the ticket, whatever the removal meets.
void ReplaceOlderFiles(RunContext& run, const Ticket& ticket) {
  if (ticket.Replaces.empty()) return;
  run.log.LogLine(">>> Replacing " + ticket.Replaces + " by " + ticket.FileName + ".");
  if (!run.settings.ReplacesAllowed && !ticket.LinkMayReplace) {
    run.log.LogLine(">>> Replaces are NOT allowed.");
    return;
  }
  // An area whose short path cannot be had reads as "/" alone, which the
  // removal refuses to search.
  const ShortString area_directory =
      ShortPathName(run.dos, AreaDirectory(run.settings, ticket.Area));
  RemoveReplacedFiles(run, area_directory + "/", ticket.Replaces);
}

// The fileecho store's steps in their fixed order; a failing step sets
// ErrorFlag and skips every later one.
void StoreTicketFile(RunContext& run, Ticket& ticket) {
  if (!FileechoExists(run, ticket.Area)) {
    run.log.LogLine(">>> Creating new fileecho: " + ticket.Area);
    CreateFileecho(run, ticket);
    if (ticket.ErrorFlag) return;
  }
  ReplaceOlderFiles(run, ticket);
  run.log.LogLine(">>> Moving file " + ticket.FileName + " to fileecho " + ticket.Area + ".");
  PlaceFile(run, ticket);
  if (ticket.ErrorFlag) return;
  UpdateFilesBbs(run, ticket);
  if (ticket.ErrorFlag) return;
  RunProcessHooks(run, ticket);
}

// Renames the ticket to NAME.TI! beside it, erasing an older saved ticket of
// that name first (the rename never replaces). False when a step failed.
bool SaveTicket(RunContext& run, const Ticket& ticket) {
  const std::string saved_name = ticket.TicketDir + ticket.TicketName + ".TI!";
  if (FileExists(run.dos, saved_name)) {
    const DosStatus erased = run.dos.EraseFile(saved_name);
    run.log.LogError("Saved TIC already exists " + ticket.TicketName + ticket.TicketExt + " !");
    if (erased != kDosOk) return false;
  }
  return run.dos.RenameFile(ticket.TicketPath, saved_name) == kDosOk;
}

}  // namespace

void ProcessTicket(RunContext& run, const ShortString& ticket_path) {
  Ticket ticket;
  ReadTicket(run, ticket_path, ticket);
  if (!CheckTicket(run, ticket)) return;  // the file has not arrived yet
  if (!ticket.ErrorFlag) StoreTicketFile(run, ticket);
  DisposeTicket(run, ticket);
}

void DisposeTicket(RunContext& run, const Ticket& ticket) {
  const bool save = run.settings.SaveTICs || ticket.ErrorFlag;
  if (ticket.ErrorFlag && !run.settings.SaveTICs) {
    run.log.LogLine(">>> Errors have been found - autosaving " + ticket.TicketName +
                    ticket.TicketExt + ".");
  }
  const bool disposed =
      save ? SaveTicket(run, ticket) : run.dos.EraseFile(ticket.TicketPath) == kDosOk;
  if (!disposed) {
    run.log.LogError("Cannot erase or rename " + ticket.TicketName + ticket.TicketExt + " !");
  }
}
