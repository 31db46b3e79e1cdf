#include "store/fileecho.h"

#include <string>

#include "config/build_info.h"
#include "dos/dos_file.h"
#include "dos/paths.h"
#include "dos/text.h"
#include "dos/text_file.h"
#include "store/area_paths.h"
#include "store/host_refusal.h"
#include "store/staged_file.h"
#include "store/store_session.h"

namespace {

StoreStatus CannotCreateFolder(const StoreContext& store) {
  store.log.LogError("Cannot create fileecho folder !");
  store.log.LogLine("Check fileecho path, folder must be created.");
  return StoreStatus::kFailed;
}

// The host refused to make or name path: the node's fault. A missing
// fileecho root is named itself, since no area can be made before the
// operator makes it.
StoreStatus FolderRefused(const StoreContext& store, const std::string& path, DosStatus status) {
  store.log.LogError("Cannot create fileecho folder !");
  store.log.LogLine("Check fileecho path, folder must be created.");
  const std::string& root = store.echos_path;
  if (!LongPathExists(store.dos, root)) {
    LogHostRefusal(store.log, root, kDosPathNotFound);
  } else {
    LogHostRefusal(store.log, path, status);
  }
  return StoreStatus::kUnfinished;
}

// Writes the area's descriptor into directory; write errors leave whatever
// reached the file and are not reported. The create's status.
DosStatus WriteEchoInfo(const StoreContext& store, const std::string& directory,
                        const std::string& area, const std::string& area_desc) {
  DosFile file(store.dos);
  const DosStatus created = file.CreateNew(directory + "/ECHOINFO.TXT");
  if (created != kDosOk) return created;
  TextWriter writer(file);
  writer.WriteLine(Cut("Fileecho:" + area));
  writer.WriteLine(Cut("Description: " + area_desc));
  writer.WriteLine(std::string("File created by Korven v") + kKorvenVersion + ".");
  writer.WriteLine("You can modify this file as you want (add comments, for example).");
  return kDosOk;
}

// Native path without a trailing separator, or the empty text.
std::string NativeDirectory(const StoreContext& store, const std::string& path) {
  std::string native = ShortPathName(store.dos, path);
  while (native.size() > 1 && IsPathSeparator(native.back())) native.pop_back();
  return native;
}

}  // namespace

bool FileechoExists(const StoreContext& store, const std::string& area) {
  // A tag that is no single name never has a directory of its own.
  if (!IsPlainName(area)) return false;
  return LongPathExists(store.dos, AreaDirectory(store.echos_path, area));
}

void RemoveStagedArea(const StoreContext& store) {
  const std::string staged = store.echos_path + kAreaTemporary;
  if (!LongPathExists(store.dos, staged)) return;
  if (LongPathExists(store.dos, staged + "/ECHOINFO.TXT"))
    store.dos.EraseFile(staged + "/ECHOINFO.TXT");
  store.dos.LongRemoveDir(staged);
}

StoreStatus CreateFileecho(const StoreContext& store, const std::string& area,
                           const std::string& area_desc) {
  if (!IsPlainName(area)) return CannotCreateFolder(store);
  const std::string directory = AreaDirectory(store.echos_path, area);
  if (!store.create_echo_info) {
    const DosStatus made = store.dos.LongMakeDir(directory);
    if (made != kDosOk) return FolderRefused(store, directory, made);
    NoteDirectoryChanged(store, NativeDirectory(store, store.echos_path));
    return StoreStatus::kDone;
  }

  const std::string staged = store.echos_path + kAreaTemporary;
  if (store.session != nullptr) store.session->BeforeTemporaryFile(store);
  RemoveStagedArea(store);
  const DosStatus made = store.dos.LongMakeDir(staged);
  if (made != kDosOk) return FolderRefused(store, staged, made);
  const DosStatus described = WriteEchoInfo(store, staged, area, area_desc);
  if (described != kDosOk) {
    // Not a slip: the session-terminated line follows this error although
    // the run goes on, with the log open and the next tickets handled, so
    // such a run's log holds two of them. That is the log as operators and
    // their log tools know it. No area appears without its descriptor: the
    // staged one goes, and the ticket waits for a node that can make both.
    RemoveStagedArea(store);
    store.log.LogError("Cannot create fileecho descriptor file !");
    store.log.LogSessionTerminated();
    LogHostRefusal(store.log, staged + "/ECHOINFO.TXT", described);
    return StoreStatus::kUnfinished;
  }
  const DosStatus renamed = store.dos.Rename(staged, directory);
  if (renamed != kDosOk) {
    RemoveStagedArea(store);
    return FolderRefused(store, directory, renamed);
  }
  NoteDirectoryChanged(store, NativeDirectory(store, store.echos_path));
  const std::string native = NativeDirectory(store, directory);
  NoteDirectoryChanged(store, native);
  NoteFileChanged(store, native + "/ECHOINFO.TXT");
  return StoreStatus::kDone;
}
