/*
 * Goes through the waiting tickets of each inbound in order of arrival and logs what would become
 * of them, with all host calls made through a CheckDos. DryRun reads the settings, opens the
 * record if there is one, and builds a RunContext per inbound. TellTicket stops at the first
 * ending that fits a ticket, and only one that passes every test reaches TellStore.
 */
#include "driver/dry_run.h"

#include <cstdint>
#include <memory>

#include "config/control_file_search.h"
#include "config/run_context.h"
#include "config/settings.h"
#include "dos/dos_file.h"
#include "driver/arrival_order.h"
#include "driver/check_dos.h"
#include "driver/exit_code.h"
#include "driver/file_wait.h"
#include "log/session_log.h"
#include "record/record.h"
#include "store/area_paths.h"
#include "ticket/ticket.h"
#include "ticket/ticket_check.h"
#include "ticket/ticket_reader.h"
#include "ticket/ticket_story.h"

namespace {

// What the store would do with a checked ticket.
void TellStore(RunContext& run, const Ticket& ticket) {
  // Creating the area and replacing older files are not told for a file that is already stored.
  if (ticket.FileStored) {
    run.log.LogLine(">>> Would finish storing " + ticket.FileName + " in fileecho " + ticket.Area +
                    ".");
    return;
  }
  std::uint16_t attributes = 0;
  // Nothing is made here, so two tickets for the same missing area both say that they would create
  // it.
  if (run.dos.GetFileAttributes(AreaDirectory(run.settings.EchosPath, ticket.Area), attributes) !=
          kDosOk ||
      (attributes & kAttrDirectory) == 0)
    run.log.LogLine(">>> Would create new fileecho: " + ticket.Area);
  // A replace that is not allowed does not stop the ticket: the move below is told in either case.
  if (!ticket.Replaces.empty())
    run.log.LogLine(">>> Would replace " + ticket.Replaces + " by " + ticket.FileName +
                    (run.settings.ReplacesAllowed || ticket.LinkMayReplace
                         ? "."
                         : ", but replaces are NOT allowed."));
  run.log.LogLine(">>> Would move file " + ticket.FileName + " to fileecho " + ticket.Area + ".");
}

void TellTicket(RunContext& run, const ArrivedTicket& arrived) {
  const std::string path = run.settings.FilesPath + arrived.name;
  if (!arrived.ordinary_file) {
    run.log.LogError("Not a regular file, left alone: " + arrived.name);
    return;
  }
  TicketStory story(run);
  Ticket ticket;
  DosFile file(run.dos);
  ReadTicket(run, path, ticket, file);
  if (ticket.ReadStatus != kDosOk) {
    run.log.LogError("Cannot read TIC file " + arrived.name + " !");
    return;
  }
  // False means that the file has not come yet. With FileWaitHours at 0 the ticket waits without
  // limit; at 48 it still waits after 47 hours and is set aside from 48 on.
  if (!CheckTicket(run, ticket)) {
    const int hours = run.settings.FileWaitHours;
    if (hours > 0 && HoursBetween(arrived.modified, run.dos.Now()) >= hours)
      run.log.LogLine(">>> Would set " + arrived.name + " aside as " + ticket.TicketName +
                      ".TI!: its file has not come within " + std::to_string(hours) + " hours.");
    else
      run.log.LogLine(">>> Would wait for its file.");
    return;
  }
  if (ticket.ErrorFlag) {
    run.log.LogLine(">>> Errors have been found - would save " + arrived.name + " as " +
                    ticket.TicketName + ".TI!.");
    return;
  }
  // Asked only after the error test, so a faulty ticket is told as an error even if it is a
  // duplicate too.
  if (const RecordEntry* first = story.DuplicateOf(ticket)) {
    run.log.LogLine(TicketStory::DuplicateLine(ticket, *first, "file and ticket would be removed"));
    return;
  }
  TellStore(run, ticket);
}

}  // namespace

int DryRun(Dos& dos, const std::string& control_file) {
  CheckDos check(dos);
  SessionLog log(check);
  log.SetLogDirectory(ControlFileDirectory(control_file));
  // Open before the settings are read, since Read reports its errors to this log.
  log.Open();
  auto settings = std::make_unique<Settings>();
  SettingsReader reader(check, control_file);
  if (reader.Read(log, *settings) != SettingsStatus::kOk) {
    log.Close();
    return kExitControlFileUnusable;
  }
  std::unique_ptr<Record> record;
  if (!settings->StatePath.empty()) {
    record = std::make_unique<Record>(check, settings->StatePath, settings->RecordDays);
    // A record that cannot be read is logged as an error and the tickets are still told.
    if (!record->StartReading())
      log.LogError("Record not used: " + record->Files().Problem() + ".");
  }
  std::vector<std::string> inbounds = {settings->FilesPath};
  inbounds.insert(inbounds.end(), settings->InsecurePaths.begin(), settings->InsecurePaths.end());
  for (const std::string& inbound : inbounds) {
    // TellTicket builds its paths from FilesPath, so each inbound gets a copy with its own; the
    // original keeps the main inbound, against which the insecure ones are told apart below.
    Settings of_inbound = *settings;
    of_inbound.FilesPath = inbound;
    RunContext run{check,   log,     of_inbound,  nullptr, nullptr, inbound != settings->FilesPath,
                   nullptr, nullptr, record.get()};
    const std::deque<ArrivedTicket> tickets = TicketsInArrivalOrder(check, inbound);
    if (tickets.empty()) log.LogLine("No .TIC files.");
    for (const ArrivedTicket& arrived : tickets) TellTicket(run, arrived);
  }
  log.Close();
  return 0;
}
