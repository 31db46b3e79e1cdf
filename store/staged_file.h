// A file written under one of the store's temporary names beside its final
// place and put there by a single rename, so that no list, descriptor or
// copy is ever seen half written, and an older one is never erased first.
#ifndef KORVEN_STORE_STAGED_FILE_H_
#define KORVEN_STORE_STAGED_FILE_H_

#include <string>

#include "dos/dos_file.h"
#include "store/store_context.h"
#include "store/temporary_names.h"

// How Install puts the file at its target.
enum class InstallMode {
  kNew,      // never over an existing file
  kReplace,  // over an existing file of the name, whose spelling it keeps
  // over a file of the target's very spelling only, under that spelling
  kReplaceAsSpelled,
};

// Renames from to target as mode says; the host's status.
DosStatus InstallAs(Dos& dos, const std::string& from, const std::string& target, InstallMode mode);

class StagedFile {
 public:
  // directory: native, without a trailing "/".
  StagedFile(const StoreContext& store, const std::string& directory, const char* temporary_name);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Closes and erases the temporary file unless it was put in place.
  ~StagedFile();

  // Creates the temporary file new, erasing one that a killed run left.
  DosStatus Create();
  DosFile& file() { return file_; }
  // The temporary file's native path, for a line about a failure.
  const std::string& path() const { return path_; }
  // Forces the data to stable storage; needed before the file replaces the
  // only other copy of what it holds.
  DosStatus Commit() { return store_.dos.CommitFile(file_.handle()); }
  // Closes the file (if still open) and renames it to target as mode says.
  // The directory is noted as changed.
  DosStatus Install(const std::string& target, InstallMode mode);

 private:
  const StoreContext& store_;
  std::string directory_;
  std::string path_;
  DosFile file_;
  bool created_ = false;
};

#endif  // KORVEN_STORE_STAGED_FILE_H_
