// The area's file list FILES.BBS: new entries and removal of old ones. A
// list is changed by appending whole entries, or rewritten under a
// temporary name that replaces it in one rename once it is on disk; it is
// never left half written. A read-only list is never changed.
#ifndef KORVEN_STORE_FILES_BBS_H_
#define KORVEN_STORE_FILES_BBS_H_

#include <span>
#include <string>

#include "config/run_context.h"
#include "dos/text.h"
#include "store/area_paths.h"
#include "store/store_status.h"

// What a list says about one file.
struct ListEntry {
  const std::string& desc;
  std::span<const std::string> ldesc;  // empty slots give no line
};

// Whether the list may already hold an entry for the target's file: it may
// when an older copy was in the area (or the file was stored before); a
// file new in its area only gets its entry appended, and the list is not
// read.
enum class PriorEntry { kPossible, kNone };

// Replaces the list's entry for the target's file by a new one at its end,
// creating the list when missing; nothing at all without a description.
// kFailed, logged, when the list is read-only or no ordinary file;
// kUnfinished, logged, when it could not be written (the list as it was).
StoreStatus UpdateFilesBbs(RunContext& run, const StoreTarget& target, const ListEntry& entry,
                           PriorEntry prior);
// Rewrites directory's FILES.BBS (directory native, without a trailing
// "/") without the entry of name. On failure (no list, a read-only list, a
// failed rewrite, which leaves the list as it was) "Cannot modify FILES.BBS
// file !" is logged and false returned.
bool RemoveListEntry(RunContext& run, const std::string& directory, const std::string& name);

#endif  // KORVEN_STORE_FILES_BBS_H_
