#include "store/fileecho.h"

#include <string>

#include "config/build_info.h"
#include "dos/dos_file.h"
#include "dos/paths.h"
#include "dos/text_file.h"
#include "store/area_paths.h"

namespace {

void LogCannotCreateFolder(RunContext& run, Ticket& ticket) {
  run.log.LogError("Cannot create fileecho folder !");
  run.log.LogLine("Check fileecho path, folder must be created.");
  ticket.ErrorFlag = true;
}

// Writes the area's descriptor; write and close errors leave whatever
// reached the file and are not reported.
void WriteEchoInfo(DosFile& file, const Ticket& ticket) {
  TextWriter writer(file);
  writer.WriteLine(Cut("Fileecho:" + ticket.Area));
  writer.WriteLine(Cut("Description: " + ticket.AreaDesc));
  writer.WriteLine(std::string("File created by Korven v") + kKorvenVersion + ".");
  writer.WriteLine("You can modify this file as you want (add comments, for example).");
}

}  // namespace

bool FileechoExists(RunContext& run, const ShortString& area) {
  // A tag that is no single name never has a directory of its own.
  if (!IsPlainName(area)) return false;
  return LongPathExists(run.dos, AreaDirectory(run.settings, area));
}

void CreateFileecho(RunContext& run, Ticket& ticket) {
  if (!IsPlainName(ticket.Area)) {
    LogCannotCreateFolder(run, ticket);
    return;
  }
  const std::string directory = AreaDirectory(run.settings, ticket.Area);
  if (run.dos.LongMakeDir(directory) != kDosOk) {
    LogCannotCreateFolder(run, ticket);
    return;
  }
  if (!run.settings.CreateEchoInfo) return;

  // An empty short path would put the descriptor at the file system's root.
  const ShortString short_directory = ShortPathName(run.dos, directory);
  DosFile file(run.dos);
  if (short_directory.empty() || file.Create(short_directory + "/ECHOINFO.TXT") != kDosOk) {
    run.log.LogError("Cannot create fileecho descriptor file !");
    run.log.LogSessionTerminated();
    ticket.ErrorFlag = true;
    return;
  }
  WriteEchoInfo(file, ticket);
}
