// What one run changed in the fileecho tree and the inbound: each changed
// directory and list reaches stable storage once, at the end of the run,
// not once per ticket; the run's mark stands in the fileecho root while
// temporary files may be left.
#ifndef KORVEN_STORE_STORE_JOURNAL_H_
#define KORVEN_STORE_STORE_JOURNAL_H_

#include <set>
#include <string>

#include "store/run_mark.h"
#include "store/store_context.h"

class StoreJournal {
 public:
  // Before a temporary file is made: the run's mark is set.
  void BeforeTemporaryFile(const StoreContext& store) { mark_.Set(store); }
  // Native paths of a directory whose entries, or of a file whose data,
  // changed without being forced to disk.
  void DirectoryChanged(const std::string& path) { directories_.insert(path); }
  void FileChanged(const std::string& path) { files_.insert(path); }
  // At the end of the run: forces every changed file, then every changed
  // directory, to stable storage, and clears the mark once all are there.
  // A failure is logged.
  void Finish(const StoreContext& store);

 private:
  std::set<std::string> directories_;
  std::set<std::string> files_;
  RunMark mark_;
};

// Record changes in the run's journal, when there is one.
void NoteDirectoryChanged(const StoreContext& store, const std::string& path);
void NoteFileChanged(const StoreContext& store, const std::string& path);
// Sets the run's mark, when there is a journal, before a temporary file.
void NoteTemporaryFile(const StoreContext& store);

#endif  // KORVEN_STORE_STORE_JOURNAL_H_
