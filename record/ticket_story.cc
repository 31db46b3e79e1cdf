/*
 * Collects a ticket's log lines while it is handled and turns them, with the ticket's values, into
 * a record entry. Waits, Ends and RefusedDuplicate share one path: Begin starts line_, each adds
 * its own fields, AddLogLines copies lines_ into it, and Add files it. The entries read by Earlier
 * serve both the search for the ticket's last entry and the duplicate check. An object must serve
 * a single ticket, because those entries and size_ are kept for its whole life.
 */
#include "record/ticket_story.h"

#include <cstdint>
#include <string_view>

#include "dos/text.h"
#include "outbound/forwarding.h"
#include "record/record.h"
#include "store/host_refusal.h"
#include "ticket/ticket_check.h"

namespace {

constexpr std::string_view kCommandStart = ">>> Executing command \"";
constexpr std::string_view kCommandEnd = "\".";
constexpr std::string_view kExitStart = ">>> Exit code: ";

bool SameName(const std::string& a, const std::string& b) { return UpperCp866(a) == UpperCp866(b); }

std::string TicketFileName(const Ticket& ticket) { return ticket.TicketName + ticket.TicketExt; }

// The log's lines as the entry keeps them, each command with its exit code
// besides, as the lines of the log give them.
void AddLogLines(EntryLine& entry, const std::string& lines) {
  // A final line without a newline is kept too, and a closing newline adds no empty line. ">>>
  // Exit code: 0." goes in twice, whole as log and as exit "0".
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string_view line = std::string_view(lines).substr(start, end - start);
    entry.Add("log", line);
    if (line.starts_with(kCommandStart) && line.ends_with(kCommandEnd))
      entry.Add("command", line.substr(kCommandStart.size(),
                                       line.size() - kCommandStart.size() - kCommandEnd.size()));
    else if (line.starts_with(kExitStart) && line.ends_with("."))
      entry.Add("exit", line.substr(kExitStart.size(), line.size() - kExitStart.size() - 1));
    start = end + 1;
  }
}

// The log's lines, as AddLogLines keeps them, the same as those of entry.
bool SameLogLines(const RecordEntry& entry, const std::string& lines) {
  // Must split lines just as AddLogLines does. An entry with more log lines than the text fails
  // inside the loop, one with fewer at the final return; start can end one past the size, hence
  // >=.
  std::size_t start = 0;
  for (const RecordField& field : entry.fields) {
    if (field.name != "log") continue;
    if (start >= lines.size()) return false;
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    if (std::string_view(lines).substr(start, end - start) != field.value) return false;
    start = end + 1;
  }
  return start >= lines.size();
}

// The inbound file's size, read through the open that never follows a
// link; empty when it cannot be had.
std::string InboundSize(Dos& dos, const std::string& path) {
  DosFile file(dos);
  std::int64_t size = 0;
  if (file.OpenRegular(path, OpenMode::kRead) != kDosOk ||
      dos.FileSize(file.handle(), size) != kDosOk)
    return std::string();
  return std::to_string(size);
}

}  // namespace

// A null record is not asked anything. The public methods that use the record test kept_ before
// they touch run_.record, then ask Kept() again, as the answer may have changed since.
TicketStory::TicketStory(RunContext& run)
    : run_(run), kept_(run.record != nullptr && run.record->Kept()) {
  if (kept_) run_.log.CopyLinesTo(&lines_);
}

// The log holds a pointer to lines_, so it must let go before the string dies. Testing kept_
// rather than Kept() undoes the hook even if the record has stopped being kept.
TicketStory::~TicketStory() {
  if (kept_) run_.log.CopyLinesTo(nullptr);
}

void TicketStory::Begin(const Ticket& ticket, const char* result) {
  line_.Clear();
  line_.Add("k", "ticket");
  line_.Add("t", RecordTime(run_.dos.Now()));
  line_.Add("tic", TicketFileName(ticket));
  line_.Add("in", ticket.TicketDir);
  line_.Add("from", ticket.From);
  line_.Add("origin", ticket.Origin);
  line_.Add("area", ticket.Area);
  line_.Add("file", ticket.FileName);
  // size_ is filled when DuplicateOf gets far enough to work it out; otherwise the ticket's own
  // text serves. FirstArrival compares size and CRC as exact text, so the CRC must be trimmed and
  // upper-cased the same way here and there.
  line_.Add("size", size_.empty() ? Trim(ticket.Size) : size_);
  line_.Add("crc", UpperCp866(Trim(ticket.Crc)));
  line_.Add("result", result);
}

const std::vector<RecordEntry>& TicketStory::Earlier(const Ticket& ticket) {
  // The key of the first call decides what is read, and entries added later by Add do not appear
  // here. Since the vector is filled once, pointers into it from LastOfTicket and FirstArrival
  // stay good while the object lives.
  if (!read_) {
    read_ = true;
    const std::string key = ticket.FileName.empty() ? TicketFileName(ticket) : ticket.FileName;
    run_.record->Files().Read(key, earlier_);
    run_.record->AddEntriesOf(key, earlier_);
  }
  return earlier_;
}

const RecordEntry* TicketStory::LastOfTicket(const Ticket& ticket) {
  const RecordEntry* last = nullptr;
  const std::string tic = TicketFileName(ticket);
  // No early exit, so the latest match wins. The ticket's directory must match as well, which
  // keeps apart tickets of the same name from different directories.
  for (const RecordEntry& entry : Earlier(ticket))
    if (entry.Get("k") == "ticket" && entry.Get("tic") == tic &&
        entry.Get("in") == ticket.TicketDir)
      last = &entry;
  return last;
}

const RecordEntry* TicketStory::FirstArrival(const Ticket& ticket, const std::string& size) {
  const std::string crc = UpperCp866(Trim(ticket.Crc));
  long long oldest = -1;  // read from the clock once a stored entry matches
  for (const RecordEntry& entry : Earlier(ticket)) {
    if (entry.Get("k") != "ticket" || entry.Get("result") != "stored" ||
        !SameName(entry.Get("area"), ticket.Area) ||
        !SameName(entry.Get("file"), ticket.FileName) || entry.Get("size") != size ||
        entry.Get("crc") != crc)
      continue;
    // With today as day 500 and Days() 30, oldest is 470: an entry of day 470 still counts, one of
    // 469 is passed over and the search goes on.
    if (oldest < 0) oldest = RecordDay(RecordTime(run_.dos.Now())) - run_.record->Days();
    if (RecordDay(entry.Get("t")) >= oldest) return &entry;
  }
  return nullptr;
}

void TicketStory::Add(const Ticket& ticket) {
  const std::string tic = TicketFileName(ticket);
  const std::string& key = ticket.FileName.empty() ? tic : ticket.FileName;
  const Record::Line entry{key, line_.Finish()};
  // The ticket's name leads to its file's entries: one line the first time
  // the record meets the ticket.
  const bool known = ticket.FileName.empty() || LastOfTicket(ticket) != nullptr;
  // No second line is needed when the entry is already filed under the ticket's own name.
  // Otherwise, A.TIC for N.ZIP files its entry under N.ZIP and a k=tic line under A.TIC, which
  // FindStory follows.
  if (known || SameName(tic, ticket.FileName)) {
    run_.record->Add(run_.log, {entry});
    return;
  }
  EntryLine pointer;
  pointer.Add("k", "tic");
  pointer.Add("tic", tic);
  pointer.Add("file", ticket.FileName);
  run_.record->Add(run_.log, {entry, Record::Line{tic, pointer.Finish()}});
}

void TicketStory::Waits(const Ticket& ticket) {
  if (!kept_ || !run_.record->Kept()) return;
  const RecordEntry* last = LastOfTicket(ticket);
  // A ticket that waits through several runs with the same log lines gets one entry; a changed
  // reason makes a new one.
  if (last != nullptr && last->Get("result") == "waiting" && SameLogLines(*last, lines_)) return;
  Begin(ticket, "waiting");
  AddLogLines(line_, lines_);
  Add(ticket);
}

// Call it once the log lines that belong in the entry are written, since lines_ is copied at this
// point.
void TicketStory::Ends(const Ticket& ticket, const std::string& stored_path) {
  if (!kept_ || !run_.record->Kept()) return;
  Begin(ticket, ticket.ErrorFlag ? "set-aside" : "stored");
  if (!ticket.ErrorFlag) {
    line_.Add("stored", stored_path);
    line_.Add("desc", ticket.Desc);
    for (std::size_t i = 0; i < ticket.LDescCount && i < ticket.LDesc.size(); ++i)
      line_.Add("ldesc", ticket.LDesc[i]);
  }
  if (run_.forwarding != nullptr)
    for (const ForwardNote& note : run_.forwarding->TakeNotes())
      line_.Add("forward", note.link + " " + (note.flavour.empty() ? "-" : note.flavour) + " " +
                               (note.ticket.empty() ? "-" : note.ticket) + " " + note.state +
                               (note.why.empty() ? "" : " " + note.why));
  // A ticket with an error is saved even when SaveTICs is off: AB12 gives "saved as AB12.TI!".
  const bool save = run_.settings.SaveTICs || ticket.ErrorFlag;
  line_.Add("disposal", save ? "saved as " + ticket.TicketName + ".TI!" : std::string("erased"));
  AddLogLines(line_, lines_);
  Add(ticket);
}

std::string TicketStory::DuplicateLine(const Ticket& ticket, const RecordEntry& first,
                                       const std::string& what) {
  return ">>> Duplicate of " + ticket.FileName + " received " + first.Get("t") + " from " +
         (first.Get("from").empty() ? std::string("an unnamed link") : first.Get("from")) + " in " +
         first.Get("tic") + ", " + what + ".";
}

// Must run before the inbound file is moved, as its size may be read from ticket.FilePath. Without
// a CRC nothing is called a duplicate, nor when no size can be had. size_ stays set on a null
// result too, and Begin uses it later.
const RecordEntry* TicketStory::DuplicateOf(const Ticket& ticket) {
  if (!kept_ || !run_.record->Kept() || Trim(ticket.Crc).empty() || ticket.FileStored ||
      !ticket.FileReadAsRegular)
    return nullptr;
  // The size its ticket gives, which the CRC just vouched for; the file's
  // own when the ticket gives none.
  std::int64_t claimed = 0;
  size_ = ParseFileSize(ticket.Size, claimed) ? std::to_string(claimed)
                                              : InboundSize(run_.dos, ticket.FilePath);
  return size_.empty() ? nullptr : FirstArrival(ticket, size_);
}

bool TicketStory::RefusedDuplicate(Ticket& ticket, DosFile& ticket_file) {
  if (!kept_ || !run_.record->Kept() || Trim(ticket.Crc).empty()) return false;
  if (ticket.FileStored) {
    // A run that found the duplicate ended before the ticket was gone.
    const RecordEntry* last = LastOfTicket(ticket);
    // The file was dealt with earlier, so just the ticket remains to be erased, and no second
    // entry is made.
    if (last == nullptr || last->Get("result") != "duplicate") return false;
    run_.log.LogLine(">>> Duplicate of " + ticket.FileName + " received " + last->Get("first") +
                     ", file and ticket removed.");
  } else {
    const RecordEntry* first = DuplicateOf(ticket);
    if (first == nullptr) return false;
    const RecordEntry first_arrival = *first;
    run_.log.LogLine(DuplicateLine(ticket, first_arrival, "file and ticket removed"));
    Begin(ticket, "duplicate");
    line_.Add("first", first_arrival.Get("t"));
    line_.Add("first-from", first_arrival.Get("from"));
    line_.Add("first-tic", first_arrival.Get("tic"));
    line_.Add("disposal", "erased");
    AddLogLines(line_, lines_);
    Add(ticket);
    // The entry is added before anything is erased, and the file goes before the ticket. If the
    // file cannot be erased, the early return leaves the ticket in place for another run.
    const DosStatus erased = run_.dos.EraseFile(ticket.FilePath);
    if (erased != kDosOk) {
      run_.log.LogError("Cannot erase duplicate file " + ticket.FileName + " !");
      LogHostRefusal(run_.log, ticket.FilePath, erased);
      return true;
    }
  }
  const DosStatus disposed = ticket_file.IsOpen()
                                 ? run_.dos.EraseOpenFile(ticket_file.Release(), ticket.TicketPath)
                                 : run_.dos.EraseFile(ticket.TicketPath);
  if (disposed != kDosOk) {
    run_.log.LogError("Cannot erase or rename " + TicketFileName(ticket) + " !");
    LogHostRefusal(run_.log, ticket.TicketPath, disposed);
  }
  return true;
}
