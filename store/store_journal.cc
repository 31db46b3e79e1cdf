/*
 * Commits the paths noted during the run and then clears its mark, while the Note functions hand
 * each change to the context's journal.
 */
#include "store/store_journal.h"

#include "dos/dos_file.h"

void StoreJournal::Finish(const StoreContext& store) {
  bool all_committed = true;
  for (const std::string& path : files_) {
    DosFile file(store.dos);
    // Opened by path again just for a handle to commit; a failed open counts as a failed commit.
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
  // Paths that failed are dropped too, so each is tried and logged once.
  files_.clear();
  directories_.clear();
  // One failed commit is enough to keep the mark.
  if (all_committed) mark_.Clear(store);
}

void NoteDirectoryChanged(const StoreContext& store, const std::string& path) {
  if (store.journal != nullptr) store.journal->DirectoryChanged(path);
}

void NoteFileChanged(const StoreContext& store, const std::string& path) {
  if (store.journal != nullptr) store.journal->FileChanged(path);
}

void NoteTemporaryFile(const StoreContext& store) {
  if (store.journal != nullptr) store.journal->BeforeTemporaryFile(store);
}
