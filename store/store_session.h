// What one run changed in the fileecho tree and the inbound: each changed
// directory and list reaches stable storage once, at the end of the run,
// not once per ticket; and a run that made temporary files leaves a mark in
// the fileecho root until it ends, so that the run after a killed one finds
// and removes them without looking into every area each time.
#ifndef KORVEN_STORE_STORE_SESSION_H_
#define KORVEN_STORE_STORE_SESSION_H_

#include <map>
#include <set>
#include <string>

#include "store/list_scan.h"
#include "store/store_context.h"

class StoreSession {
 public:
  // At the start of a run: when the mark of an unfinished run is there,
  // removes the store's temporary files from every area, then the mark.
  void RemoveLeftovers(const StoreContext& store);
  // Before a temporary file is made: sets the mark, once per run.
  void BeforeTemporaryFile(const StoreContext& store);
  // Native paths of a directory whose entries, or of a file whose data,
  // changed without being forced to disk.
  void DirectoryChanged(const std::string& path) { directories_.insert(path); }
  void FileChanged(const std::string& path) { files_.insert(path); }
  // The inbound's native path, ending with "/", looked up at the first call
  // of the run; empty when it cannot be found.
  const std::string& NativeInbound(const StoreContext& store);
  // The native directory (no trailing "/") this run found for an area tag,
  // or null when it has not looked for the area yet.
  const std::string* FoundArea(const std::string& area) const;
  void AreaFound(const std::string& area, const std::string& directory) {
    found_areas_[area] = directory;
  }
  // The index of a list (native path) as this run last read or changed
  // it, or null; kept current in place by the run's own changes. Its size
  // tells whether another process changed the list since: the caller
  // compares it with the list's size now.
  ListIndex* ListIndexOf(const std::string& path);
  // A fresh, empty index for the list, in place of any older one.
  ListIndex& NewListIndex(const std::string& path) { return list_indexes_[path] = ListIndex(); }
  void DropListIndex(const std::string& path) { list_indexes_.erase(path); }
  // At the end of the run: forces every changed file, then every changed
  // directory, to stable storage, and clears the mark. A failure is logged.
  void Finish(const StoreContext& store);

 private:
  std::set<std::string> directories_;
  std::set<std::string> files_;
  std::map<std::string, ListIndex> list_indexes_;
  std::map<std::string, std::string> found_areas_;
  std::string native_inbound_;
  bool inbound_looked_up_ = false;
  bool marked_ = false;
};

// Record changes in the run's session, when there is one.
void NoteDirectoryChanged(const StoreContext& store, const std::string& path);
void NoteFileChanged(const StoreContext& store, const std::string& path);

#endif  // KORVEN_STORE_STORE_SESSION_H_
