// Paths inside the fileecho tree, built only from single names, so that no
// ticket value can lead a path out of its area directory, and the names in
// an area that belong to the operator and to the store.
#ifndef KORVEN_STORE_AREA_PATHS_H_
#define KORVEN_STORE_AREA_PATHS_H_

#include <string>

#include "store/store_context.h"

// Every temporary file the store makes begins with this: a hidden name, so
// searches for replaced files never see it, and one no ticket may name.
constexpr char kTemporaryPrefix[] = ".korven-tmp.";

// True when name is one directory entry's name: not empty, not "." or "..",
// without "/" or "\" and without control characters.
bool IsPlainName(const std::string& name);
// True for the area's own files (FILES.BBS, FILES.BAK, ECHOINFO.TXT) and the
// store's temporary names, letter case ignored: names a sender's file may
// never take or delete.
bool IsReservedFileName(const std::string& name);
// echos_path + area: the area's directory, without a trailing separator.
std::string AreaDirectory(const std::string& echos_path, const std::string& area);

// A ticket's file and its existing area, checked and resolved once for
// every store step.
struct StoreTarget {
  std::string area;       // the area tag, as the ticket gives it
  std::string file_name;  // as the ticket gives it
  std::string directory;  // native path of the area directory, no trailing "/"
  // The inbound file in the native inbound directory when the ticket's
  // check found it already (its name as spelled there, which the host
  // resolves for letter case where needed); empty to have the placement
  // look it up.
  std::string source;
};

// False when area or file_name is no plain name, or the area directory
// cannot be found.
bool ResolveStoreTarget(const StoreContext& store, const std::string& area,
                        const std::string& file_name, StoreTarget& target);

#endif  // KORVEN_STORE_AREA_PATHS_H_
