#include "store/replaced_files.h"

#include <string>

#include "dos/dos.h"
#include "dos/paths.h"
#include "store/files_bbs.h"
#include "store/store_session.h"

namespace {

void Erase(RunContext& run, const std::string& path, const std::string& name) {
  if (run.dos.EraseFile(path) != kDosOk) run.log.LogError("Cannot delete file " + name + ".");
}

}  // namespace

void RemoveReplacedFiles(RunContext& run, const StoreTarget& target, const std::string& mask) {
  // A mask naming another directory matches nothing in this one.
  if (!IsPlainName(mask)) return;
  const std::string area = target.directory + "/";
  LongFindData find;
  DosStatus status = run.dos.LongFindFirst(area + mask, FindScope::kOrdinaryFiles, find);
  while (status == kDosOk) {
    const std::string name = find.LongName;
    if (!IsReservedFileName(name)) {
      run.log.LogLine(">>> Deleting " + name + ".");
      NoteDirectoryChanged(run, target.directory);
      // With no list there is no entry to outlive the file.
      const bool listed = LongPathExists(run.dos, area + "FILES.BBS");
      if (!listed) Erase(run, area + name, name);
      if (!RemoveListEntry(run, target.directory, name)) break;
      if (listed) Erase(run, area + name, name);
    }
    status = run.dos.LongFindNext(find);
  }
  run.dos.LongFindClose(find);
}
