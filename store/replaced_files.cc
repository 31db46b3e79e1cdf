#include "store/replaced_files.h"

#include <string>

#include "dos/dos.h"
#include "dos/text.h"
#include "store/area_paths.h"
#include "store/files_bbs.h"

namespace {

// The area's own files, which no sender's mask may delete: the list, the
// list's backup during a rewrite, and the operator's descriptor.
bool IsAreaOwnFile(const std::string& name) {
  const std::string upper = UpperCp866(name);
  return upper == "FILES.BBS" || upper == "FILES.BAK" || upper == "ECHOINFO.TXT";
}

}  // namespace

void RemoveReplacedFiles(RunContext& run, const std::string& area_directory,
                         const std::string& mask) {
  // A mask naming another directory matches nothing in this one. An empty
  // area path (its short form could not be had) would search the current
  // directory or the root.
  if (!IsPlainName(mask)) return;
  std::string directory = area_directory;
  if (!directory.empty() && IsPathSeparator(directory.back())) directory.pop_back();
  if (directory.empty()) return;
  LongFindData find;
  DosStatus status = run.dos.FindFirstFile(area_directory + mask, find);
  while (status == kDosOk) {
    const std::string name = find.LongName;
    if (!IsAreaOwnFile(name)) {
      run.log.LogLine(">>> Deleting " + name + ".");
      if (run.dos.EraseFile(area_directory + name) != kDosOk) {
        run.log.LogError("Cannot delete file " + name + ".");
      }
      if (!RemoveListEntry(run, directory, name)) break;
    }
    status = run.dos.LongFindNext(find);
  }
  run.dos.LongFindClose(find);
}
