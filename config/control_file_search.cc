/*
 * Lists the candidate directories in order and takes the first that holds the control file, so
 * that one beside the program hides one in the system directory.
 */
#include "config/control_file_search.h"

#include "dos/paths.h"

namespace {

constexpr char kControlFileName[] = "KORVEN.CTL";

}  // namespace

std::vector<std::string> ControlFileDirectories(Dos& dos, const std::string& system_directory) {
  std::vector<std::string> directories = {ProgramDirectory(dos)};
  if (!system_directory.empty()) directories.push_back(WithTrailingSeparator(system_directory));
  return directories;
}

std::optional<std::string> FindControlFile(Dos& dos, const std::string& system_directory) {
  for (const std::string& directory : ControlFileDirectories(dos, system_directory)) {
    // Both kinds of directory already end with a separator, so the name is simply appended.
    std::string path = directory + kControlFileName;
    if (LongPathExists(dos, path)) return path;
  }
  return std::nullopt;
}

std::string ControlFileDirectory(const std::string& control_file) {
  std::string directory = SplitPath(control_file).directory;
  return directory.empty() ? std::string("./") : directory;
}
