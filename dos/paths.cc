#include "dos/paths.h"

#include "dos/dos_file.h"

std::string ShortPathName(Dos& dos, const std::string& path) {
  std::string result;
  dos.LongGetShortPath(path, result);
  return result;
}

bool LongPathExists(Dos& dos, const std::string& path) { return !ShortPathName(dos, path).empty(); }

bool FileExists(Dos& dos, const std::string& name) {
  if (name.empty()) return false;
  DosFile file(dos);
  if (file.Open(name, OpenMode::kReadWrite) != kDosOk) return false;
  return file.Close() == kDosOk;
}

std::string ProgramDirectory(Dos& dos) {
  std::string directory = SplitPath(dos.ProgramPath()).directory;
  return directory.empty() ? std::string("./") : directory;
}
