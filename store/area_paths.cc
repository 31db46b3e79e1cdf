#include "store/area_paths.h"

#include "dos/paths.h"
#include "dos/text.h"
#include "store/store_session.h"

bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name) {
    if (IsPathSeparator(ch) || static_cast<unsigned char>(ch) < 0x20) return false;
  }
  return true;
}

bool IsReservedFileName(const std::string& name) {
  const std::string upper = UpperCp866(name);
  return upper == "FILES.BBS" || upper == "FILES.BAK" || upper == "ECHOINFO.TXT" ||
         upper.rfind(UpperCp866(kTemporaryPrefix), 0) == 0;
}

std::string AreaDirectory(const Settings& settings, const std::string& area) {
  return settings.EchosPath + area;
}

bool ResolveStoreTarget(RunContext& run, const std::string& area, const std::string& file_name,
                        StoreTarget& target) {
  if (!IsPlainName(area) || !IsPlainName(file_name)) return false;
  std::string directory = ShortPathName(run.dos, AreaDirectory(run.settings, area));
  while (!directory.empty() && IsPathSeparator(directory.back())) directory.pop_back();
  if (directory.empty()) return false;
  target = StoreTarget{area, file_name, directory, std::string()};
  if (run.store != nullptr) run.store->AreaFound(area, directory);
  return true;
}
