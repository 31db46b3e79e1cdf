#include "driver/root_guard.h"

#include <iterator>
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
  std::vector<std::string> node_directories;
  // Read here once more: the settings are read with the log open, and
  // nothing may be made before this check.
  ControlFile control(dos, control_file);
  control.FindSection("Paths");
  for (const char* variable : {"FilesPath", "EchosPath"}) {
    if (control.Status != kCtlOk) break;
    const std::string value = control.GetValueAsWritten(variable);
    if (control.Status == kCtlOk) node_directories.push_back(value);
  }
  return RootRefusal(dos, log_directory, node_directories);
}

std::string RootRefusal(Dos& dos, const std::string& log_directory,
                        const std::vector<std::string>& node_directories) {
  if (!dos.RunsAsSuperuser()) return std::string();
  struct Place {
    const char* what;
    std::string path;
  };
  std::vector<Place> places{{"log directory", log_directory}};
  const char* const kWhat[] = {"inbound", "fileecho root"};
  for (std::size_t i = 0; i < node_directories.size() && i < std::size(kWhat); ++i)
    places.push_back(Place{kWhat[i], node_directories[i]});
  for (const Place& place : places) {
    if (place.path.empty()) continue;
    const std::string owner = dos.OtherOwner(place.path);
    if (!owner.empty()) return RefusalFor(place.what, place.path, owner);
  }
  return std::string();
}
