// Removal of the files a ticket's REPLACES mask supersedes.
#ifndef KORVEN_STORE_REPLACED_FILES_H_
#define KORVEN_STORE_REPLACED_FILES_H_

#include <string>

#include "config/run_context.h"
#include "store/area_paths.h"

// Deletes every ordinary file of the target's area that mask matches, its
// FILES.BBS entry first, so that no entry outlives its file; the area's own
// files and the store's temporary ones are never deleted. Only logs; stops
// at the first list failure, before that match is deleted (in an area with
// no list at all, after it).
void RemoveReplacedFiles(RunContext& run, const StoreTarget& target, const std::string& mask);

#endif  // KORVEN_STORE_REPLACED_FILES_H_
