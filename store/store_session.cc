/*
 * Sweeps temporary files that an earlier run left in the fileecho tree and keeps one run's state:
 * paths to commit, areas and list indexes found, the native inbound path. A mark file in the
 * fileecho root links the two. BeforeTemporaryFile makes it, Finish erases it after the commits,
 * and RemoveLeftovers sweeps only when it finds one.
 */
#include "store/store_session.h"

#include "dos/dos_file.h"
#include "dos/paths.h"
#include "store/fileecho.h"
#include "store/staged_file.h"

namespace {

constexpr char kUnfinishedRunMark[] = ".korven-tmp.run";

std::string MarkPath(const StoreContext& store) { return store.echos_path + kUnfinishedRunMark; }

void RemoveTemporaryFiles(const StoreContext& store, const std::string& directory) {
  for (const char* name : {kListTemporary, kCopyTemporary}) {
    const std::string path = directory + "/" + name;
    if (LongPathExists(store.dos, path)) store.dos.EraseFile(path);
  }
}

}  // namespace

void StoreSession::RemoveLeftovers(const StoreContext& store) {
  const std::string mark = MarkPath(store);
  if (!LongPathExists(store.dos, mark)) return;
  LongFindData find;
  DosStatus status =
      store.dos.LongFindFirst(store.echos_path + "*", FindScope::kVisibleEntries, find);
  while (status == kDosOk) {
    // An entry NEWS under the root "/echos/" gives "/echos/NEWS", where both temporary names are
    // tried. A plain file among the entries does no harm, as nothing exists below it.
    RemoveTemporaryFiles(store, store.echos_path + find.LongName);
    status = store.dos.LongFindNext(find);
  }
  store.dos.LongFindClose(find);
  // The staged area has a hidden name, which the search for visible entries passes over.
  RemoveStagedArea(store);
  // Only once every area is clean may the mark go.
  if (status == kDosNoMoreFiles || status == kDosPathNotFound) store.dos.EraseFile(mark);
}

const std::string& StoreSession::NativeInbound(const StoreContext& store) {
  // The flag marks the lookup as done whatever it gave, so the host is asked once.
  if (!inbound_looked_up_) {
    native_inbound_ = ShortPathName(store.dos, store.files_path);
    inbound_looked_up_ = true;
  }
  return native_inbound_;
}

void StoreSession::BeforeTemporaryFile(const StoreContext& store) {
  if (marked_) return;
  DosFile mark(store.dos);
  const DosStatus status = mark.CreateNew(MarkPath(store));
  // A mark already there serves as well. After any other failure marked_ stays false, and the next
  // temporary file tries again.
  marked_ = status == kDosOk || status == kDosFileExists;
}

void StoreSession::Finish(const StoreContext& store) {
  bool all_committed = true;
  for (const std::string& path : files_) {
    DosFile file(store.dos);
    if (file.OpenRegular(path, OpenMode::kRead) == kDosOk &&
        store.dos.CommitFile(file.handle()) == kDosOk)
      continue;
    store.log.LogError("Cannot commit " + path + " to disk !");
    all_committed = false;
  }
  for (const std::string& path : directories_) {
    if (store.dos.CommitDirectory(path) == kDosOk) continue;
    store.log.LogError("Cannot commit " + path + " to disk !");
    all_committed = false;
  }
  files_.clear();
  directories_.clear();
  // A failed commit leaves the mark for a later RemoveLeftovers.
  if (marked_ && all_committed && store.dos.EraseFile(MarkPath(store)) == kDosOk) marked_ = false;
}

// Null says only that no entry is recorded, not that the area is missing.
const std::string* StoreSession::FoundArea(const std::string& area) const {
  auto found = found_areas_.find(area);
  return found == found_areas_.end() ? nullptr : &found->second;
}

// Points into the map, so a caller changes the kept index itself.
ListIndex* StoreSession::ListIndexOf(const std::string& path) {
  auto known = list_indexes_.find(path);
  return known == list_indexes_.end() ? nullptr : &known->second;
}

void NoteDirectoryChanged(const StoreContext& store, const std::string& path) {
  if (store.session != nullptr) store.session->DirectoryChanged(path);
}

void NoteFileChanged(const StoreContext& store, const std::string& path) {
  if (store.session != nullptr) store.session->FileChanged(path);
}
