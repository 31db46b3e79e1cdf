#include "store/staged_file.h"

#include "store/store_journal.h"

StagedFile::StagedFile(const StoreContext& store, const std::string& directory,
                       const char* temporary_name)
    : store_(store),
      directory_(directory),
      path_(directory + "/" + temporary_name),
      file_(store.dos) {}

StagedFile::~StagedFile() {
  if (!created_) return;
  file_.Close();
  store_.dos.EraseFile(path_);
}

DosStatus StagedFile::Create() {
  NoteTemporaryFile(store_);
  DosStatus status = file_.CreateNew(path_);
  if (status == kDosFileExists && store_.dos.EraseFile(path_) == kDosOk)
    status = file_.CreateNew(path_);
  if (status != kDosOk) return status;
  created_ = true;
  return kDosOk;
}

DosStatus StagedFile::Install(const std::string& target, InstallMode mode) {
  DosStatus status = file_.Close();
  if (status != kDosOk) return status;
  switch (mode) {
    case InstallMode::kNew:
      status = store_.dos.Rename(path_, target);
      break;
    case InstallMode::kReplace:
      status = store_.dos.ReplaceFile(path_, target);
      break;
    case InstallMode::kReplaceAsSpelled:
      status = store_.dos.ReplaceFileAsSpelled(path_, target);
      break;
  }
  if (status != kDosOk) return status;
  created_ = false;
  NoteDirectoryChanged(store_, directory_);
  return kDosOk;
}
