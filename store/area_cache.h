// What one run learnt of the fileecho tree, so that the next ticket for the
// same area or list does not look again: the areas it found and the index
// of each list it read or changed.
#ifndef KORVEN_STORE_AREA_CACHE_H_
#define KORVEN_STORE_AREA_CACHE_H_

#include <map>
#include <string>

#include "store/list_scan.h"

class AreaCache {
 public:
  // The native directory (no trailing "/") this run found for an area tag,
  // or null when it has not looked for the area yet.
  const std::string* FoundArea(const std::string& area) const;
  void AreaFound(const std::string& area, const std::string& directory) {
    found_areas_[area] = directory;
  }
  // The index of a list (native path) as this run last read or changed
  // it, or null; kept current in place by the run's own changes. Its size
  // tells whether another process changed the list since: the caller
  // compares it with the list's size now.
  ListIndex* ListIndexOf(const std::string& path);
  // A fresh, empty index for the list, in place of any older one.
  ListIndex& NewListIndex(const std::string& path) { return list_indexes_[path] = ListIndex(); }
  void DropListIndex(const std::string& path) { list_indexes_.erase(path); }

 private:
  std::map<std::string, ListIndex> list_indexes_;
  std::map<std::string, std::string> found_areas_;
};

#endif  // KORVEN_STORE_AREA_CACHE_H_
