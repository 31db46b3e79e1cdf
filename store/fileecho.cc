#include "store/fileecho.h"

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

// Writes the area's descriptor; write errors leave whatever reached the
// file and are not reported.
void WriteEchoInfo(DosFile& file, const std::string& area, const std::string& area_desc) {
  TextWriter writer(file);
  writer.WriteLine(Cut("Fileecho:" + area));
  writer.WriteLine(Cut("Description: " + area_desc));
  writer.WriteLine("File created by Korven v2.03.");
  writer.WriteLine("You can modify this file as you want (add comments, for example).");
}

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && IsPathSeparator(path.back())) path.pop_back();
  return path;
}

}  // namespace

bool FileechoExists(RunContext& run, const std::string& area) {
  // A tag that is no single name never has a directory of its own.
  if (!IsPlainName(area)) return false;
  return LongPathExists(run.dos, AreaDirectory(run.settings, area));
}

StoreStatus CreateFileecho(RunContext& run, const std::string& area,
                           const std::string& area_desc) {
  if (!IsPlainName(area)) return CannotCreateFolder(run);
  const std::string directory = AreaDirectory(run.settings, area);
  if (run.dos.LongMakeDir(directory) != kDosOk) return CannotCreateFolder(run);
  NoteDirectoryChanged(run, WithoutTrailingSeparator(ShortPathName(run.dos, run.settings.EchosPath)));
  if (!run.settings.CreateEchoInfo) return StoreStatus::kDone;

  // An empty short path would put the descriptor at the file system's root.
  const std::string short_directory = WithoutTrailingSeparator(ShortPathName(run.dos, directory));
  StagedFile info(run, short_directory, kEchoInfoTemporary);
  if (short_directory.empty() || info.Create() != kDosOk) {
    run.log.LogError("Cannot create fileecho descriptor file !");
    run.log.LogSessionTerminated();
    return StoreStatus::kFailed;
  }
  WriteEchoInfo(info.file(), area, area_desc);
  const std::string info_path = short_directory + "/ECHOINFO.TXT";
  if (info.Install(info_path, false) == kDosOk) NoteFileChanged(run, info_path);
  return StoreStatus::kDone;
}
