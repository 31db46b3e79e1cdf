// What one run changed in the fileecho tree and the inbound: each changed
// directory and list reaches stable storage once, at the end of the run,
// not once per ticket; and a run that made temporary files leaves a mark in
// the fileecho root until it ends, so that the run after a killed one finds
// and removes them without looking into every area each time.
#ifndef KORVEN_STORE_STORE_SESSION_H_
#define KORVEN_STORE_STORE_SESSION_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "config/run_context.h"

class StoreSession {
 public:
  // At the start of a run: when the mark of an unfinished run is there,
  // removes the store's temporary files from every area, then the mark.
  void RemoveLeftovers(RunContext& run);
  // Before a temporary file is made: sets the mark, once per run.
  void BeforeTemporaryFile(RunContext& run);
  // Native paths of a directory whose entries, or of a file whose data,
  // changed without being forced to disk.
  void DirectoryChanged(const std::string& path) { directories_.insert(path); }
  void FileChanged(const std::string& path) { files_.insert(path); }
  // The inbound's native path, ending with "/", looked up at the first call
  // of the run; empty when it cannot be found.
  const std::string& NativeInbound(RunContext& run);
  // The native directory (no trailing "/") this run found for an area tag,
  // or null when it has not looked for the area yet.
  const std::string* FoundArea(const std::string& area) const;
  void AreaFound(const std::string& area, const std::string& directory) {
    found_areas_[area] = directory;
  }
  // Where this run's last append left a list (native path), or -1.
  std::int64_t ListEnd(const std::string& path) const;
  void SetListEnd(const std::string& path, std::int64_t end) { list_ends_[path] = end; }
  // At the end of the run: forces every changed file, then every changed
  // directory, to stable storage, and clears the mark. A failure is logged.
  void Finish(RunContext& run);

 private:
  std::set<std::string> directories_;
  std::set<std::string> files_;
  std::map<std::string, std::int64_t> list_ends_;
  std::map<std::string, std::string> found_areas_;
  std::string native_inbound_;
  bool inbound_looked_up_ = false;
  bool marked_ = false;
};

// Record changes in the run's session, when there is one.
void NoteDirectoryChanged(RunContext& run, const std::string& path);
void NoteFileChanged(RunContext& run, const std::string& path);

#endif  // KORVEN_STORE_STORE_SESSION_H_
