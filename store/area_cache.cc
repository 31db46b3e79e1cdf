/*
 * Both lookups go through find, so a miss answers null and leaves no empty entry behind.
 */
#include "store/area_cache.h"

const std::string* AreaCache::FoundArea(const std::string& area) const {
  auto found = found_areas_.find(area);
  return found == found_areas_.end() ? nullptr : &found->second;
}

ListIndex* AreaCache::ListIndexOf(const std::string& path) {
  auto known = list_indexes_.find(path);
  return known == list_indexes_.end() ? nullptr : &known->second;
}
