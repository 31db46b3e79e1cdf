/*
 * Writes a file under a temporary name and renames it to its target: a caller runs Create, writes
 * through file(), then calls Install. created_ says whether the file at path_ is still this
 * object's to erase.
 */
#include "store/staged_file.h"

#include "store/store_journal.h"

DosStatus InstallAs(Dos& dos, const std::string& from, const std::string& target,
                    InstallMode mode) {
  switch (mode) {
    case InstallMode::kNew:
      break;
    case InstallMode::kReplace:
      return dos.ReplaceFile(from, target);
    case InstallMode::kReplaceAsSpelled:
      return dos.ReplaceFileAsSpelled(from, target);
  }
  return dos.Rename(from, target);
}

StagedFile::StagedFile(const StoreContext& store, const std::string& directory,
                       const char* temporary_name)
    : store_(store),
      directory_(directory),
      path_(directory + "/" + temporary_name),
      file_(store.dos) {}

StagedFile::~StagedFile() {
  // False after a failed Create or a finished Install, when nothing at path_ belongs to this
  // object.
  if (!created_) return;
  file_.Close();
  store_.dos.EraseFile(path_);
}

DosStatus StagedFile::Create() {
  NoteTemporaryFile(store_);
  DosStatus status = file_.CreateNew(path_);
  // One retry only: if the erase is refused, the caller gets kDosFileExists.
  if (status == kDosFileExists && store_.dos.EraseFile(path_) == kDosOk)
    status = file_.CreateNew(path_);
  if (status != kDosOk) return status;
  created_ = true;
  return kDosOk;
}

DosStatus StagedFile::Install(const std::string& target, InstallMode mode) {
  // Closed before the rename, so a failed close leaves the target untouched.
  DosStatus status = file_.Close();
  if (status != kDosOk) return status;
  status = InstallAs(store_.dos, path_, target, mode);
  if (status != kDosOk) return status;
  created_ = false;
  NoteDirectoryChanged(store_, directory_);
  return kDosOk;
}
