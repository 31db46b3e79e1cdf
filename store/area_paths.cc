/*
 * Builds a target by joining root and tag as spelled, then resolves it to a native directory and
 * tells the run's area cache, if there is one.
 */
#include "store/area_paths.h"

#include <utility>

#include "dos/paths.h"
#include "dos/text.h"
#include "store/area_cache.h"

bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name) {
    // The cast matters where char is signed: a code page 866 letter such as 0x88 would be negative
    // there and count as a control character.
    if (IsPathSeparator(ch) || static_cast<unsigned char>(ch) < 0x20) return false;
  }
  return true;
}

bool IsReservedFileName(const std::string& name) {
  const std::string upper = UpperCp866(name);
  return upper == "FILES.BBS" || upper == "FILES.BAK" || upper == "ECHOINFO.TXT" ||
         upper.rfind(UpperCp866(kTemporaryPrefix), 0) == 0;
}

std::string AreaDirectory(const std::string& echos_path, const std::string& area) {
  // A bare join: echos_path has to bring its own trailing separator.
  return echos_path + area;
}

StoreTarget TargetOf(const StoreContext& store, const std::string& area,
                     const std::string& file_name) {
  return StoreTarget{area, file_name, AreaDirectory(store.echos_path, area), std::string(),
                     std::string()};
}

bool ResolveStoreTarget(const StoreContext& store, StoreTarget& target) {
  std::string directory = ShortPathName(store.dos, target.path);
  while (!directory.empty() && IsPathSeparator(directory.back())) directory.pop_back();
  // Empty when the lookup found nothing, or when the path was separators alone; target and cache
  // then stay untouched.
  if (directory.empty()) return false;
  target.directory = std::move(directory);
  if (store.areas != nullptr) store.areas->AreaFound(target.area, target.directory);
  return true;
}

bool ResolveStoreTarget(const StoreContext& store, const std::string& area,
                        const std::string& file_name, StoreTarget& target) {
  target = TargetOf(store, area, file_name);
  return ResolveStoreTarget(store, target);
}
