// Paths inside the fileecho tree, built only from single names, so that no
// ticket value can lead a path out of its area directory.
#ifndef KORVEN_STORE_AREA_PATHS_H_
#define KORVEN_STORE_AREA_PATHS_H_

#include <string>

#include "config/settings.h"

// True when name is one directory entry's name: not empty, not "." or "..",
// without "/" or "\" and without control characters.
bool IsPlainName(const std::string& name);
// EchosPath + area: the area's directory, without a trailing separator.
std::string AreaDirectory(const Settings& settings, const std::string& area);

#endif  // KORVEN_STORE_AREA_PATHS_H_
