/*
 * Sends a file of the operator's into a fileecho by building the ticket a received copy would have
 * had and taking it through the storing and forwarding code. HatchFile opens the session, has
 * Hatching::Check validate the request with reads alone, takes the inbound lock, and then calls
 * Hatch. Hatch works on a copy in the outbound, so the operator's file is only read. Check has to
 * succeed first, because it fills the area, ticket and source path that Hatch uses.
 */
#include "driver/hatch.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "config/areas.h"
#include "config/control_file_search.h"
#include "config/run_context.h"
#include "config/settings.h"
#include "dos/dos_file.h"
#include "dos/dos_status.h"
#include "dos/text.h"
#include "driver/exit_code.h"
#include "driver/inbound_lock.h"
#include "driver/session.h"
#include "log/session_log.h"
#include "outbound/forwarding.h"
#include "outbound/link_copy.h"
#include "store/area_paths.h"
#include "store/store.h"
#include "store/store_session.h"
#include "ticket/file_crc32.h"
#include "ticket/native_inbound.h"
#include "ticket/process_hooks.h"
#include "ticket/renamed_payload.h"
#include "ticket/store_context_of.h"
#include "ticket/ticket.h"

namespace {

// A name every mailer and ticket processor takes as one FILE value: a
// plain name without spaces, of at most 255 characters, none the area's own.
bool TicketCanCarry(const std::string& name) {
  return IsPlainName(name) && name.size() <= kShortStringMax &&
         name.find(' ') == std::string::npos && !IsReservedFileName(name);
}

std::string CrcText(std::uint32_t crc) {
  // Eight digits and the closing null; zeros are kept in front, so 0x1A2B becomes 00001A2B.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", crc);
  return text;
}

// The ticket a received copy of the file would have come with.
Ticket HatchTicket(const Settings& settings, const HatchRequest& request, const std::string& name,
                   const std::string& crc, std::int64_t size) {
  Ticket ticket;
  // front() needs a non-empty list; Check returns before this call when there is no address.
  const std::string own = FtnAddressText(settings.Hub.Addresses.front());
  ticket.Area = UpperCp866(request.area);
  ticket.FileName = settings.KeepLongNameCase ? name : UpperCp866(name);
  ticket.Desc = request.desc;
  ticket.Crc = crc;
  ticket.Size = std::to_string(size);
  ticket.Replaces = UpperCp866(request.replaces);
  ticket.Origin = own;
  ticket.From = own;
  ticket.Lines = {"Area " + ticket.Area, "Origin " + own, "File " + ticket.FileName,
                  "Size " + ticket.Size};
  if (!ticket.Replaces.empty()) ticket.Lines.push_back("Replaces " + ticket.Replaces);
  ticket.Lines.push_back("Desc " + request.desc);
  for (const std::string& line : request.ldesc) {
    ticket.Lines.push_back("LDesc " + line);
    // Each line goes into Lines, but LDesc takes kMaxLDesc at most; the test keeps the write
    // within that limit.
    if (ticket.LDescCount < kMaxLDesc) ticket.LDesc[ticket.LDescCount++] = line;
  }
  return ticket;
}

class Hatching {
 public:
  // run_ keeps pointers to this object's own members, so a copied Hatching would go on using the
  // sessions of the first one; HatchFile keeps it in one place on the heap.
  Hatching(Dos& dos, SessionLog& log, const Settings& settings)
      : dos_(dos), log_(log), settings_(settings), run_{dos,     log,   settings, &renamed_,
                                                        &store_, false, &native_} {
    run_.forwarding = &forwarding_;
  }

  // What is wrong with the request; empty when nothing is, with the
  // ticket filled.
  std::string Check(const HatchRequest& request) {
    if (settings_.Hub.Addresses.empty()) return "the control file gives no Address in [Misc]";
    area_ = FindArea(settings_.Hub.Areas, UpperCp866(request.area));
    if (area_ == nullptr || !IsPlainName(request.area))
      return "no such area " + request.area + ": it is not in [Areas]";
    const PathParts parts = SplitPath(request.file);
    const std::string name = request.file.substr(parts.directory.size());
    if (!TicketCanCarry(name)) return "a ticket cannot carry the file name " + name;
    if (!request.replaces.empty() && !TicketCanCarry(request.replaces))
      return "a ticket cannot carry the mask " + request.replaces;
    DosStatus read = kDosOk;
    // A failed read shows in read, not in crc. Each later step runs only while read is kDosOk, so
    // the message gives the first failure, and crc is not used after one.
    const std::uint32_t crc = ~FileCrc32(dos_, request.file, &read);
    std::int64_t size = 0;
    DosFile file(dos_);
    if (read == kDosOk) read = file.OpenRegular(request.file, OpenMode::kRead);
    if (read == kDosOk) read = dos_.FileSize(file.handle(), size);
    if (read != kDosOk) return "cannot read " + request.file + ": " + DosStatusReason(read);
    ticket_ = HatchTicket(settings_, request, name, CrcText(crc), size);
    source_ = request.file;
    return std::string();
  }

  // Stores and passes on the checked request; false, logged, when the
  // host refused a step.
  bool Hatch() {
    log_.LogLine("Hatching " + ticket_.FileName + " into fileecho " + ticket_.Area + ":");
    const std::string directory = settings_.Hub.Outbound + "korven/HATCH";
    // The results are not looked at: the directories may exist already, and if one could not be
    // made the copy below fails and is reported.
    dos_.LongMakeDir(settings_.Hub.Outbound + "korven");
    dos_.LongMakeDir(directory);
    const std::string copy = directory + "/" + ticket_.FileName;
    // Named so that Finish finds no such ticket, and lets its batch go.
    ticket_.TicketPath = copy + ".TIC";
    dos_.EraseFile(copy);
    const DosStatus copied = CopyToNewFile(dos_, source_, copy);
    bool done = copied == kDosOk;
    if (!done) {
      log_.LogError("Cannot copy file " + source_ + " !");
      log_.LogLine(">>> " + copy + ": " + DosStatusReason(copied));
    } else if (area_->Passthrough) {
      // Nothing is stored and no process hooks run for a passthrough area; Forward gets the
      // working copy itself.
      done = forwarding_.Forward(run_, ticket_, *area_, copy) == StoreStatus::kDone;
    } else {
      done = StoreAndPass(copy);
    }
    // The steps from here on run after a failure too, so the journal and the forwarding are
    // finished in either case.
    dos_.WaitForClosedFiles();
    store_.journal.Finish(StoreContextOf(run_));
    forwarding_.Finish(run_);
    // After a successful passthrough the copy is the very file Forward was given, so it is not
    // erased here; otherwise it has served its purpose.
    if (!area_->Passthrough || !done) dos_.EraseFile(copy);
    dos_.LongRemoveDir(directory);
    return done;
  }

 private:
  bool StoreAndPass(const std::string& copy) {
    // The store gets the working copy as its inbound file. entry views the descriptions in ticket_
    // through a span, so ticket_ must not change during the call. may_replace is set without
    // asking the settings.
    const StoreRequest request{
        .area = ticket_.Area,
        .area_desc = ticket_.AreaDesc,
        .file_name = ticket_.FileName,
        .inbound_file = copy,
        .entry = ListEntry{ticket_.Desc, std::span<const std::string>(ticket_.LDesc)},
        .replaces = ticket_.Replaces,
        .may_replace = true,
        .read_as_regular = true,
        .already_stored = false,
        .known_by_crc = true,
    };
    const StoreResult stored = StoreFile(StoreContextOf(run_), request);
    if (stored.status != StoreStatus::kDone) return false;
    // Forward gets the stored path, because Hatch erases the working copy at its end; the hooks
    // run last, once Forward has succeeded.
    if (forwarding_.Forward(run_, ticket_, *area_, stored.path) != StoreStatus::kDone) return false;
    RunProcessHooks(run_, ticket_, stored.path);
    return true;
  }

  Dos& dos_;
  SessionLog& log_;
  const Settings& settings_;
  RenamedPayloads renamed_;
  StoreSession store_;
  NativeInbound native_;
  ForwardingSession forwarding_;
  RunContext run_;
  // Null until Check finds the area; Hatch follows it without a test.
  const ConfiguredArea* area_ = nullptr;
  Ticket ticket_;
  std::string source_;
};

}  // namespace

int HatchFile(Dos& dos, const std::string& control_file, const HatchRequest& request) {
  dos.DisableBreak();
  SessionLog log(dos);
  log.SetLogDirectory(ControlFileDirectory(control_file));
  auto settings = std::make_unique<Settings>();
  const RunOutcome outcome = OpenSessionWithSettings(dos, log, control_file, *settings);
  if (outcome == RunOutcome::kLogCannotBeCreated || outcome == RunOutcome::kRefusedAsRoot)
    return ExitCodeFor(outcome);
  if (outcome != RunOutcome::kDone) {
    dos.WriteErrorLine("korven hatch: the control file cannot be used; see the log");
    return EndSession(log, outcome);
  }
  auto hatching = std::make_unique<Hatching>(dos, log, *settings);
  // Comes before the lock and before a directory is made, so a refused request leaves the areas
  // and the outbound untouched.
  const std::string problem = hatching->Check(request);
  if (!problem.empty()) {
    dos.WriteErrorLine("korven hatch: " + problem);
    // A bad request shares the outcome of an unusable control file, which gives exit code 3.
    return EndSession(log, RunOutcome::kControlFileUnusable);
  }
  InboundLock lock(dos);
  if (lock.Acquire(settings->FilesPath) != LockOutcome::kHeld) {
    dos.WriteErrorLine("korven hatch: the node is locked by another run");
    return EndSession(log, RunOutcome::kInboundLocked);
  }
  if (!hatching->Hatch()) {
    dos.WriteErrorLine("korven hatch: the node refused a step; see the log");
    return EndSession(log, RunOutcome::kControlFileUnusable);
  }
  return EndSession(log, RunOutcome::kDone);
}
