#include "config/control_file_search.h"

#include "dos/paths.h"

namespace {

constexpr char kControlFileName[] = "KORVEN.CTL";

}  // namespace

std::string FindControlFile(Dos& dos, const std::string& system_directory) {
  std::string beside_program = ProgramDirectory(dos) + kControlFileName;
  if (LongPathExists(dos, beside_program) || system_directory.empty()) return beside_program;
  std::string system_wide = WithTrailingSeparator(system_directory) + kControlFileName;
  return LongPathExists(dos, system_wide) ? system_wide : beside_program;
}

std::string ControlFileDirectory(const std::string& control_file) {
  std::string directory = SplitPath(control_file).directory;
  return directory.empty() ? std::string("./") : directory;
}
