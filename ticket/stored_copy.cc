#include "ticket/stored_copy.h"

#include <cstdint>
#include <string>

#include "dos/dos_file.h"
#include "dos/text.h"
#include "store/area_paths.h"
#include "ticket/crc32.h"

namespace {

// The area holds an ordinary file at path, of the ticket's size when it
// gives one. Its presence is asked first: a file that is not there reads as
// the register of an empty file, whose CRC a ticket may well give.
bool PresentWithSize(Dos& dos, const std::string& path, const std::string& size_text) {
  DosFile file(dos);
  if (file.OpenRegular(path, OpenMode::kRead) != kDosOk) return false;
  if (size_text.empty()) return true;
  std::int64_t size = 0;
  return dos.FileSize(file.handle(), size) == kDosOk && size == ParseNumber(size_text);
}

}  // namespace

bool StoredByEarlierRun(RunContext& run, Ticket& ticket) {
  if (ticket.Crc.empty()) return false;
  const std::string path =
      AreaDirectory(run.settings, ticket.Area) + "/" + ticket.FileName;
  if (!PresentWithSize(run.dos, path, ticket.Size)) return false;
  // The ticket gives the standard CRC-32; the file's register comes without
  // the final inversion.
  const auto expected = static_cast<std::uint32_t>(ParseNumber(ticket.Crc + "h"));
  if (FileCrc32(run.dos, path) != ~expected) return false;
  run.log.LogLine(">>> File " + ticket.FileName + " is already in fileecho " + ticket.Area +
                  " - finishing its ticket.");
  ticket.FileStored = true;
  return true;
}
