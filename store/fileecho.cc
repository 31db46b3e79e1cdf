#include "store/fileecho.h"

#include <string>

#include "dos/dos_file.h"
#include "dos/paths.h"
#include "dos/text.h"
#include "dos/text_file.h"
#include "store/area_paths.h"
#include "store/staged_file.h"
#include "store/store_journal.h"
#include "version/build_info.h"

namespace {

// The host refused to make or name path: the node's fault. A missing
// fileecho root is named itself, since no area can be made before the
// operator makes it.
StoreStatus FolderRefused(const StoreContext& store, const std::string& path, DosStatus status,
                          AreaRefusal& refusal) {
  store.log.LogError("Cannot create fileecho folder !");
  store.log.LogLine("Check fileecho path, folder must be created.");
  const std::string& root = store.echos_path;
  if (!LongPathExists(store.dos, root))
    refusal.Check(root, kDosPathNotFound);
  else
    refusal.Check(path, status);
  return StoreStatus::kUnfinished;
}

// Writes the area's descriptor into the stage just made (native): the
// name needs no letter-case lookup there. Write errors leave whatever
// reached the file and are not reported. The create's status.
DosStatus WriteEchoInfo(const StoreContext& store, const std::string& native_stage,
                        const std::string& area, const std::string& area_desc) {
  DosFile file(store.dos);
  const DosStatus created = file.CreateNewAsSpelled(native_stage + "/ECHOINFO.TXT");
  if (created != kDosOk) return created;
  // The four lines go in one write: the area is staged, and appears only
  // once its descriptor is written.
  constexpr std::size_t kEchoInfoBuffer = 1024;
  TextWriter writer(file, kEchoInfoBuffer);
  writer.WriteLine(Cut("Fileecho:" + area));
  writer.WriteLine(Cut("Description: " + area_desc));
  writer.WriteLine(std::string("File created by Korven v") + kKorvenVersion + ".");
  writer.WriteLine("You can modify this file as you want (add comments, for example).");
  writer.Flush();
  return kDosOk;
}

// Native path without a trailing separator, or the empty text.
std::string NativeDirectory(const StoreContext& store, const std::string& path) {
  std::string native = ShortPathName(store.dos, path);
  while (native.size() > 1 && IsPathSeparator(native.back())) native.pop_back();
  return native;
}

// The area made under its temporary name, its descriptor written into it,
// and renamed into place.
StoreStatus CreateDescribedArea(const StoreContext& store, const StoreTarget& target,
                                const std::string& area_desc, AreaRefusal& refusal) {
  const std::string staged = store.echos_path + kAreaTemporary;
  NoteTemporaryFile(store);
  // The stage is Korven's own name, made in the root resolved once: it
  // needs no letter-case lookup.
  const std::string native_root = NativeDirectory(store, store.echos_path);
  if (native_root.empty()) return FolderRefused(store, staged, kDosPathNotFound, refusal);
  const std::string native_stage = native_root + "/" + kAreaTemporary;
  // Made first: only one that meets a stage left behind removes it and
  // tries again, so an area costs no look for a stage that is not there.
  DosStatus made = store.dos.MakeDirAsSpelled(native_stage);
  if (made != kDosOk) {
    RemoveStagedArea(store);
    made = store.dos.MakeDirAsSpelled(native_stage);
  }
  if (made != kDosOk) return FolderRefused(store, staged, made, refusal);
  const DosStatus described = WriteEchoInfo(store, native_stage, target.area, area_desc);
  if (described != kDosOk) {
    // No area appears without its descriptor: the staged one goes, and the
    // ticket waits for a node that can make both.
    RemoveStagedArea(store);
    store.log.LogError("Cannot create fileecho descriptor file !");
    refusal.Check(staged + "/ECHOINFO.TXT", described);
    refusal.descriptor = true;
    return StoreStatus::kUnfinished;
  }
  const DosStatus renamed = store.dos.Rename(staged, target.path);
  if (renamed != kDosOk) {
    RemoveStagedArea(store);
    return FolderRefused(store, target.path, renamed, refusal);
  }
  NoteDirectoryChanged(store, native_root);
  const std::string native = NativeDirectory(store, target.path);
  NoteDirectoryChanged(store, native);
  NoteFileChanged(store, native + "/ECHOINFO.TXT");
  return StoreStatus::kDone;
}

}  // namespace

bool FileechoExists(const StoreContext& store, const StoreTarget& target) {
  return LongPathExists(store.dos, target.path);
}

void RemoveStagedArea(const StoreContext& store) {
  const std::string staged = store.echos_path + kAreaTemporary;
  if (!LongPathExists(store.dos, staged)) return;
  if (LongPathExists(store.dos, staged + "/ECHOINFO.TXT"))
    store.dos.EraseFile(staged + "/ECHOINFO.TXT");
  store.dos.LongRemoveDir(staged);
}

StoreStatus CreateFileecho(const StoreContext& store, const StoreTarget& target,
                           const std::string& area_desc, AreaRefusal& refusal) {
  if (store.create_echo_info) return CreateDescribedArea(store, target, area_desc, refusal);
  const DosStatus made = store.dos.LongMakeDir(target.path);
  if (made != kDosOk) return FolderRefused(store, target.path, made, refusal);
  NoteDirectoryChanged(store, NativeDirectory(store, store.echos_path));
  return StoreStatus::kDone;
}
