#include "ticket/stored_copy.h"

#include <cstdint>
#include <string>

#include "dos/dos_file.h"
#include "dos/text.h"
#include "store/area_paths.h"
#include "ticket/file_crc32.h"
#include "ticket/ticket_check.h"

namespace {

// The ticket gives no SIZE, or the file at path has it.
bool SizeMatches(Dos& dos, const std::string& path, const std::string& size_text) {
  if (Trim(size_text).empty()) return true;  // no size given, as for the check
  std::int64_t wanted = 0;
  if (!ParseFileSize(size_text, wanted)) return false;
  DosFile file(dos);
  std::int64_t size = 0;
  return file.OpenRegular(path, OpenMode::kRead) == kDosOk &&
         dos.FileSize(file.handle(), size) == kDosOk && size == wanted;
}

}  // namespace

bool StoredByEarlierRun(RunContext& run, Ticket& ticket) {
  if (ticket.Crc.empty()) return false;
  const std::string path =
      AreaDirectory(run.settings.EchosPath, ticket.Area) + "/" + ticket.FileName;
  if (!SizeMatches(run.dos, path, ticket.Size)) return false;
  // A file that is not there, or cannot be read, has no CRC: only a whole
  // read counts.
  DosStatus read = kDosOk;
  if (FileCrc32(run.dos, path, &read) != ExpectedRegister(ticket) || read != kDosOk) return false;
  run.log.LogLine(">>> File " + ticket.FileName + " is already in fileecho " + ticket.Area +
                  " - finishing its ticket.");
  ticket.FileStored = true;
  return true;
}
