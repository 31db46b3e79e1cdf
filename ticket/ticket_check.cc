#include "ticket/ticket_check.h"

#include <cstdint>
#include <string>

#include "dos/paths.h"
#include "dos/text.h"
#include "store/area_paths.h"
#include "ticket/crc32.h"
#include "ticket/stored_copy.h"

namespace {

// Area, FileName and Replaces name things inside one directory. A value that
// is no plain name there (a separator, "." or "..", a control character
// such as NUL), or that holds a drive's ":", counts as not given.
void ClearUnlessInsideOneDirectory(ShortString& value) {
  if (!IsPlainName(value) || value.find(':') != std::string::npos) value.clear();
}

void ReportMissingValue(RunContext& run, const char* keyword, Ticket& ticket) {
  run.log.LogError(std::string("Critical value not found - \"") + keyword + "\" !");
  ticket.ErrorFlag = true;
}

// The ticket gives the standard CRC-32 (with the final inversion); the file's
// register comes without it, so a good file gives the complement.
bool CrcMatches(RunContext& run, const Ticket& ticket, const ShortString& path) {
  const auto expected = static_cast<std::uint32_t>(ParseNumber(ticket.Crc + "h"));
  return FileCrc32(run.dos, path) == ~expected;
}

}  // namespace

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
  if (ticket.ErrorFlag) return true;

  const ShortString file = ShortPathName(run.dos, run.settings.FilesPath + ticket.FileName);
  if (file.empty()) {
    if (StoredByEarlierRun(run, ticket)) return true;
    run.log.LogError("Cannot find file " + ticket.FileName + ", that described in TIC file.");
    return false;
  }
  if (ticket.Crc.empty() || CrcMatches(run, ticket, file)) return true;

  run.log.LogError("CRC described in TIC file does not match real CRC of file.");
  run.log.LogLine(">>> Check file " + ticket.FileName + " for errors and viruses.");
  if (!run.settings.MoveInvalid) {
    run.log.LogLine(">>> File is NOT moved to fileecho.");
    ticket.ErrorFlag = true;
  }
  return true;
}
