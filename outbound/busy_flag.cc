#include "outbound/busy_flag.h"

DosStatus BusyFlag::Take(const std::string& path) {
  Release();
  DosHandle handle = kNoHandle;
  const DosStatus made = dos_.CreateNewFile(path, handle);
  if (made != kDosOk) return made;
  path_ = path;
  // A flag that cannot be closed still stands and is ours to remove.
  dos_.CloseFile(handle);
  return kDosOk;
}

DosStatus BusyFlag::Release() {
  if (path_.empty()) return kDosOk;
  const DosStatus erased = dos_.EraseFile(path_);
  path_.clear();
  return erased;
}
