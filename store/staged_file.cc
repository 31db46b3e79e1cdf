#include "store/staged_file.h"

#include "store/store_session.h"

StagedFile::StagedFile(RunContext& run, const std::string& directory, const char* temporary_name)
    : run_(run), directory_(directory), path_(directory + "/" + temporary_name), file_(run.dos) {}

StagedFile::~StagedFile() {
  if (!created_) return;
  file_.Close();
  run_.dos.EraseFile(path_);
}

DosStatus StagedFile::Create() {
  if (run_.store != nullptr) run_.store->BeforeTemporaryFile(run_);
  DosStatus status = file_.CreateNew(path_);
  if (status == kDosFileExists && run_.dos.EraseFile(path_) == kDosOk)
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
      status = run_.dos.Rename(path_, target);
      break;
    case InstallMode::kReplace:
      status = run_.dos.ReplaceFile(path_, target);
      break;
    case InstallMode::kReplaceAsSpelled:
      status = run_.dos.ReplaceFileAsSpelled(path_, target);
      break;
  }
  if (status != kDosOk) return status;
  created_ = false;
  NoteDirectoryChanged(run_, directory_);
  return kDosOk;
}
