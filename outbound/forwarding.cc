/*
 * Passes files on to links by way of a spool of batches on disk. Forward builds one batch per
 * ticket, with a copy, a ticket and a ".PND" marker for each recipient, and puts the forwards into
 * pending_. QueuePending later writes them to each link's flow file under its busy flag and erases
 * the markers. Start rebuilds received_ and pending_ from the batches an earlier run left, and
 * Finish queues what waits and drops the records of tickets that are gone. Forward and Finish both
 * go through Ready, which runs Start once.
 */
#include "outbound/forwarding.h"

#include <cstdint>
#include <cstdio>

#include "config/areas.h"
#include "dos/dos_file.h"
#include "dos/text_file.h"
#include "outbound/busy_flag.h"
#include "outbound/flow_file.h"
#include "outbound/flow_names.h"
#include "outbound/forward_plan.h"
#include "outbound/link_copy.h"
#include "outbound/spool_files.h"
#include "outbound/written_ticket.h"
#include "store/host_refusal.h"
#include "ticket/file_crc32.h"

namespace {

constexpr std::uint64_t kBatchNames = 2176782336;  // 36 to the 6th
// A recipient's slot is two base 36 digits, "00" to "ZZ", which is 1296 values.
constexpr std::size_t kMaxRecipients = 36 * 36;
constexpr int kBatchTries = 1000;
// Stands in a batch from before its first copy until everything in it is on disk; Start removes a
// batch that still has it.
constexpr char kBuildMarker[] = "BUILD";
// Holds three lines: the ticket's path, its Crc, and the passthrough file to erase or nothing.
constexpr char kReceivedRecord[] = "RECEIVED";
constexpr char kMarkFile[] = "BUSY.MRK";
// The busy flags a run takes, one a line, written before each is made: a
// run that could not remove one (killed, or refused) leaves its name for
// the next run to clear.
constexpr char kFlagJournal[] = "FLAGS";

// Fills from the right and pads with zeros; digits that do not fit are lost. 37 in two digits is
// "11".
std::string Base36(std::uint64_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[value % 36];
    value /= 36;
  }
  return text;
}

// The number of a batch name; false for a name that is none.
bool BatchNumber(const std::string& name, std::uint64_t& number) {
  // The reverse of Base36 for six digits: "00000A" is 10. Lower case is refused, since Base36 does
  // not make it.
  if (name.size() != 6) return false;
  number = 0;
  for (char ch : name) {
    const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                      : ch >= 'A' && ch <= 'Z' ? ch - 'A' + 10
                                               : -1;
    if (digit < 0) return false;
    number = number * 36 + static_cast<std::uint64_t>(digit);
  }
  return true;
}

// Erases a batch and everything in it, as far as the host lets it.
void RemoveBatch(Dos& dos, const std::string& batch) {
  // Two levels are enough, as a batch holds files and one directory of copies per link. Files go
  // before their directory, which the host will not remove while it holds any.
  for (const SpoolEntry& entry : ListEntries(dos, batch + "/")) {
    const std::string path = batch + "/" + entry.name;
    if (entry.directory) {
      for (const SpoolEntry& inner : ListEntries(dos, path + "/"))
        dos.EraseFile(path + "/" + inner.name);
      dos.LongRemoveDir(path);
    } else {
      dos.EraseFile(path);
    }
  }
  dos.LongRemoveDir(batch);
}

// True only when the host says nothing is at path: a lookup it refuses
// tells nothing.
bool Gone(Dos& dos, const std::string& path) {
  std::uint16_t attributes = 0;
  const DosStatus status = dos.GetFileAttributes(path, attributes);
  return status == kDosFileNotFound || status == kDosPathNotFound;
}

std::string CrcText(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", crc);
  return text;
}

// Logs error_line and the refusal of path; kUnfinished, so that the ticket
// waits.
StoreStatus WaitForNode(SessionLog& log, const std::string& error_line, const std::string& path,
                        DosStatus status) {
  log.LogError(error_line);
  LogHostRefusal(log, path, status);
  return StoreStatus::kUnfinished;
}

// Logs the refusal of a step whose forward waits; the ticket is done.
void LogForwardWaits(RunContext& run, const std::string& path, DosStatus status) {
  run.log.LogLine(">>> " + path + ": " + DosStatusReason(status) +
                  " - the forward waits for the next run.");
}

}  // namespace

bool ForwardingSession::Ready(RunContext& run) {
  // Start marks itself as run before anything can fail, so a refused start is not tried again and
  // later calls report the same refusal.
  if (!started_) Start(run);
  return usable_;
}

void ForwardingSession::Start(RunContext& run) {
  started_ = true;
  const HubSettings& hub = run.settings.Hub;
  // Without configured areas nothing is made on disk and usable_ is not set, so Finish has nothing
  // to do.
  if (!hub.Areas.Active()) return;
  spool_ = hub.Outbound + "korven/";
  // The make is also refused when the directory exists already, so the lookup after it decides.
  const DosStatus made = run.dos.LongMakeDir(spool_);
  std::string native;
  DosStatus found = run.dos.LongGetShortPath(spool_, native);
  // A directory that is not there after all says why by its make.
  if (found != kDosOk && made != kDosOk) found = made;
  refused_ = spool_;
  refusal_ = found;
  if (found == kDosOk) {
    // Must stand before any flag is taken, since a flag is made as a second name of this file.
    refused_ = spool_ + kMarkFile;
    refusal_ = WriteBusyMark(run.dos, refused_);
  }
  if (refusal_ != kDosOk) {
    run.log.LogError("Cannot make the directory of the files passed on !");
    LogForwardWaits(run, refused_, refusal_);
    return;
  }
  // A journaled name may belong to the mailer by now, so a flag is erased only while it holds our
  // mark. The journal goes afterwards, and before QueuePending below can begin a new one.
  for (const std::string& flag : ReadLines(run.dos, spool_ + kFlagJournal))
    if (IsOurFlag(run.dos, flag)) run.dos.EraseFile(flag);
  run.dos.EraseFile(spool_ + kFlagJournal);
  usable_ = true;
  native_spool_ = WithTrailingSeparator(native);
  std::uint64_t highest = 0;
  for (const SpoolEntry& entry : ListEntries(run.dos, spool_)) {
    std::uint64_t number = 0;
    if (!entry.directory || !BatchNumber(entry.name, number)) continue;
    // One above the greatest number found, counting batches about to be removed: "00000A" makes it
    // 11.
    highest = std::max(highest, number + 1);
    const std::string batch = spool_ + entry.name;
    const std::vector<SpoolEntry> inside = ListEntries(run.dos, batch + "/");
    // The whole listing is searched for the build marker before any entry is used, because the
    // marker may come after records that must not count.
    bool unfinished = false;
    for (const SpoolEntry& item : inside) unfinished = unfinished || item.name == kBuildMarker;
    if (unfinished) {
      RemoveBatch(run.dos, batch);
      continue;
    }
    for (const SpoolEntry& item : inside) {
      const std::string path = batch + "/" + item.name;
      if (item.directory) {
        run.dos.LongRemoveDir(path);  // refused while the link's copy waits
      } else if (item.name == kReceivedRecord) {
        const std::vector<std::string> lines = ReadLines(run.dos, path);
        if (lines.size() >= 3) received_[lines[0]] = Received{batch, lines[1], lines[2]};
      } else if (item.name.size() == 12 && item.name.ends_with(".PND")) {
        const std::vector<std::string> lines = ReadLines(run.dos, path);
        // The marker's name gives the rest: "00000A01.PND" is slot "01" of batch "00000A", so the
        // copy lies in "01/" and the ticket is "00000A01.TIC". Its lines are the link's address
        // and the file name. The final false means not fresh, so AppendForwards checks whether it
        // was queued before.
        const std::string native_batch = native_spool_ + entry.name + "/";
        if (lines.size() >= 2)
          pending_.push_back(Pending{path, native_batch + item.name.substr(6, 2) + "/" + lines[1],
                                     native_batch + item.name.substr(0, 8) + ".TIC", lines[0],
                                     lines[1], false});
      }
    }
    run.dos.LongRemoveDir(batch);  // refused while anything is left
  }
  // Starting from the clock keeps names from beginning at zero again once the old batches are
  // gone; a higher number found on disk wins.
  next_batch_ =
      std::max(highest, static_cast<std::uint64_t>(run.dos.SecondsSince1970()) % kBatchNames);
  // Leftovers are tried at once, before this run adds forwards of its own.
  QueuePending(run, pending_);
}

std::string ForwardingSession::NextBatchName() {
  // Wraps from "ZZZZZZ" to "000000". A name may be in use; Forward finds that out by the refused
  // make and asks for the next.
  const std::string name = Base36(next_batch_ % kBatchNames, 6);
  ++next_batch_;
  return name;
}

StoreStatus ForwardingSession::Forward(RunContext& run, const Ticket& ticket,
                                       const ConfiguredArea& area, const std::string& source) {
  if (!Ready(run))
    return WaitForNode(run.log, "Cannot pass file " + ticket.FileName + " on !", refused_,
                       refusal_);
  notes_.clear();
  // A ticket still in the inbound though its batch was finished must not be sent twice. Comparing
  // the Crc as well lets a different ticket under the same path through.
  const auto done = received_.find(ticket.TicketPath);
  if (done != received_.end() && done->second.crc == ticket.Crc) return StoreStatus::kDone;

  const ForwardPlan plan =
      PlanForward(run.settings, area, ticket.Lines, ticket.From, ticket.Origin);
  if (plan.UnreadableAddresses != 0)
    run.log.LogLine(">>> " + IntToText(static_cast<std::int32_t>(plan.UnreadableAddresses)) +
                    " Seenby addresses cannot be read, left out.");
  if (plan.Recipients.size() > kMaxRecipients) {
    run.log.LogError("Fileecho " + area.Name + " goes to more than 1296 links, not passed on !");
    return StoreStatus::kFailed;
  }
  // The computed value goes into the outgoing tickets only. The record keeps the ticket's own Crc,
  // even an empty one, so that the test above compares like with like.
  std::string crc = ticket.Crc;
  if (crc.empty()) crc = CrcText(~FileCrc32(run.dos, source));

  // The spool was resolved once: every name below it is made as spelled,
  // so that a forward costs no letter-case lookups.
  std::string native_source;
  DosStatus status = run.dos.LongGetShortPath(source, native_source);
  if (status != kDosOk)
    return WaitForNode(run.log, "Cannot pass file " + ticket.FileName + " on !", source, status);
  std::string name;
  // Set so that the loop runs at least once. Access denied is taken to mean that the name is in
  // use and leads to the next one; any other refusal ends the search.
  status = kDosAccessDenied;
  for (int tries = 0; tries < kBatchTries && status == kDosAccessDenied; ++tries) {
    name = NextBatchName();
    status = run.dos.MakeDirAsSpelled(native_spool_ + name);
  }
  const std::string batch = spool_ + name;
  const std::string native_batch = native_spool_ + name + "/";
  if (status != kDosOk)
    return WaitForNode(run.log, "Cannot pass file " + ticket.FileName + " on !", batch, status);
  // From here on refused is set ahead of each step, so that the failure message names the path
  // that was refused.
  std::string refused = native_batch + kBuildMarker;
  status = WriteNewFileAsSpelled(run.dos, refused, "");
  const std::int64_t now = run.dos.SecondsSince1970();
  std::vector<Pending> made;
  // Everything the batch holds, forced to disk together before it counts.
  std::vector<std::string> written;
  for (std::size_t i = 0; i < plan.Recipients.size() && status == kDosOk; ++i) {
    const Link& link = *plan.Recipients[i];
    // The recipient's index gives the slot, and the notes below derive the same ticket name from
    // it.
    const std::string slot = Base36(i, 2);
    const std::string ticket_name = name + slot;
    const FtnAddress& own = AddressTowards(run.settings.Hub.Addresses, link.Address);
    // With a directory per link, each copy can bear the file's own name.
    refused = native_batch + slot;
    status = run.dos.MakeDirAsSpelled(refused);
    if (status != kDosOk) break;
    const std::string copy = native_batch + slot + "/" + ticket.FileName;
    refused = copy;
    status = MakeLinkCopyAsSpelled(run.dos, native_source, copy);
    if (status != kDosOk) break;
    written.push_back(copy);
    // The sender's address and password vary by link, while the time in Path and the Seenby list
    // are the same for all.
    OutgoingTicket outgoing{ticket.Lines, FtnAddressText(own), FtnAddressText(link.Address),
                            crc,          link.TicketPassword, PathValue(own, now),
                            plan.Seenby};
    const std::string written_ticket = native_batch + ticket_name + ".TIC";
    refused = written_ticket;
    status = WriteNewFileAsSpelled(run.dos, refused, WriteTicketText(outgoing), false);
    if (status != kDosOk) break;
    written.push_back(written_ticket);
    refused = native_batch + ticket_name + ".PND";
    status = WriteNewFileAsSpelled(
        run.dos, refused, FtnAddressText(link.Address) + "\r\n" + ticket.FileName + "\r\n", false);
    if (status != kDosOk) break;
    written.push_back(refused);
    // Kept apart from pending_ until the batch counts, so that a failure further on leaves no
    // forward pointing into a removed batch.
    made.push_back(Pending{refused, copy, written_ticket, FtnAddressText(link.Address),
                           ticket.FileName, true});
  }
  const std::string passthrough_file = area.Passthrough ? source : std::string();
  // Written even without recipients: the ticket is then known as handled, and Finish can erase its
  // passthrough file.
  if (status == kDosOk) {
    refused = native_batch + kReceivedRecord;
    status = WriteNewFileAsSpelled(
        run.dos, refused,
        ticket.TicketPath + "\r\n" + ticket.Crc + "\r\n" + passthrough_file + "\r\n", false);
    written.push_back(refused);
  }
  // The batch counts once its marker is gone, with every file in it whole
  // on disk: a power loss never leaves a ticket or marker of it empty.
  if (status == kDosOk) {
    refused = batch;
    status = run.dos.CommitFilesAsSpelled(written);
  }
  if (status == kDosOk) {
    refused = native_batch + kBuildMarker;
    status = run.dos.EraseFileAsSpelled(refused);
  }
  // Makes the erasure of the marker last. If a power loss brought the marker back, Start would
  // remove a batch already reported as done.
  if (status == kDosOk) status = run.dos.CommitDirectory(batch);
  // One failed step gives up the whole batch. Nothing was recorded or queued, so the next try
  // builds a new one.
  if (status != kDosOk) {
    RemoveBatch(run.dos, batch);
    return WaitForNode(run.log, "Cannot pass file " + ticket.FileName + " on !", refused, status);
  }
  received_[ticket.TicketPath] = Received{batch, ticket.Crc, passthrough_file};
  if (plan.Recipients.empty())
    run.log.LogLine(">>> No link gets " + ticket.FileName + " of fileecho " + area.Name + ".");
  // Queued in Finish, so that all files of the run for one link share a single append.
  pending_.insert(pending_.end(), made.begin(), made.end());
  for (std::size_t i = 0; i < plan.Recipients.size(); ++i) {
    const Link& link = *plan.Recipients[i];
    notes_.push_back(ForwardNote{FtnAddressText(link.Address), FlavourName(link.LinkFlavour),
                                 name + Base36(i, 2) + ".TIC", "made", ""});
  }
  for (const LeftOutLink& left : plan.LeftOut)
    notes_.push_back(ForwardNote{FtnAddressText(left.Address), "", "", "left-out", left.Why});
  return StoreStatus::kDone;
}

void ForwardingSession::QueuePending(RunContext& run, std::vector<Pending>& pending) {
  // Each link's forwards go into its flow file together, under one flag.
  std::map<std::string, std::vector<const Pending*>> by_link;
  // These are pointers into pending, which therefore must not change until the swap at the end.
  for (const Pending& forward : pending) by_link[forward.address].push_back(&forward);
  std::vector<Pending> waiting;
  // A link succeeds or waits as a whole: one refusal keeps all its forwards.
  for (const auto& [address, forwards] : by_link)
    if (!QueueForLink(run, address, forwards))
      for (const Pending* forward : forwards) waiting.push_back(*forward);
  pending.swap(waiting);
}

bool ForwardingSession::QueueForLink(RunContext& run, const std::string& address,
                                     const std::vector<const Pending*>& forwards) {
  const std::optional<FtnAddress> parsed = ParseFtnAddress(address);
  // The address may come from a marker of an earlier run, and its link may have left the
  // configuration since.
  const Link* link = parsed ? FindLink(run.settings.Links, *parsed) : nullptr;
  if (link == nullptr) {
    for (const Pending* forward : forwards)
      run.log.LogLine(">>> " + address + " is no link of [Links]: " + forward->file_name +
                      " waits for it.");
    return false;
  }
  const HubSettings& hub = run.settings.Hub;
  const FlowNames names =
      FlowNamesFor(hub.Outbound, hub.Addresses.front().zone, link->Address, link->LinkFlavour);
  // The results are not looked at: a directory that exists is refused too, and one that is truly
  // missing shows when the flag is taken.
  for (const std::string& directory : names.Directories) run.dos.LongMakeDir(directory);
  if (!JournalFlag(run, names.BusyFlag)) return false;
  BusyFlag busy(run.dos, spool_ + kMarkFile);
  const DosStatus taken = busy.Take(names.BusyFlag);
  const std::string who = FtnAddressText(link->Address);
  if (taken == kDosFileExists) {
    for (const Pending* forward : forwards)
      run.log.LogLine(">>> " + who + " is busy: " + forward->file_name + " waits for a later run.");
    return false;
  }
  if (taken != kDosOk) {
    LogForwardWaits(run, names.BusyFlag, taken);
    return false;
  }
  const DosStatus queued = AppendForwards(run, names.FlowFile, forwards);
  // The lines are on disk by now and the flag is still held. A stop before a marker goes makes the
  // next run look the ticket up in the flow file instead of adding it again.
  if (queued == kDosOk)
    for (const Pending* forward : forwards) run.dos.EraseFileAsSpelled(forward->marker);
  // The forwards still count as queued; flag_left_ keeps the journal for the next run to clear the
  // flag.
  if (busy.Release() != kDosOk) flag_left_ = true;
  if (queued != kDosOk) return false;
  for (const Pending* forward : forwards)
    run.log.LogLine(">>> Passing " + forward->file_name + " on to " + who + " (" +
                    FlavourName(link->LinkFlavour) + ").");
  return true;
}

DosStatus ForwardingSession::AppendForwards(RunContext& run, const std::string& flow_file,
                                            const std::vector<const Pending*>& forwards) {
  // A forward of an earlier run may be queued already: it stopped before
  // its marker went, or the mailer sent its ticket since. Anything the host
  // will not answer leaves every forward for the next run.
  std::vector<std::string> files;
  std::vector<std::string> tickets;
  for (const Pending* forward : forwards) {
    // A forward made in this run cannot have been queued by an earlier one, so the lookups are
    // spared.
    if (!forward->fresh) {
      std::uint16_t attributes = 0;
      const DosStatus status = run.dos.GetFileAttributes(forward->ticket, attributes);
      // The mailer deletes a ticket it has sent. The forward is skipped here, and its marker still
      // goes once this returns kDosOk.
      if (status == kDosFileNotFound || status == kDosPathNotFound) continue;
      if (status != kDosOk) {
        LogForwardWaits(run, forward->ticket, status);
        return status;
      }
      DosStatus read = kDosOk;
      const FlowLookup lookup = FlowFileNames(run.dos, flow_file, forward->ticket, &read);
      if (lookup == FlowLookup::kNamed) continue;
      if (lookup == FlowLookup::kUnreadable) {
        LogForwardWaits(run, flow_file, read);
        return read;
      }
    }
    files.push_back(forward->file);
    tickets.push_back(forward->ticket);
  }
  // All were queued or sent before; success lets the caller erase their markers.
  if (files.empty()) return kDosOk;
  const DosStatus appended = AppendToFlowFile(run.dos, flow_file, files, tickets);
  if (appended != kDosOk) LogForwardWaits(run, flow_file, appended);
  return appended;
}

bool ForwardingSession::JournalFlag(RunContext& run, const std::string& flag) {
  DosStatus status = kDosOk;
  // Opened at the first flag and kept open for the whole run; Finish closes it.
  if (journal_ == kNoHandle)
    status = run.dos.OpenOrCreateAppending(spool_ + kFlagJournal, journal_);
  const std::string line = flag + "\r\n";
  std::size_t written = 0;
  if (status == kDosOk) status = run.dos.WriteFile(journal_, line.data(), line.size(), written);
  // A name cut short could not be cleared later, so the flag is not taken.
  if (status == kDosOk && written != line.size()) status = kDosDiskFull;
  if (status == kDosOk) return true;
  LogForwardWaits(run, spool_ + kFlagJournal, status);
  // Names written earlier may still be needed, so the journal is kept.
  flag_left_ = true;
  return false;
}

void ForwardingSession::Finish(RunContext& run) {
  // Starts the session even when no ticket was passed on, so that forwards left by an earlier run
  // are queued.
  if (!Ready(run)) return;
  // Must come before the journal is closed, as taking flags writes to it.
  QueuePending(run, pending_);
  if (journal_ != kNoHandle) {
    const DosStatus closed = run.dos.CloseFile(journal_);
    journal_ = kNoHandle;
    if (closed == kDosOk && !flag_left_) run.dos.EraseFile(spool_ + kFlagJournal);
  }
  for (auto it = received_.begin(); it != received_.end();) {
    // While the ticket exists, or the host cannot say, its record stays: it is what stops Forward
    // from passing the ticket on again.
    if (!Gone(run.dos, it->first)) {
      ++it;
      continue;
    }
    // A passthrough file the host would not erase keeps its record, so
    // that the next run erases it.
    const std::string& passed = it->second.passthrough_file;
    // The file goes after its ticket, so no ticket is left without it. A refused erase is no
    // obstacle when the file is already gone.
    if (!passed.empty() && run.dos.EraseFile(passed) != kDosOk && !Gone(run.dos, passed)) {
      ++it;
      continue;
    }
    // Last of the three, so that a stop before it leaves the next run enough to repeat the erase.
    // Start removes the batch directory once it is empty.
    run.dos.EraseFile(it->second.batch + "/" + kReceivedRecord);
    it = received_.erase(it);
  }
}
