#include "store/area_paths.h"

#include "dos/text.h"

bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name) {
    if (IsPathSeparator(ch) || static_cast<unsigned char>(ch) < 0x20) return false;
  }
  return true;
}

std::string AreaDirectory(const Settings& settings, const std::string& area) {
  return settings.EchosPath + area;
}
