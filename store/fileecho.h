// Area directories under the fileecho root and their ECHOINFO.TXT.
#ifndef KORVEN_STORE_FILEECHO_H_
#define KORVEN_STORE_FILEECHO_H_

#include <string>

#include "store/area_paths.h"
#include "store/host_refusal.h"
#include "store/store_context.h"
#include "store/store_status.h"

// True when the target's area path names an existing entry.
bool FileechoExists(const StoreContext& store, const StoreTarget& target);
// What the host refused when an area was to be made.
struct AreaRefusal : HostRefusal {
  bool descriptor = false;  // the area's ECHOINFO.TXT, not its directory
};

// Makes the target's area directory and, with create_echo_info on, its
// ECHOINFO.TXT: the directory is made under a temporary name with its
// descriptor in it and renamed into place, so no area ever appears without
// one. kDone, or kUnfinished when the host refuses the directory (a missing
// or unwritable fileecho root) or the descriptor: the step's error lines
// are logged, refusal names the refused path and the host's reason for the
// caller's line, nothing is left made, and the ticket waits for a repaired
// node.
StoreStatus CreateFileecho(const StoreContext& store, const StoreTarget& target,
                           const std::string& area_desc, AreaRefusal& refusal);
// Removes a new area's temporary directory that a killed run left.
void RemoveStagedArea(const StoreContext& store);

#endif  // KORVEN_STORE_FILEECHO_H_
