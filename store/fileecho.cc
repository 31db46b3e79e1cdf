#include "store/fileecho.h"

#include <string>

#include "config/build_info.h"
#include "dos/dos_file.h"
#include "dos/paths.h"
#include "dos/text.h"
#include "dos/text_file.h"
#include "store/area_paths.h"
#include "store/staged_file.h"
#include "store/store_session.h"

namespace {

StoreStatus CannotCreateFolder(RunContext& run) {
  run.log.LogError("Cannot create fileecho folder !");
  run.log.LogLine("Check fileecho path, folder must be created.");
  return StoreStatus::kFailed;
}

// Writes the area's descriptor into directory; write errors leave whatever
// reached the file and are not reported. False when it cannot be created.
bool WriteEchoInfo(RunContext& run, const std::string& directory, const std::string& area,
                   const std::string& area_desc) {
  DosFile file(run.dos);
  if (file.CreateNew(directory + "/ECHOINFO.TXT") != kDosOk) return false;
  TextWriter writer(file);
  writer.WriteLine(Cut("Fileecho:" + area));
  writer.WriteLine(Cut("Description: " + area_desc));
  writer.WriteLine(std::string("File created by Korven v") + kKorvenVersion + ".");
  writer.WriteLine("You can modify this file as you want (add comments, for example).");
  return true;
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
  if (LongPathExists(run.dos, staged + "/ECHOINFO.TXT")) run.dos.EraseFile(staged + "/ECHOINFO.TXT");
  run.dos.LongRemoveDir(staged);
}

StoreStatus CreateFileecho(RunContext& run, const std::string& area,
                           const std::string& area_desc) {
  if (!IsPlainName(area)) return CannotCreateFolder(run);
  const std::string directory = AreaDirectory(run.settings, area);
  if (!run.settings.CreateEchoInfo) {
    if (run.dos.LongMakeDir(directory) != kDosOk) return CannotCreateFolder(run);
    NoteDirectoryChanged(run, NativeDirectory(run, run.settings.EchosPath));
    return StoreStatus::kDone;
  }

  const std::string staged = run.settings.EchosPath + kAreaTemporary;
  if (run.store != nullptr) run.store->BeforeTemporaryFile(run);
  RemoveStagedArea(run);
  if (run.dos.LongMakeDir(staged) != kDosOk) return CannotCreateFolder(run);
  const bool described = WriteEchoInfo(run, staged, area, area_desc);
  if (run.dos.Rename(staged, directory) != kDosOk) {
    RemoveStagedArea(run);
    return CannotCreateFolder(run);
  }
  NoteDirectoryChanged(run, NativeDirectory(run, run.settings.EchosPath));
  if (!described) {
    // Not a slip: the session-terminated line follows this error although
    // the run goes on, with the log open and the next tickets handled, so
    // such a run's log holds two of them. That is the log as operators and
    // their log tools know it, and the line marks a lasting fault: the area
    // keeps its directory without a descriptor, and no later ticket writes
    // one, since each finds the directory there. Moving, dropping or acting
    // on the line would change the log of every such run.
    run.log.LogError("Cannot create fileecho descriptor file !");
    run.log.LogSessionTerminated();
    return StoreStatus::kFailed;
  }
  const std::string native = NativeDirectory(run, directory);
  NoteDirectoryChanged(run, native);
  NoteFileChanged(run, native + "/ECHOINFO.TXT");
  return StoreStatus::kDone;
}
