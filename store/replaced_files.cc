/*
 * Finds and erases files in an area's directory that a newly placed file supersedes, either by
 * mask or as other spellings of its own name. Names are gathered into a vector and the search is
 * closed before any erase, so the directory never changes under an open search. Names are compared
 * after UpperCp866, so letter case does not hide a match.
 */
#include "store/replaced_files.h"

#include <string>

#include "dos/dos.h"
#include "dos/paths.h"
#include "dos/text.h"
#include "store/host_refusal.h"
#include "store/store_journal.h"

std::vector<std::string> FindReplacedFiles(const StoreContext& store, const StoreTarget& target,
                                           const std::string& mask) {
  std::vector<std::string> names;
  const std::string own_name = UpperCp866(target.file_name);
  LongFindData find;
  DosStatus status =
      store.dos.LongFindFirst(target.directory + "/" + mask, FindScope::kOrdinaryFiles, find);
  while (status == kDosOk) {
    // The target's own name is skipped in whatever case it is found: with ARC.ZIP as target,
    // arc.zip is not returned for erasing.
    if (!IsReservedFileName(find.LongName) && UpperCp866(find.LongName) != own_name)
      names.push_back(find.LongName);
    status = store.dos.LongFindNext(find);
  }
  store.dos.LongFindClose(find);
  return names;
}

void EraseReplacedFiles(const StoreContext& store, const StoreTarget& target,
                        const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    store.log.LogLine(">>> Deleting " + name + ".");
    // Noted before the erase and whatever its result, so a change to the directory cannot go
    // unrecorded.
    NoteDirectoryChanged(store, target.directory);
    if (store.dos.EraseFile(target.directory + "/" + name) != kDosOk)
      store.log.LogError("Cannot delete file " + name + ".");
  }
}

StoreStatus EraseOtherSpellings(const StoreContext& store, const StoreTarget& target) {
  const std::string own_name = UpperCp866(target.file_name);
  bool spelled_so = false;
  std::vector<std::string> others;
  LongFindData find;
  // A name with wildcards in it may match other names: only those of the
  // file's own name in another letter case count.
  DosStatus status = store.dos.LongFindFirst(target.directory + "/" + target.file_name,
                                             FindScope::kOrdinaryFiles, find);
  while (status == kDosOk) {
    if (find.LongName == target.file_name)
      spelled_so = true;
    else if (UpperCp866(find.LongName) == own_name)
      others.push_back(find.LongName);
    status = store.dos.LongFindNext(find);
  }
  store.dos.LongFindClose(find);
  // Anything but a search that ran to its end stops here, before the first erase, since the
  // gathered names may be incomplete.
  if (status != kDosNoMoreFiles) {
    LogHostRefusal(store.log, target.directory, status);
    return StoreStatus::kUnfinished;
  }
  // With only arc.zip found for ARC.ZIP, that file may be the area's sole copy, so nothing is
  // erased.
  if (!spelled_so) return StoreStatus::kDone;
  for (const std::string& name : others) {
    const std::string path = target.directory + "/" + name;
    NoteDirectoryChanged(store, target.directory);
    // Only that spelling: gone meanwhile, its name must not find the new file.
    status = store.dos.EraseFileAsSpelled(path);
    if (status == kDosFileNotFound) continue;
    // The first refusal ends the loop; names after it are left in place.
    if (status != kDosOk)
      return WaitForNode(store, "Cannot delete file " + name + ".", path, status);
  }
  return StoreStatus::kDone;
}
