#include "store/place_file.h"

#include <cstdint>
#include <string>

#include "dos/dos_file.h"
#include "dos/paths.h"
#include "dos/text.h"
#include "store/file_copy.h"
#include "store/host_refusal.h"
#include "store/staged_file.h"
#include "store/store_journal.h"

namespace {

StoreStatus Fail(const StoreContext& store, const std::string& message) {
  store.log.LogError(message);
  return StoreStatus::kFailed;
}

std::string DirectoryOf(const std::string& native_path) {
  return native_path.substr(0, native_path.find_last_of("/\\"));
}

std::string NameOf(const std::string& native_path) {
  return native_path.substr(native_path.find_last_of("/\\") + 1);
}

// An older file of the ticket's name in the area, found at short_target,
// may be replaced only when it is an ordinary, writable file: kDone. kFailed,
// logged, when it must stay; kUnfinished, logged, when the host would not
// tell.
StoreStatus MayReplace(const StoreContext& store, const StoreTarget& target,
                       const std::string& short_target) {
  store.log.LogLine(">>> Fileecho " + target.area + " already has file " + target.file_name +
                    " - overwriting.");
  const std::string line =
      "Cannot erase file " + target.file_name + " in a fileecho " + target.area + " !";
  std::uint16_t attributes = 0;
  const DosStatus status = store.dos.GetFileAttributes(short_target, attributes);
  if (status != kDosOk) return WaitForNode(store, line, short_target, status);
  if ((attributes & kAttrArchive) != 0 && (attributes & kAttrReadOnly) == 0)
    return StoreStatus::kDone;
  store.log.LogError(line);
  store.log.LogLine("Maybe it has R/O attribute.");
  return StoreStatus::kFailed;
}

std::string ReadErrorLine(const StoreTarget& target) {
  return "DOS reported error while reading \"" + target.file_name + "\" !";
}

// After a complete copy the inbound file is let go. A read-only one cannot
// be, ever: the file is then stored, and stays in the inbound too. Any other
// refusal may pass, so the ticket waits and the next run moves it again.
StoreStatus LetSourceGo(const StoreContext& store, const StoreTarget& target,
                        const std::string& short_source) {
  DosStatus status = store.dos.CommitDirectory(target.directory);
  if (status == kDosOk) status = store.dos.EraseFile(short_source);
  if (status == kDosOk) {
    NoteDirectoryChanged(store, DirectoryOf(short_source));
    return StoreStatus::kDone;
  }
  const std::string line = "Cannot erase file " + target.file_name + " in the inbound !";
  std::uint16_t attributes = 0;
  if (store.dos.GetFileAttributes(short_source, attributes) == kDosOk &&
      (attributes & kAttrReadOnly) != 0) {
    store.log.LogError(line);
    store.log.LogLine("Maybe it has R/O attribute.");
    return StoreStatus::kDone;
  }
  return WaitForNode(store, line, short_source, status);
}

// Copies the source into the area under a temporary name, puts the complete
// copy in place and lets the source go once both are on disk. Whatever the
// host refuses on the way leaves the inbound file and the ticket waiting.
StoreStatus CopyIntoArea(const StoreContext& store, const StoreTarget& target,
                         const std::string& short_source, const std::string& target_path,
                         InstallMode mode) {
  store.log.LogLine(">>> Copying file, instead of renaming.");
  CopyBuffer buffer(store.dos);
  if (!buffer.ok())
    return WaitForNode(store, "Not enough memory available for copy.", short_source,
                       kDosNotEnoughMemory);
  // Reading needs no write permission: a read-only inbound file is copied.
  DosFile from(store.dos);
  const DosStatus opened = from.OpenRegular(short_source, OpenMode::kRead);
  if (opened != kDosOk) return WaitForNode(store, ReadErrorLine(target), short_source, opened);
  // Nothing is made in the area for a source that cannot be read.
  StagedFile to(store, target.directory, kCopyTemporary);
  const DosStatus created = to.Create();
  if (created != kDosOk) return WaitForNode(store, ReadErrorLine(target), to.path(), created);
  DosStatus failure = kDosOk;
  const CopyResult result = CopyFileData(from, to.file(), buffer, &failure);
  if (result == CopyResult::kReadError)
    return WaitForNode(store, ReadErrorLine(target), short_source, failure);
  if (result == CopyResult::kWriteError)
    return WaitForNode(store, "DOS reported error while moving file to fileecho directory !",
                       to.path(), failure);
  const DosStatus installed = to.Install(target_path, mode);
  if (installed != kDosOk)
    return WaitForNode(store, "Cannot move file to fileecho directory !", target_path, installed);
  // The inbound file is the only other copy: it goes only once the area's
  // new name for the copy is on disk too.
  from.Close();
  return LetSourceGo(store, target, short_source);
}

// How the file goes in over what its place holds now (short_target, empty
// for nothing). An older copy spelled otherwise (arc.zip for ARC.ZIP) is not
// replaced: the file goes in beside it under its own spelling, so that it
// and its entry are spelled alike, and the older copy goes once the list
// names the new one.
InstallMode ModeOver(const StoreTarget& target, const std::string& short_target) {
  if (short_target.empty()) return InstallMode::kNew;
  return NameOf(short_target) == target.file_name ? InstallMode::kReplace
                                                  : InstallMode::kReplaceAsSpelled;
}

StoreStatus Moved(const StoreContext& store, const StoreTarget& target,
                  const std::string& short_source) {
  NoteDirectoryChanged(store, DirectoryOf(short_source));
  NoteDirectoryChanged(store, target.directory);
  return StoreStatus::kDone;
}

}  // namespace

bool MoveIntoFoundArea(const StoreContext& store, const StoreTarget& target) {
  const std::string& source = target.source;
  if (store.files_path[0] != store.echos_path[0] || source.empty() ||
      DirectoryOf(source) == target.directory)
    return false;
  if (store.dos.Rename(source, target.directory + "/" + target.file_name) != kDosOk) return false;
  Moved(store, target, source);
  return true;
}

StoreStatus PlaceFile(const StoreContext& store, const StoreTarget& target, bool* replaced) {
  const std::string target_path = target.directory + "/" + target.file_name;
  const std::string short_source =
      target.source.empty() ? ShortPathName(store.dos, store.files_path + target.file_name)
                            : target.source;
  // An area that is the inbound itself (an inbound lying directly under the
  // fileecho root) would take the file for its own older copy.
  if (short_source.empty() || DirectoryOf(short_source) == target.directory)
    return Fail(store, "Cannot move file to fileecho directory !");
  if (replaced != nullptr) *replaced = false;

  // Trees that begin alike are taken to share a file system; when they do
  // not after all, the rename says so and the file is copied instead. The
  // rename never replaces: a file new in its area is moved without a look
  // for an older copy, and only a refused rename asks whether there is one.
  const bool same_tree = store.files_path[0] == store.echos_path[0];
  DosStatus status = kDosNotSameDevice;
  if (same_tree) {
    status = store.dos.Rename(short_source, target_path);
    if (status == kDosOk) return Moved(store, target, short_source);
  }
  const std::string short_target = ShortPathName(store.dos, target_path);
  if (replaced != nullptr) *replaced = !short_target.empty();
  if (!short_target.empty()) {
    const StoreStatus may = MayReplace(store, target, short_target);
    if (may != StoreStatus::kDone) return may;
  }
  const InstallMode mode = ModeOver(target, short_target);
  if (same_tree && mode != InstallMode::kNew) {
    status = InstallAs(store.dos, short_source, target_path, mode);
    if (status == kDosOk) return Moved(store, target, short_source);
  }
  if (status != kDosNotSameDevice)
    return WaitForNode(store, "Cannot move file to fileecho directory !", target_path, status);
  return CopyIntoArea(store, target, short_source, target_path, mode);
}
