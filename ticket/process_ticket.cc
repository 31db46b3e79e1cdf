#include "ticket/process_ticket.h"

#include <string>

#include "bbs/list_text.h"
#include "dos/paths.h"
#include "outbound/forward_ticket.h"
#include "packet/announcement.h"
#include "store/host_refusal.h"
#include "store/store.h"
#include "ticket/process_hooks.h"
#include "ticket/store_context_of.h"
#include "ticket/ticket_check.h"
#include "ticket/ticket_reader.h"
#include "ticket/ticket_story.h"

namespace {

// Stores the checked ticket's file, passes it on and runs the commands for
// it: the links get the file as it was checked. path: the stored file's.
StoreStatus StoreTicketFile(RunContext& run, const Ticket& ticket, std::string& path) {
  // Read while the file is where the ticket's check found it.
  const ListText list_text(run, ticket);
  const StoreRequest request{
      .area = ticket.Area,
      .area_desc = ticket.AreaDesc,
      .file_name = ticket.FileName,
      .inbound_file = ticket.FilePath,
      .entry = list_text.Entry(),
      .replaces = ticket.Replaces,
      .may_replace = run.settings.ReplacesAllowed || ticket.LinkMayReplace,
      .read_as_regular = ticket.FileReadAsRegular,
      .already_stored = ticket.FileStored,
      .known_by_crc = !ticket.Crc.empty(),
  };
  const StoreResult stored = StoreFile(StoreContextOf(run), request);
  if (stored.status != StoreStatus::kDone) return stored.status;
  path = stored.path;
  // Queued once it is passed on: a ticket that waits for its forwarding
  // would otherwise be announced by this run and by the next.
  StoreStatus passed = ForwardTicketFile(run, ticket, stored.path);
  if (passed == StoreStatus::kDone)
    passed = AnnounceLater(run, ticket, stored.path, list_text.Entry());
  if (passed == StoreStatus::kDone) RunProcessHooks(run, ticket, stored.path);
  return passed;
}

// Renames the ticket to NAME.TI! beside it, erasing an older saved ticket of
// that name first (the rename never replaces). The failing step's status,
// with refused naming its path.
DosStatus SaveTicket(RunContext& run, const Ticket& ticket, std::string& refused) {
  const std::string saved_name = ticket.TicketDir + ticket.TicketName + ".TI!";
  if (FileExists(run.dos, saved_name)) {
    const DosStatus erased = run.dos.EraseFile(saved_name);
    run.log.LogError("Saved TIC already exists " + ticket.TicketName + ticket.TicketExt + " !");
    if (erased != kDosOk) {
      refused = saved_name;
      return erased;
    }
  }
  refused = ticket.TicketPath;
  return run.dos.Rename(ticket.TicketPath, saved_name);
}

// Passes a passthrough area's file on; it is announced only when the
// node asks for such files too.
StoreStatus PassTicketFileOn(RunContext& run, const Ticket& ticket) {
  const StoreStatus passed = PassFileOn(run, ticket);
  if (passed != StoreStatus::kDone || !run.settings.Announce.passthrough) return passed;
  return AnnounceLater(
      run, ticket,
      ticket.FilePath.empty() ? run.settings.FilesPath + ticket.FileName : ticket.FilePath,
      ListEntry{ticket.Desc, std::span<const std::string>(ticket.LDesc)});
}

}  // namespace

bool ProcessTicket(RunContext& run, const std::string& ticket_path) {
  DosFile ticket_file(run.dos);
  return ProcessTicket(run, ticket_path, ticket_file);
}

bool ProcessTicket(RunContext& run, const std::string& ticket_path, DosFile& ticket_file) {
  TicketStory story(run);
  std::string stored_path;
  Ticket ticket;
  ReadTicket(run, ticket_path, ticket, ticket_file);
  // A ticket read only in part is no ticket with missing values: it waits.
  if (ticket.ReadStatus != kDosOk) {
    run.log.LogError("Cannot read TIC file " + ticket.TicketName + ticket.TicketExt + " !");
    LogHostRefusal(run.log, ticket_path, ticket.ReadStatus);
    story.Waits(ticket);
    return true;
  }
  if (!CheckTicket(run, ticket)) {  // the file has not arrived yet
    story.Waits(ticket);
    return false;
  }
  if (!ticket.ErrorFlag && !MayEnterArea(run, ticket)) ticket.ErrorFlag = true;
  if (!ticket.ErrorFlag) {
    if (story.RefusedDuplicate(ticket, ticket_file)) return true;
    const StoreStatus stored = IsPassthrough(run, ticket)
                                   ? PassTicketFileOn(run, ticket)
                                   : StoreTicketFile(run, ticket, stored_path);
    // Left for the next run, which can finish what this one could not.
    if (stored == StoreStatus::kUnfinished) {
      story.Waits(ticket);
      return true;
    }
    ticket.ErrorFlag = stored == StoreStatus::kFailed;
  }
  story.Ends(ticket, stored_path);
  DisposeTicket(run, ticket, &ticket_file);
  return true;
}

void DisposeTicket(RunContext& run, const Ticket& ticket, DosFile* open_ticket) {
  const bool save = run.settings.SaveTICs || ticket.ErrorFlag;
  if (ticket.ErrorFlag && !run.settings.SaveTICs) {
    run.log.LogLine(">>> Errors have been found - autosaving " + ticket.TicketName +
                    ticket.TicketExt + ".");
  }
  std::string refused = ticket.TicketPath;
  DosStatus disposed = kDosOk;
  if (save)
    disposed = SaveTicket(run, ticket, refused);
  else if (open_ticket != nullptr && open_ticket->IsOpen())
    disposed = run.dos.EraseOpenFile(open_ticket->Release(), ticket.TicketPath);
  else
    disposed = run.dos.EraseFile(ticket.TicketPath);
  // A ticket left under its own name is read again by the next run.
  if (disposed != kDosOk) {
    run.log.LogError("Cannot erase or rename " + ticket.TicketName + ticket.TicketExt + " !");
    LogHostRefusal(run.log, refused, disposed);
  }
}
