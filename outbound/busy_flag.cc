#include "outbound/busy_flag.h"

#include "dos/dos_file.h"

namespace {

// What our flags hold, so that one a run of ours left behind (killed, or
// refused the erase) is known as ours by the next run, which holds the
// node's lock and so is the only one of ours at work.
constexpr char kOurMark[] = "korven\r\n";

}  // namespace

bool IsOurFlag(Dos& dos, const std::string& path) {
  DosFile file(dos);
  if (file.OpenRegular(path, OpenMode::kRead) != kDosOk) return false;
  char text[sizeof kOurMark] = {};
  std::size_t got = 0;
  dos.ReadFile(file.handle(), text, sizeof kOurMark, got);
  return got == sizeof kOurMark - 1 && std::string(text, got) == kOurMark;
}

DosStatus BusyFlag::Take(const std::string& path) {
  Release();
  DosStatus made = MakeFlag(path);
  if (made == kDosFileExists && IsOurFlag(dos_, path) && dos_.EraseFile(path) == kDosOk)
    made = MakeFlag(path);
  if (made == kDosOk) path_ = path;
  return made;
}

DosStatus BusyFlag::MakeFlag(const std::string& path) {
  // A second name of the mark file holds the mark from its first moment.
  const DosStatus linked = dos_.LinkFile(mark_file_, path);
  if (linked != kDosNotSameDevice) return linked;
  DosHandle handle = kNoHandle;
  const DosStatus made = dos_.CreateNewFile(path, handle);
  if (made != kDosOk) return made;
  std::size_t written = 0;
  dos_.WriteFile(handle, kOurMark, sizeof kOurMark - 1, written);
  // A flag that cannot be written or closed still stands and is ours.
  dos_.CloseFile(handle);
  return kDosOk;
}

DosStatus WriteBusyMark(Dos& dos, const std::string& mark_file) {
  if (IsOurFlag(dos, mark_file)) return kDosOk;
  dos.EraseFile(mark_file);
  DosFile file(dos);
  DosStatus status = file.CreateNew(mark_file);
  std::size_t written = 0;
  if (status == kDosOk)
    status = dos.WriteFile(file.handle(), kOurMark, sizeof kOurMark - 1, written);
  if (status == kDosOk && written != sizeof kOurMark - 1) status = kDosDiskFull;
  if (status == kDosOk) status = dos.CommitFile(file.handle());
  if (status == kDosOk) status = file.Close();
  if (status != kDosOk) dos.EraseFile(mark_file);
  return status;
}

DosStatus BusyFlag::Release() {
  if (path_.empty()) return kDosOk;
  const DosStatus erased = dos_.EraseFile(path_);
  path_.clear();
  return erased;
}
