#include "ticket/ticket_check.h"

#include <cstdint>
#include <string>

#include "dos/paths.h"
#include "dos/text.h"
#include "store/area_paths.h"
#include "store/host_refusal.h"
#include "store/store_session.h"
#include "ticket/file_crc32.h"
#include "ticket/link_check.h"
#include "ticket/native_inbound.h"
#include "ticket/renamed_payload.h"
#include "ticket/store_context_of.h"
#include "ticket/stored_copy.h"

namespace {

// Area, FileName and Replaces name things inside one directory. A value that
// is no plain name there (a separator, "." or "..", a control character
// such as NUL), or that holds a drive's ":", counts as not given.
void ClearUnlessInsideOneDirectory(std::string& value) {
  if (!IsPlainName(value) || value.find(':') != std::string::npos) value.clear();
}

void ReportMissingValue(RunContext& run, const char* keyword, Ticket& ticket) {
  run.log.LogError(std::string("Critical value not found - \"") + keyword + "\" !");
  ticket.ErrorFlag = true;
}

// The inbound file's native path; empty when it is missing. A file whose
// CRC was read whole is there: its path is the native inbound's with the
// name as the ticket spells it (a rename resolves the letter case when that
// finds nothing), which costs no look of its own.
std::string InboundFile(RunContext& run, const Ticket& ticket, bool read_whole) {
  if (read_whole && run.native_inbound != nullptr) {
    const std::string& inbound = run.native_inbound->Of(run.dos, run.settings.FilesPath);
    if (!inbound.empty()) return inbound + ticket.FileName;
  }
  return ShortPathName(run.dos, run.settings.FilesPath + ticket.FileName);
}

// A mailer that already holds a file of the ticket's name stores the next
// one under another name. A file of the inbound that no ticket names, of
// the ticket's size and CRC, is that file: its inbound name, or empty.
std::string FindRenamedFile(RunContext& run, const Ticket& ticket) {
  std::int64_t size = 0;
  if (run.renamed_payloads == nullptr || ticket.Crc.empty() || !ParseFileSize(ticket.Size, size))
    return std::string();
  return run.renamed_payloads->Find(run, size, ExpectedRegister(ticket));
}

// The renamed file takes the ticket's name; false when there is none or it
// cannot be renamed.
bool TakeRenamedFile(RunContext& run, const Ticket& ticket) {
  const std::string found = FindRenamedFile(run, ticket);
  if (found.empty()) return false;
  const std::string& inbound = run.settings.FilesPath;
  if (run.dos.Rename(inbound + found, inbound + ticket.FileName) != kDosOk) return false;
  run.renamed_payloads->Taken(found);
  run.log.LogLine(">>> Taking inbound file " + found + " as " + ticket.FileName +
                  " (same size and CRC).");
  return true;
}

bool IsOtherThanOrdinaryFile(RunContext& run, const std::string& path) {
  std::uint16_t attributes = 0;
  return run.dos.GetFileAttributes(path, attributes) == kDosOk && (attributes & kAttrArchive) == 0;
}

// An ordinary file that cannot be read whole has no CRC to hold against the
// ticket's, neither a match nor a mismatch: the fault is the host's, so the
// ticket waits.
void ReportUnreadableFile(RunContext& run, const Ticket& ticket, const std::string& file,
                          DosStatus status) {
  run.log.LogError("Cannot read file " + ticket.FileName + " for its CRC !");
  LogHostRefusal(run.log, file, status);
}

}  // namespace

std::uint32_t ExpectedRegister(const Ticket& ticket) {
  return ~static_cast<std::uint32_t>(ParseNumber(ticket.Crc + "h"));
}

bool ParseFileSize(const std::string& text, std::int64_t& size) {
  const std::string digits = Trim(text);
  if (digits.empty() || digits.size() > 18) return false;
  size = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return false;
    size = size * 10 + (ch - '0');
  }
  return true;
}

bool CheckTicket(RunContext& run, Ticket& ticket) {
  ClearUnlessInsideOneDirectory(ticket.Area);
  ClearUnlessInsideOneDirectory(ticket.FileName);
  ClearUnlessInsideOneDirectory(ticket.Replaces);

  if (ticket.Area.empty()) ReportMissingValue(run, "AREA", ticket);
  if (ticket.FileName.empty()) ReportMissingValue(run, "FILE", ticket);

  if (!ticket.Origin.empty()) {
    run.log.LogLine(">>> File was hatched by " + ticket.Origin + ".");
  } else {
    run.log.LogError("Warning ! \"ORIGIN\" field is NOT filled. ");
  }
  if (!ticket.From.empty()) {
    run.log.LogLine(">>> File comes from " + ticket.From + ".");
  } else {
    run.log.LogError("Warning ! \"FROM\" field is NOT filled. ");
  }
  // A ticket from no trusted link is set aside whether or not its file came.
  CheckLink(run, ticket);
  if (ticket.ErrorFlag) return true;

  // The CRC is read first: the open that reads it finds the file too.
  DosStatus read = kDosFileNotFound;
  const std::uint32_t crc =
      ticket.Crc.empty() ? 0 : FileCrc32(run.dos, run.settings.FilesPath + ticket.FileName, &read);
  const bool read_whole = read == kDosOk;
  const std::string file = InboundFile(run, ticket, read_whole);
  if (file.empty()) {
    if (StoredByEarlierRun(run, ticket)) return true;
    // Found by its CRC, the file needs no second test.
    if (TakeRenamedFile(run, ticket)) return true;
    run.log.LogError("Cannot find file " + ticket.FileName + ", that described in TIC file.");
    return false;
  }
  ticket.FilePath = file;
  if (ticket.Crc.empty()) return true;
  if (!read_whole) {
    // An entry that is no ordinary file (a link, a directory) is the
    // ticket's fault: the store refuses it, whatever its CRC.
    if (IsOtherThanOrdinaryFile(run, file)) return true;
    ReportUnreadableFile(run, ticket, file, read);
    return false;
  }
  if (crc == ExpectedRegister(ticket)) {
    ticket.FileReadAsRegular = true;
    return true;
  }

  // The file of that name is another one, still waiting for its own ticket,
  // and this ticket's file arrived renamed beside it: this ticket waits
  // until the name is free.
  const std::string renamed = FindRenamedFile(run, ticket);
  if (!renamed.empty()) {
    run.log.LogLine(">>> Inbound file " + renamed + " is this ticket's " + ticket.FileName +
                    "; it waits until that name is free.");
    return false;
  }

  run.log.LogError("CRC described in TIC file does not match real CRC of file.");
  run.log.LogLine(">>> Check file " + ticket.FileName + " for errors and viruses.");
  if (!run.settings.MoveInvalid) {
    run.log.LogLine(">>> File is NOT moved to fileecho.");
    ticket.ErrorFlag = true;
  }
  return true;
}
