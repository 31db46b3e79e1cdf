#include "config/control_file_search.h"

#include "dos/paths.h"

namespace {

constexpr char kControlFileName[] = "KORVEN.CTL";

}  // namespace

ShortString FindControlFile(Dos& dos, const std::string& system_directory) {
  ShortString beside_program = ProgramDirectory(dos) + kControlFileName;
  if (LongPathExists(dos, beside_program) || system_directory.empty()) return beside_program;
  ShortString system_wide = WithTrailingSeparator(system_directory) + kControlFileName;
  return LongPathExists(dos, system_wide) ? system_wide : beside_program;
}

ShortString ControlFileDirectory(const ShortString& control_file) {
  ShortString directory = SplitPath(control_file).directory;
  return directory.empty() ? ShortString("./") : directory;
}
