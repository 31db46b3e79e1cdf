#include "store/fileecho.h"

#include <string>

#include "dos/dos_file.h"
#include "dos/paths.h"
#include "dos/text.h"
#include "dos/text_file.h"
#include "store/area_paths.h"
#include "store/host_refusal.h"
#include "store/staged_file.h"
#include "store/store_session.h"
#include "version/build_info.h"

namespace {

StoreStatus CannotCreateFolder(RunContext& run) {
  run.log.LogError("Cannot create fileecho folder !");
  run.log.LogLine("Check fileecho path, folder must be created.");
  return StoreStatus::kFailed;
}

// The host refused to make or name path: the node's fault. A missing
// fileecho root is named itself, since no area can be made before the
// operator makes it.
StoreStatus FolderRefused(RunContext& run, const std::string& path, DosStatus status) {
  run.log.LogError("Cannot create fileecho folder !");
  run.log.LogLine("Check fileecho path, folder must be created.");
  const std::string& root = run.settings.EchosPath;
  if (!LongPathExists(run.dos, root)) {
    LogHostRefusal(run, root, kDosPathNotFound);
  } else {
    LogHostRefusal(run, path, status);
  }
  return StoreStatus::kUnfinished;
}

// Writes the area's descriptor into directory; write errors leave whatever
// reached the file and are not reported. The create's status.
DosStatus WriteEchoInfo(RunContext& run, const std::string& directory, const std::string& area,
                        const std::string& area_desc) {
  DosFile file(run.dos);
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
std::string NativeDirectory(RunContext& run, const std::string& path) {
  std::string native = ShortPathName(run.dos, path);
  while (native.size() > 1 && IsPathSeparator(native.back())) native.pop_back();
  return native;
}

}  // namespace

bool FileechoExists(RunContext& run, const std::string& area) {
  // A tag that is no single name never has a directory of its own.
  if (!IsPlainName(area)) return false;
  return LongPathExists(run.dos, AreaDirectory(run.settings, area));
}

void RemoveStagedArea(RunContext& run) {
  const std::string staged = run.settings.EchosPath + kAreaTemporary;
  if (!LongPathExists(run.dos, staged)) return;
  if (LongPathExists(run.dos, staged + "/ECHOINFO.TXT"))
    run.dos.EraseFile(staged + "/ECHOINFO.TXT");
  run.dos.LongRemoveDir(staged);
}

StoreStatus CreateFileecho(RunContext& run, const std::string& area, const std::string& area_desc) {
  if (!IsPlainName(area)) return CannotCreateFolder(run);
  const std::string directory = AreaDirectory(run.settings, area);
  if (!run.settings.CreateEchoInfo) {
    const DosStatus made = run.dos.LongMakeDir(directory);
    if (made != kDosOk) return FolderRefused(run, directory, made);
    NoteDirectoryChanged(run, NativeDirectory(run, run.settings.EchosPath));
    return StoreStatus::kDone;
  }

  const std::string staged = run.settings.EchosPath + kAreaTemporary;
  if (run.store != nullptr) run.store->BeforeTemporaryFile(run);
  RemoveStagedArea(run);
  const DosStatus made = run.dos.LongMakeDir(staged);
  if (made != kDosOk) return FolderRefused(run, staged, made);
  const DosStatus described = WriteEchoInfo(run, staged, area, area_desc);
  if (described != kDosOk) {
    // Not a slip: the session-terminated line follows this error although
    // the run goes on, with the log open and the next tickets handled, so
    // such a run's log holds two of them. That is the log as operators and
    // their log tools know it. No area appears without its descriptor: the
    // staged one goes, and the ticket waits for a node that can make both.
    RemoveStagedArea(run);
    run.log.LogError("Cannot create fileecho descriptor file !");
    run.log.LogSessionTerminated();
    LogHostRefusal(run, staged + "/ECHOINFO.TXT", described);
    return StoreStatus::kUnfinished;
  }
  const DosStatus renamed = run.dos.Rename(staged, directory);
  if (renamed != kDosOk) {
    RemoveStagedArea(run);
    return FolderRefused(run, directory, renamed);
  }
  NoteDirectoryChanged(run, NativeDirectory(run, run.settings.EchosPath));
  const std::string native = NativeDirectory(run, directory);
  NoteDirectoryChanged(run, native);
  NoteFileChanged(run, native + "/ECHOINFO.TXT");
  return StoreStatus::kDone;
}
