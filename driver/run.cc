#include "driver/run.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "config/control_file_search.h"
#include "config/run_context.h"
#include "config/settings.h"
#include "dos/dos_file.h"
#include "dos/text.h"
#include "driver/arrival_order.h"
#include "driver/exit_code.h"
#include "driver/file_wait.h"
#include "driver/inbound_lock.h"
#include "driver/retry.h"
#include "driver/root_guard.h"
#include "driver/session.h"
#include "log/session_log.h"
#include "outbound/forwarding.h"
#include "packet/announcement.h"
#include "record/record.h"
#include "store/run_mark.h"
#include "store/store_session.h"
#include "ticket/native_inbound.h"
#include "ticket/process_ticket.h"
#include "ticket/renamed_payload.h"
#include "ticket/store_context_of.h"
#include "version/build_info.h"

namespace {

constexpr char kSupportLineEnd[] = " - fileecho ticket processor; see README for help.";

void ShowBanner(Dos& dos) {
  dos.WriteConsoleLine("");
  dos.WriteConsoleLine("");
  dos.WriteConsoleLine(std::string("Korven v") + kKorvenVersion + kSupportLineEnd);
}

// A ticket gone since the listing (handled meanwhile) is passed over, one
// that is no ordinary file by now is left alone. Any other failed open is
// the ticket processor's to meet, as an unreadable ticket. False when the
// ticket waits for its file.
bool OpenAndProcessTicket(RunContext& run, const std::string& ticket_path,
                          const std::string& name) {
  DosFile ticket(run.dos);
  const DosStatus opened = ticket.OpenRegular(ticket_path, OpenMode::kRead);
  if (opened == kDosFileNotFound) return true;
  std::uint16_t attributes = 0;
  if (opened == kDosAccessDenied && (run.dos.GetFileAttributes(ticket_path, attributes) != kDosOk ||
                                     (attributes & kAttrArchive) == 0)) {
    run.log.LogError("Not a regular file, left alone: " + name);
    return true;
  }
  return ProcessTicket(run, ticket_path, ticket);
}

// Hands every ticket of the run's inbound to the ticket processor, oldest
// first, until a stop is asked for. A ticket waiting too long for its file
// is set aside.
void ScanTickets(RunContext& run) {
  const std::string& inbound = run.settings.FilesPath;
  const std::deque<ArrivedTicket> tickets = TicketsInArrivalOrder(run.dos, inbound);
  if (tickets.empty()) {
    run.log.LogLine("No .TIC files.");
    return;
  }
  run.log.GatherLines(true);
  for (const ArrivedTicket& arrived : tickets) {
    if (run.dos.StopRequested()) break;
    std::string ticket_path = inbound + arrived.name;
    // A longer path would name another file once cut to fit; such a
    // ticket is left where it is.
    if (ticket_path.size() > kShortStringMax)
      run.log.LogError("Ticket path longer than 255 characters, left alone: " + arrived.name);
    // A link, directory, device or pipe is nobody's ticket: reading it
    // could hang or reach outside the inbound, saving it would move it.
    // The listing tells an ordinary file, the entry itself and not what a
    // link points to; the open checks it again.
    else if (!arrived.ordinary_file)
      run.log.LogError("Not a regular file, left alone: " + arrived.name);
    else if (!OpenAndProcessTicket(run, ticket_path, arrived.name))
      SetAsideAfterWait(run, ticket_path, arrived.modified);
    run.log.Flush();
  }
  run.log.GatherLines(false);
}

// One inbound's tickets, each inbound with its own record of what the run
// found and changed there. FilesPath comes first and clears the leftovers
// of earlier runs; every other inbound is an unprotected one.
void HandleTicketsOf(Dos& dos, SessionLog& log, const Settings& settings, bool files_path,
                     Record* record) {
  RenamedPayloads renamed_payloads;
  StoreSession store;
  NativeInbound native_inbound;
  ForwardingSession forwarding;
  RunContext run{dos,     log,   settings, &renamed_payloads, &store, !files_path, &native_inbound,
                 nullptr, record};
  if (settings.Hub.Areas.Active()) run.forwarding = &forwarding;
  if (files_path) RunMark::RemoveLeftovers(StoreContextOf(run));
  ScanTickets(run);
  // Every erased ticket's space is freed before the changes go to disk.
  dos.WaitForClosedFiles();
  store.journal.Finish(StoreContextOf(run));
  if (run.forwarding != nullptr) forwarding.Finish(run);
}

// Where a node with more than one inbound or control file tells its runs
// apart in the one log.
void LogWhatIsRead(SessionLog& log, const std::string& control_file, const Settings& settings) {
  std::string line = "Control file " + control_file + ", inbound " + settings.FilesPath;
  for (const std::string& insecure : settings.InsecurePaths)
    line += ", unprotected inbound " + insecure;
  log.LogLine(line + ".");
}

// Takes the node's lock for the run. False when the run does nothing:
// outcome says why (the wait ran out, logged; or the lock was not there to
// take).
bool LockNode(InboundLock& lock, SessionLog& log, const Settings& settings, RunOutcome& outcome) {
  const LockOutcome locked = lock.Acquire(settings.FilesPath);
  if (locked == LockOutcome::kTimedOut) {
    log.LogError("Inbound is locked by another run, nothing done.");
    outcome = RunOutcome::kInboundLocked;
    return false;
  }
  outcome = RunOutcome::kDone;
  return locked == LockOutcome::kHeld;
}

// The set-aside tickets waiting again, under the same lock as a run.
RunOutcome RetryInbounds(Dos& dos, SessionLog& log, const Settings& settings,
                         const std::vector<std::string>& names, InboundLock& lock) {
  RunOutcome outcome;
  if (LockNode(lock, log, settings, outcome)) RetrySetAsideTickets(dos, log, settings, names);
  return outcome;
}

// A BBS command, under the same lock as a run.
RunOutcome BbsTaskUnderLock(Dos& dos, SessionLog& log, const Settings& settings,
                            const BbsTask& task, InboundLock& lock) {
  RunOutcome outcome;
  if (LockNode(lock, log, settings, outcome)) RunBbsTask(dos, log, settings, task);
  return outcome;
}

}  // namespace

RunOutcome HandleInbounds(Dos& dos, SessionLog& log, const Settings& settings, InboundLock& lock) {
  // Another run's temporary files are its work in progress: leftovers are
  // cleared only once this run has the node to itself.
  RunOutcome outcome;
  if (!LockNode(lock, log, settings, outcome)) return outcome;
  std::unique_ptr<Record> record;
  if (!settings.StatePath.empty()) {
    record = std::make_unique<Record>(dos, settings.StatePath, settings.RecordDays);
    record->Start(log, dos.Now());
  }
  HandleTicketsOf(dos, log, settings, true, record.get());
  for (const std::string& insecure : settings.InsecurePaths) {
    if (dos.StopRequested()) break;
    Settings unprotected = settings;
    unprotected.FilesPath = insecure;
    HandleTicketsOf(dos, log, unprotected, false, record.get());
  }
  SendAnnouncements(dos, log, settings);
  if (record) record->Finish(log);
  return RunOutcome::kDone;
}

int RunKorven(Dos& dos, const std::string& control_file, const RunRequest& request) {
  dos.DisableBreak();
  ShowBanner(dos);
  SessionLog log(dos);
  log.SetLogDirectory(ControlFileDirectory(control_file));
  // Held until the session has ended, so that the next run's lines follow
  // this run's last.
  InboundLock lock(dos);
  RunOutcome outcome = RunOutcome::kNotEnoughMemory;
  if (dos.LargestFreeBlock() < kMemoryNeeded) {
    const std::string refusal = RootRefusal(dos, control_file, log.LogDirectory());
    if (!refusal.empty()) {
      dos.WriteErrorLine(refusal);
      return ExitCodeFor(RunOutcome::kRefusedAsRoot);
    }
    if (!OpenSession(log)) return ExitCodeFor(RunOutcome::kLogCannotBeCreated);
    log.LogError("Not Enough Memory Avaiable !");
  } else {
    auto settings = std::make_unique<Settings>();
    outcome = OpenSessionWithSettings(dos, log, control_file, *settings);
    if (outcome == RunOutcome::kLogCannotBeCreated || outcome == RunOutcome::kRefusedAsRoot)
      return ExitCodeFor(outcome);
    const bool several_nodes = request.control_file_named || !settings->InsecurePaths.empty();
    if (outcome == RunOutcome::kDone && several_nodes) LogWhatIsRead(log, control_file, *settings);
    if (outcome == RunOutcome::kDone)
      outcome = request.retry      ? RetryInbounds(dos, log, *settings, *request.retry, lock)
                : request.bbs_task ? BbsTaskUnderLock(dos, log, *settings, *request.bbs_task, lock)
                                   : HandleInbounds(dos, log, *settings, lock);
  }
  return EndSession(log, outcome);
}
