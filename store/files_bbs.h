// The area's file list FILES.BBS: new entries and removal of old ones. A
// list is changed by appending whole entries, or rewritten under a
// temporary name that replaces it in one rename once it is on disk; it is
// never left half written. A read-only list is never changed. An appended
// entry always comes out as a rewrite would write it: on a line of its
// own, in the list's own line-end style.
#ifndef KORVEN_STORE_FILES_BBS_H_
#define KORVEN_STORE_FILES_BBS_H_

#include <span>
#include <string>
#include <vector>

#include "dos/text.h"
#include "store/area_paths.h"
#include "store/store_context.h"
#include "store/store_status.h"

// What a list says about one file.
struct ListEntry {
  const std::string& desc;             // empty: the entry is the name alone
  std::span<const std::string> ldesc;  // empty slots give no line
};

// Lists the target's file, creating the list when missing: every entry the
// list holds for the file's name, or for one of replaced (the older files
// the ticket replaces), goes with its continuation lines, letter case
// ignored, and the new entry joins the list's end, all in one change.
// kFailed, logged, when the list is read-only or no ordinary file;
// kUnfinished, logged, when it could not be read or written (the list as
// it was).
StoreStatus UpdateFilesBbs(const StoreContext& store, const StoreTarget& target,
                           const ListEntry& entry, const std::vector<std::string>& replaced = {});

// Rewrites the target's list (target.file_name unused) without the entries
// of names and their continuation lines, letter case ignored, in one
// change. kDone with nothing changed when the area has no list; kFailed,
// logged, when it is read-only or no ordinary file; kUnfinished, logged
// with the path and the host's reason, when it could not be read or
// written (the list as it was).
StoreStatus RemoveListEntries(const StoreContext& store, const StoreTarget& target,
                              const std::vector<std::string>& names);

#endif  // KORVEN_STORE_FILES_BBS_H_
