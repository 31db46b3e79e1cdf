/*
 * Keeps a marker file under store.echos_path and uses its presence to decide whether a cleanup is
 * needed. RemoveLeftovers looks only at the disk, not at set_, so it has to come before Set:
 * afterwards it would take this run's own mark for a leftover and erase it.
 */
#include "store/run_mark.h"

#include <string>

#include "dos/dos_file.h"
#include "dos/paths.h"
#include "store/fileecho.h"
#include "store/staged_file.h"
#include "store/temporary_names.h"

namespace {

std::string MarkPath(const StoreContext& store) { return store.echos_path + kUnfinishedRunMark; }

void RemoveTemporaryFiles(const StoreContext& store, const std::string& directory) {
  for (const char* name : {kListTemporary, kCopyTemporary}) {
    const std::string path = directory + "/" + name;
    if (LongPathExists(store.dos, path)) store.dos.EraseFile(path);
  }
}

}  // namespace

void RunMark::RemoveLeftovers(const StoreContext& store) {
  const std::string mark = MarkPath(store);
  if (!LongPathExists(store.dos, mark)) return;
  LongFindData find;
  DosStatus status =
      store.dos.LongFindFirst(store.echos_path + "*", FindScope::kVisibleEntries, find);
  while (status == kDosOk) {
    RemoveTemporaryFiles(store, store.echos_path + find.LongName);
    status = store.dos.LongFindNext(find);
  }
  store.dos.LongFindClose(find);
  RemoveStagedArea(store);
  // Only once every area is clean may the mark go.
  if (status == kDosNoMoreFiles || status == kDosPathNotFound) store.dos.EraseFile(mark);
}

void RunMark::Set(const StoreContext& store) {
  if (set_) return;
  DosFile mark(store.dos);
  const DosStatus status = mark.CreateNew(MarkPath(store));
  // A mark that already exists counts as set, so Clear removes it too; after any other failure
  // set_ stays false and the next Set tries again.
  set_ = status == kDosOk || status == kDosFileExists;
}

void RunMark::Clear(const StoreContext& store) {
  if (set_ && store.dos.EraseFile(MarkPath(store)) == kDosOk) set_ = false;
}
