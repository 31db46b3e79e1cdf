// Paths inside the fileecho tree, built only from single names, so that no
// ticket value can lead a path out of its area directory, and the names in
// an area that belong to the operator and to the store.
#ifndef KORVEN_STORE_AREA_PATHS_H_
#define KORVEN_STORE_AREA_PATHS_H_

#include <string>

#include "store/store_context.h"
#include "store/temporary_names.h"

// True when name is one directory entry's name: not empty, not "." or "..",
// without "/" or "\" and without control characters.
bool IsPlainName(const std::string& name);
// True for the area's own files (FILES.BBS, FILES.BAK, ECHOINFO.TXT) and the
// store's temporary names, letter case ignored: names a sender's file may
// never take or delete.
bool IsReservedFileName(const std::string& name);
// echos_path + area: the area's directory, without a trailing separator.
std::string AreaDirectory(const std::string& echos_path, const std::string& area);

// A ticket's file and its area: the one value every store step takes, built
// once from the tag and the file name (both plain names) and resolved once.
struct StoreTarget {
  std::string area;       // the area tag, as the ticket gives it
  std::string file_name;  // as the ticket gives it
  // The area directory as the node's settings spell it (echos_path + tag):
  // where it is looked for, and made when new.
  std::string path;
  // Native path of the area directory, no trailing "/"; empty until the
  // area is found.
  std::string directory;
  // The inbound file in the native inbound directory when the ticket's
  // check found it already (its name as spelled there, which the host
  // resolves for letter case where needed); empty to have the placement
  // look it up.
  std::string source;
};

// The target of file_name in area, its directory not looked up yet.
// Precondition: area and file_name are plain names.
StoreTarget TargetOf(const StoreContext& store, const std::string& area,
                     const std::string& file_name);
// Looks up the target's area directory. False when nothing is there.
bool ResolveStoreTarget(const StoreContext& store, StoreTarget& target);
// TargetOf and ResolveStoreTarget in one.
bool ResolveStoreTarget(const StoreContext& store, const std::string& area,
                        const std::string& file_name, StoreTarget& target);

#endif  // KORVEN_STORE_AREA_PATHS_H_
