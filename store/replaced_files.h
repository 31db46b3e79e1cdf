// The files a ticket's REPLACES mask supersedes: found before anything is
// changed, erased only once the new file is in place and listed, and their
// entries gone from the list, so that no entry outlives its file and the
// area is never without a copy.
#ifndef KORVEN_STORE_REPLACED_FILES_H_
#define KORVEN_STORE_REPLACED_FILES_H_

#include <string>
#include <vector>

#include "store/area_paths.h"
#include "store/store_context.h"
#include "store/store_status.h"

// The ordinary files of the target's area that mask matches, in the order
// the search gives them, but for the area's own files, the store's
// temporary ones and the target's own file (letter case ignored), which
// its placement replaces. Nothing is logged or changed. Precondition: mask
// is a plain name, so it matches in the area alone.
std::vector<std::string> FindReplacedFiles(const StoreContext& store, const StoreTarget& target,
                                           const std::string& mask);
// Erases each of names from the target's area, each with its ">>> Deleting"
// line; an erase that fails is logged and the others go on.
void EraseReplacedFiles(const StoreContext& store, const StoreTarget& target,
                        const std::vector<std::string>& names);

// Erases the older copies of the target's own file spelled otherwise than
// the target names it (arc.zip beside ARC.ZIP), which its placement leaves
// beside the new file: only when a file of the target's very spelling is
// there, so that the area keeps a copy. kUnfinished, logged with the path
// and the host's reason, when the search or an erase is refused: the
// ticket waits, and its next run erases them.
StoreStatus EraseOtherSpellings(const StoreContext& store, const StoreTarget& target);

#endif  // KORVEN_STORE_REPLACED_FILES_H_
