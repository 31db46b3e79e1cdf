#include "driver/root_guard.h"

#include <utility>
#include <vector>

#include "config/control_file.h"

namespace {

std::string RefusalFor(const std::string& what, const std::string& path, const std::string& owner) {
  return "korven: refusing to run as root: " + what + " " + path + " belongs to " + owner +
         "; run korven as " + owner + " (files made by root would lock " + owner + " out)";
}

}  // namespace

std::string RootRefusal(Dos& dos, const std::string& control_file,
                        const std::string& log_directory) {
  if (!dos.RunsAsSuperuser()) return std::string();
  struct Place {
    const char* what;
    std::string path;
  };
  std::vector<Place> places{{"log directory", log_directory}};
  {
    // Read here once more: the settings are read with the log open, and
    // nothing may be made before this check.
    ControlFile control(dos, control_file);
    control.FindSection("Paths");
    for (const auto& [variable, what] :
         {std::pair{"FilesPath", "inbound"}, std::pair{"EchosPath", "fileecho root"}}) {
      if (control.Status != kCtlOk) break;
      const std::string value = control.GetValueAsWritten(variable);
      if (control.Status == kCtlOk) places.push_back(Place{what, value});
    }
  }
  for (const Place& place : places) {
    if (place.path.empty()) continue;
    const std::string owner = dos.OtherOwner(place.path);
    if (!owner.empty()) return RefusalFor(place.what, place.path, owner);
  }
  return std::string();
}
