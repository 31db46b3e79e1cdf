#include "ticket/process_ticket.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "dos/paths.h"
#include "store/area_paths.h"
#include "store/fileecho.h"
#include "store/files_bbs.h"
#include "store/host_refusal.h"
#include "store/place_file.h"
#include "store/replaced_files.h"
#include "store/store_session.h"
#include "ticket/process_hooks.h"
#include "ticket/ticket_check.h"
#include "ticket/ticket_reader.h"
#include "ticket/ticket_story.h"

namespace {

// A sender's file may not take a name that belongs to the area or to the
// store, and an inbound entry that is no ordinary file (a link, a
// directory, a device) is never moved.
bool MayStore(RunContext& run, const Ticket& ticket) {
  if (IsReservedFileName(ticket.FileName)) {
    run.log.LogError("File name " + ticket.FileName + " is reserved in fileechos, refused !");
    return false;
  }
  if (ticket.FileStored || ticket.FileReadAsRegular) return true;
  std::uint16_t attributes = 0;
  if (run.dos.GetFileAttributes(run.settings.FilesPath + ticket.FileName, attributes) == kDosOk &&
      (attributes & kAttrArchive) != 0)
    return true;
  run.log.LogError("File " + ticket.FileName + " is no ordinary file, refused !");
  return false;
}

// Logs what the ticket replaces; true when its REPLACES is to be followed.
bool FollowsReplaces(RunContext& run, const Ticket& ticket) {
  if (ticket.Replaces.empty()) return false;
  run.log.LogLine(">>> Replacing " + ticket.Replaces + " by " + ticket.FileName + ".");
  if (!run.settings.ReplacesAllowed && !ticket.LinkMayReplace) {
    run.log.LogLine(">>> Replaces are NOT allowed.");
    return false;
  }
  return true;
}

std::string MovingLine(const Ticket& ticket) {
  return ">>> Moving file " + ticket.FileName + " to fileecho " + ticket.Area + ".";
}

// A file without REPLACES whose area this run has found before goes there by
// the rename alone, which looks at the area itself: no lookup of the area
// first. Anything the rename refuses takes the full way, logged as ever.
bool MovedIntoFoundArea(RunContext& run, const Ticket& ticket, StoreTarget& target) {
  if (run.store == nullptr || !ticket.Replaces.empty() || !IsPlainName(ticket.FileName))
    return false;
  const std::string* directory = run.store->FoundArea(ticket.Area);
  if (directory == nullptr) return false;
  StoreTarget found{ticket.Area, ticket.FileName, *directory, ticket.FilePath};
  if (!MoveIntoFoundArea(run, found)) return false;
  run.log.LogLine(MovingLine(ticket));
  target = std::move(found);
  return true;
}

// Makes the area when it is new and moves the file in; target is resolved
// on the way. replacing: the ticket's REPLACES is to be followed;
// older_copy: the area held a file of the name already.
StoreStatus BringFileIn(RunContext& run, const Ticket& ticket, StoreTarget& target, bool& replacing,
                        bool& older_copy) {
  if (MovedIntoFoundArea(run, ticket, target)) return StoreStatus::kDone;
  // An area that resolves exists: only when it does not is it looked for.
  bool resolved = ResolveStoreTarget(run, ticket.Area, ticket.FileName, target);
  if (!resolved && !FileechoExists(run, ticket.Area)) {
    run.log.LogLine(">>> Creating new fileecho: " + ticket.Area);
    const StoreStatus created = CreateFileecho(run, ticket.Area, ticket.AreaDesc);
    if (created != StoreStatus::kDone) return created;
    resolved = ResolveStoreTarget(run, ticket.Area, ticket.FileName, target);
  }
  replacing = FollowsReplaces(run, ticket);
  run.log.LogLine(MovingLine(ticket));
  // No area directory to be found, though one was made or is there: the
  // tree's fault, so the ticket waits.
  if (!resolved)
    return WaitForNode(run, "Cannot move file to fileecho directory !",
                       AreaDirectory(run.settings, ticket.Area), kDosPathNotFound);
  target.source = ticket.FilePath;
  return PlaceFile(run, target, &older_copy);
}

// The fileecho store's steps in their fixed order; a step that does not
// end kDone skips every later one. The files the ticket replaces go last,
// once the new file is in place and the list names it instead of them:
// a step that fails leaves them and their entries as they were.
StoreStatus StoreTicketFile(RunContext& run, const Ticket& ticket) {
  if (!MayStore(run, ticket)) return StoreStatus::kFailed;
  StoreTarget target;
  bool replacing = false;
  // An older copy may be spelled otherwise than the stored file and stay
  // beside it until the list names the new one; so may one that a run
  // stopped short of erasing.
  bool older_copy = ticket.FileStored;
  if (ticket.FileStored) {
    // Stored by an earlier run, which may have stopped before the list or
    // the replaced files were done.
    if (!ResolveStoreTarget(run, ticket.Area, ticket.FileName, target))
      return StoreStatus::kUnfinished;
    replacing = FollowsReplaces(run, ticket);
  } else {
    const StoreStatus placed = BringFileIn(run, ticket, target, replacing, older_copy);
    if (placed != StoreStatus::kDone) return placed;
  }
  const std::vector<std::string> replaced =
      replacing ? FindReplacedFiles(run, target, ticket.Replaces) : std::vector<std::string>();
  const ListEntry entry{ticket.Desc, std::span<const std::string>(ticket.LDesc)};
  const StoreStatus listed = UpdateFilesBbs(run, target, entry, replaced);
  // A stored file that its list does not name yet is finished by the next
  // run, which knows it by the ticket's CRC; without one it never could.
  if (listed == StoreStatus::kUnfinished && ticket.Crc.empty()) return StoreStatus::kFailed;
  if (listed != StoreStatus::kDone) return listed;
  EraseReplacedFiles(run, target, replaced);
  // The ticket waits for an older copy the host would not erase, but only
  // when the next run can know the stored file by the ticket's CRC.
  if (older_copy && EraseOtherSpellings(run, target) != StoreStatus::kDone && !ticket.Crc.empty())
    return StoreStatus::kUnfinished;
  RunProcessHooks(run, ticket);
  return StoreStatus::kDone;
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

}  // namespace

bool ProcessTicket(RunContext& run, const std::string& ticket_path) {
  DosFile ticket_file(run.dos);
  return ProcessTicket(run, ticket_path, ticket_file);
}

bool ProcessTicket(RunContext& run, const std::string& ticket_path, DosFile& ticket_file) {
  TicketStory story(run);
  Ticket ticket;
  ReadTicket(run, ticket_path, ticket, ticket_file);
  // A ticket read only in part is no ticket with missing values: it waits.
  if (ticket.ReadStatus != kDosOk) {
    run.log.LogError("Cannot read TIC file " + ticket.TicketName + ticket.TicketExt + " !");
    LogHostRefusal(run, ticket_path, ticket.ReadStatus);
    story.Waits(ticket);
    return true;
  }
  if (!CheckTicket(run, ticket)) {  // the file has not arrived yet
    story.Waits(ticket);
    return false;
  }
  if (!ticket.ErrorFlag) {
    if (story.RefusedDuplicate(ticket, ticket_file)) return true;
    const StoreStatus stored = StoreTicketFile(run, ticket);
    // Left for the next run, which can finish what this one could not.
    if (stored == StoreStatus::kUnfinished) {
      story.Waits(ticket);
      return true;
    }
    ticket.ErrorFlag = stored == StoreStatus::kFailed;
  }
  story.Ends(ticket);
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
    LogHostRefusal(run, refused, disposed);
  }
}
