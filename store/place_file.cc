#include "store/place_file.h"

#include <cstdint>
#include <string>

#include "dos/dos_file.h"
#include "dos/paths.h"
#include "dos/text.h"
#include "store/file_copy.h"
#include "store/staged_file.h"
#include "store/store_session.h"

namespace {

StoreStatus Fail(RunContext& run, const std::string& message) {
  run.log.LogError(message);
  return StoreStatus::kFailed;
}

std::string DirectoryOf(const std::string& native_path) {
  return native_path.substr(0, native_path.find_last_of("/\\"));
}

// An older file of the ticket's name in the area, found at short_target,
// may be replaced only when it is an ordinary, writable file. False, logged,
// when it must stay.
bool MayReplace(RunContext& run, const StoreTarget& target, const std::string& short_target) {
  run.log.LogLine(">>> Fileecho " + target.area + " already has file " + target.file_name +
                  " - overwriting.");
  std::uint16_t attributes = 0;
  if (run.dos.GetFileAttributes(short_target, attributes) == kDosOk &&
      (attributes & kAttrArchive) != 0 && (attributes & kAttrReadOnly) == 0)
    return true;
  run.log.LogError("Cannot erase file " + target.file_name + " in a fileecho " + target.area +
                   " !");
  run.log.LogLine("Maybe it has R/O attribute.");
  return false;
}

// Copies the source into the area under a temporary name, puts the complete
// copy in place and lets the source go once both are on disk.
StoreStatus CopyIntoArea(RunContext& run, const StoreTarget& target,
                         const std::string& short_source, const std::string& target_path,
                         bool replace) {
  run.log.LogLine(">>> Copying file, instead of renaming.");
  CopyBuffer buffer(run.dos);
  if (!buffer.ok()) return Fail(run, "Not enough memory available for copy.");
  DosFile from(run.dos);
  const DosStatus open_status = from.OpenRegular(short_source, OpenMode::kReadWrite);
  StagedFile to(run, target.directory, kCopyTemporary);
  // Nothing is made in the area for a source that cannot be read.
  const DosStatus create_status = open_status == kDosOk ? to.Create() : open_status;
  CopyResult result = CopyResult::kReadError;
  if (create_status == kDosOk) result = CopyFileData(from, to.file(), buffer);
  if (result == CopyResult::kReadError)
    return Fail(run, "DOS reported error while reading \"" + target.file_name + "\" !");
  if (result == CopyResult::kWriteError)
    return Fail(run, "DOS reported error while moving file to fileecho directory !");
  if (to.Install(target_path, replace) != kDosOk)
    return Fail(run, "Cannot move file to fileecho directory !");
  // The inbound file is the only other copy: it goes only once the area's
  // new name for the copy is on disk too. Until then the ticket waits.
  from.Close();
  if (run.dos.CommitDirectory(target.directory) != kDosOk ||
      run.dos.EraseFile(short_source) != kDosOk) {
    run.log.LogError("Cannot erase file " + target.file_name + " in the inbound !");
    return StoreStatus::kUnfinished;
  }
  NoteDirectoryChanged(run, DirectoryOf(short_source));
  return StoreStatus::kDone;
}

StoreStatus Moved(RunContext& run, const StoreTarget& target, const std::string& short_source) {
  NoteDirectoryChanged(run, DirectoryOf(short_source));
  NoteDirectoryChanged(run, target.directory);
  return StoreStatus::kDone;
}

}  // namespace

bool MoveIntoFoundArea(RunContext& run, const StoreTarget& target) {
  const std::string& source = target.source;
  if (run.settings.FilesPath[0] != run.settings.EchosPath[0] || source.empty() ||
      DirectoryOf(source) == target.directory)
    return false;
  if (run.dos.Rename(source, target.directory + "/" + target.file_name) != kDosOk) return false;
  Moved(run, target, source);
  return true;
}

StoreStatus PlaceFile(RunContext& run, const StoreTarget& target, bool* replaced) {
  const std::string source = run.settings.FilesPath + target.file_name;
  const std::string target_path = target.directory + "/" + target.file_name;
  const std::string short_source =
      target.source.empty() ? ShortPathName(run.dos, source) : target.source;
  // An area that is the inbound itself (an inbound lying directly under the
  // fileecho root) would take the file for its own older copy.
  if (short_source.empty() || DirectoryOf(short_source) == target.directory)
    return Fail(run, "Cannot move file to fileecho directory !");
  if (replaced != nullptr) *replaced = false;

  // Trees that begin alike are taken to share a file system; when they do
  // not after all, the rename says so and the file is copied instead. The
  // rename never replaces: a file new in its area is moved without a look
  // for an older copy, and only a refused rename asks whether there is one.
  const bool same_tree = run.settings.FilesPath[0] == run.settings.EchosPath[0];
  DosStatus status = kDosNotSameDevice;
  if (same_tree) {
    status = run.dos.Rename(short_source, target_path);
    if (status == kDosOk) return Moved(run, target, short_source);
  }
  const std::string short_target = ShortPathName(run.dos, target_path);
  const bool replace = !short_target.empty();
  if (replaced != nullptr) *replaced = replace;
  if (replace && !MayReplace(run, target, short_target)) return StoreStatus::kFailed;
  if (same_tree && replace) {
    status = run.dos.ReplaceFile(short_source, target_path);
    if (status == kDosOk) return Moved(run, target, short_source);
  }
  if (status != kDosNotSameDevice) return Fail(run, "Cannot move file to fileecho directory !");
  return CopyIntoArea(run, target, short_source, target_path, replace);
}
