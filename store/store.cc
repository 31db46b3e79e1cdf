#include "store/store.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "dos/paths.h"
#include "store/area_cache.h"
#include "store/area_paths.h"
#include "store/fileecho.h"
#include "store/host_refusal.h"
#include "store/place_file.h"
#include "store/replaced_files.h"

namespace {

// A sender's file may not take a name that belongs to the area or to the
// store, and an inbound entry that is no ordinary file (a link, a
// directory, a device) is never moved: kFailed, logged.
StoreStatus MayStore(const StoreContext& store, const StoreRequest& request) {
  if (IsReservedFileName(request.file_name)) {
    store.log.LogError("File name " + request.file_name + " is reserved in fileechos, refused !");
    return StoreStatus::kFailed;
  }
  if (request.already_stored || request.read_as_regular) return StoreStatus::kDone;
  std::uint16_t attributes = 0;
  if (store.dos.GetFileAttributes(store.files_path + request.file_name, attributes) == kDosOk &&
      (attributes & kAttrArchive) != 0)
    return StoreStatus::kDone;
  store.log.LogError("File " + request.file_name + " is no ordinary file, refused !");
  return StoreStatus::kFailed;
}

// Logs what the file replaces; true when its REPLACES is to be followed.
bool FollowsReplaces(const StoreContext& store, const StoreRequest& request) {
  if (request.replaces.empty()) return false;
  store.log.LogLine(">>> Replacing " + request.replaces + " by " + request.file_name + ".");
  if (!request.may_replace) {
    store.log.LogLine(">>> Replaces are NOT allowed.");
    return false;
  }
  return true;
}

std::string MovingLine(const StoreRequest& request) {
  return ">>> Moving file " + request.file_name + " to fileecho " + request.area + ".";
}

// A file without REPLACES whose area this run has found before goes there by
// the rename alone, which looks at the area itself: no lookup of the area
// first. Anything the rename refuses takes the full way, logged as ever.
bool MovedIntoFoundArea(const StoreContext& store, const StoreRequest& request,
                        StoreTarget& target) {
  if (store.areas == nullptr || !request.replaces.empty()) return false;
  const std::string* directory = store.areas->FoundArea(target.area);
  if (directory == nullptr) return false;
  StoreTarget found = target;
  found.directory = *directory;
  if (!MoveIntoFoundArea(store, found)) return false;
  store.log.LogLine(MovingLine(request));
  target = std::move(found);
  return true;
}

// Makes the area, the host refused it: the error lines are logged, the
// refusal's follows. A refused descriptor's error is followed by the
// session's closing line though the run goes on, so such a run's log holds
// two of them: the log as operators and their log tools know it.
StoreStatus MakeArea(const StoreContext& store, const StoreRequest& request,
                     const StoreTarget& target) {
  store.log.LogLine(">>> Creating new fileecho: " + request.area);
  AreaRefusal refusal;
  const StoreStatus created = CreateFileecho(store, target, request.area_desc, refusal);
  if (created == StoreStatus::kDone) return created;
  if (refusal.descriptor) store.log.LogSessionTerminated();
  LogHostRefusal(store.log, refusal);
  return created;
}

// Makes the area when it is new and moves the file in; the target's area
// is found on the way. replacing: the REPLACES is to be followed;
// older_copy: the area held a file of the name already.
StoreStatus BringFileIn(const StoreContext& store, const StoreRequest& request, StoreTarget& target,
                        bool& replacing, bool& older_copy) {
  if (MovedIntoFoundArea(store, request, target)) return StoreStatus::kDone;
  // An area that resolves exists: only when it does not is it looked for.
  bool resolved = ResolveStoreTarget(store, target);
  if (!resolved && !FileechoExists(store, target)) {
    const StoreStatus created = MakeArea(store, request, target);
    if (created != StoreStatus::kDone) return created;
    resolved = ResolveStoreTarget(store, target);
  }
  replacing = FollowsReplaces(store, request);
  store.log.LogLine(MovingLine(request));
  // No area directory to be found, though one was made or is there: the
  // tree's fault, so the ticket waits.
  if (!resolved)
    return WaitForNode(store, "Cannot move file to fileecho directory !", target.path,
                       kDosPathNotFound);
  return PlaceFile(store, target, &older_copy);
}

// The store's steps in their fixed order; a step that does not end kDone
// skips every later one. The files the ticket replaces go last, once the
// new file is in place and the list names it instead of them: a step that
// fails leaves them and their entries as they were.
StoreStatus Store(const StoreContext& store, const StoreRequest& request, StoreTarget& target) {
  const StoreStatus may = MayStore(store, request);
  if (may != StoreStatus::kDone) return may;
  bool replacing = false;
  // An older copy may be spelled otherwise than the stored file and stay
  // beside it until the list names the new one; so may one that a run
  // stopped short of erasing.
  bool older_copy = request.already_stored;
  if (request.already_stored) {
    // Stored by an earlier run, which may have stopped before the list or
    // the replaced files were done.
    if (!ResolveStoreTarget(store, target)) return StoreStatus::kUnfinished;
    replacing = FollowsReplaces(store, request);
  } else {
    const StoreStatus placed = BringFileIn(store, request, target, replacing, older_copy);
    if (placed != StoreStatus::kDone) return placed;
  }
  const std::vector<std::string> replaced =
      replacing ? FindReplacedFiles(store, target, request.replaces) : std::vector<std::string>();
  const StoreStatus listed = UpdateFilesBbs(store, target, request.entry, replaced);
  // A stored file that its list does not name yet is finished by the next
  // run, which knows it by the ticket's CRC; without one it never could.
  if (listed == StoreStatus::kUnfinished && !request.known_by_crc) return StoreStatus::kFailed;
  if (listed != StoreStatus::kDone) return listed;
  EraseReplacedFiles(store, target, replaced);
  // The ticket waits for an older copy the host would not erase, but only
  // when the next run can know the stored file by the ticket's CRC.
  if (older_copy && EraseOtherSpellings(store, target) != StoreStatus::kDone &&
      request.known_by_crc)
    return StoreStatus::kUnfinished;
  return StoreStatus::kDone;
}

}  // namespace

StoreResult StoreFile(const StoreContext& store, const StoreRequest& request) {
  if (!IsPlainName(request.area) || !IsPlainName(request.file_name) ||
      (!request.replaces.empty() && !IsPlainName(request.replaces))) {
    store.log.LogError("Cannot move file to fileecho directory !");
    return StoreResult{StoreStatus::kFailed, std::string()};
  }
  StoreTarget target = TargetOf(store, request.area, request.file_name);
  target.source = request.inbound_file;
  const StoreStatus status = Store(store, request, target);
  if (status != StoreStatus::kDone) return StoreResult{status, std::string()};
  std::string path = target.directory + "/" + target.file_name;
  // A placed file is spelled as its ticket names it; one that an earlier
  // run stored is found as it is spelled now.
  if (request.already_stored) path = ShortPathName(store.dos, path);
  return StoreResult{status, path};
}
