#include "store/place_file.h"

#include <string>

#include "dos/dos_file.h"
#include "dos/paths.h"
#include "store/area_paths.h"
#include "store/file_copy.h"

namespace {

void Fail(RunContext& run, Ticket& ticket, const std::string& message) {
  run.log.LogError(message);
  ticket.ErrorFlag = true;
}

// Erases an older file of the ticket's name in the area, found at
// short_target (empty when there is none). False, logged, when it stays.
bool ClearTarget(RunContext& run, Ticket& ticket, const ShortString& short_target) {
  if (short_target.empty()) return true;
  run.log.LogLine(">>> Fileecho " + ticket.Area + " already has file " + ticket.FileName +
                  " - overwriting.");
  if (run.dos.EraseFile(short_target) == kDosOk) return true;
  run.log.LogError("Cannot erase file " + ticket.FileName + " in a fileecho " + ticket.Area +
                   " !");
  run.log.LogLine("Maybe it has R/O attribute.");
  ticket.ErrorFlag = true;
  return false;
}

// Copies the source into the area and erases it once the copy is on disk.
// Every failure is logged and sets ErrorFlag; the source then stays.
void CopyIntoArea(RunContext& run, Ticket& ticket, const ShortString& short_source) {
  run.log.LogLine(">>> Copying file, instead of renaming.");
  CopyBuffer buffer(run.dos);
  if (!buffer.ok()) {
    Fail(run, ticket, "Not enough memory available for copy.");
    return;
  }
  DosFile from(run.dos);
  const DosStatus open_status = from.Open(short_source, OpenMode::kReadWrite);
  const ShortString short_area =
      ShortPathName(run.dos, AreaDirectory(run.settings, ticket.Area));
  if (short_area.empty()) {
    Fail(run, ticket, "Cannot move file to fileecho directory !");
    return;
  }
  DosFile to(run.dos);
  const DosStatus create_status = to.Create(short_area + "/" + ticket.FileName);
  CopyResult result = CopyResult::kReadError;
  if (open_status == kDosOk && create_status == kDosOk) result = CopyFileData(from, to, buffer);
  if (result == CopyResult::kReadError) {
    Fail(run, ticket, "DOS reported error while reading \"" + ticket.FileName + "\" !");
  } else if (result == CopyResult::kWriteError) {
    Fail(run, ticket, "DOS reported error while moving file to fileecho directory !");
  } else {
    // The copy is on disk: the source may go. Its close and erase may fail
    // and leave the file in both places.
    from.Close();
    run.dos.EraseFile(short_source);
  }
}

}  // namespace

void PlaceFile(RunContext& run, Ticket& ticket) {
  if (!IsPlainName(ticket.Area) || !IsPlainName(ticket.FileName)) {
    Fail(run, ticket, "Cannot move file to fileecho directory !");
    return;
  }
  const std::string source = run.settings.FilesPath + ticket.FileName;
  const std::string target = AreaDirectory(run.settings, ticket.Area) + "/" + ticket.FileName;
  // An area that is the inbound itself (an inbound lying directly under the
  // fileecho root) would take the file for its own older copy and erase the
  // only one there is.
  const ShortString short_source = ShortPathName(run.dos, source);
  const ShortString short_target = ShortPathName(run.dos, target);
  if (!short_source.empty() && short_source == short_target) {
    Fail(run, ticket, "Cannot move file to fileecho directory !");
    return;
  }
  if (!ClearTarget(run, ticket, short_target)) return;

  // Trees that begin alike are taken to share a file system; when they do
  // not after all, the rename says so and the file is copied instead.
  const std::string& files_path = run.settings.FilesPath;
  const std::string& echos_path = run.settings.EchosPath;
  if (files_path[0] == echos_path[0]) {
    const DosStatus status = run.dos.LongRename(source, target);
    if (status == kDosOk) return;
    if (status != kDosNotSameDevice) {
      Fail(run, ticket, "Cannot move file to fileecho directory !");
      return;
    }
  }
  CopyIntoArea(run, ticket, short_source);
}
