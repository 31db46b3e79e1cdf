// Area directories under the fileecho root and their ECHOINFO.TXT.
#ifndef KORVEN_STORE_FILEECHO_H_
#define KORVEN_STORE_FILEECHO_H_

#include <string>

#include "store/store_context.h"
#include "store/store_status.h"

// True when EchosPath + area names an existing entry.
bool FileechoExists(const StoreContext& store, const std::string& area);
// Makes the area directory EchosPath + area and, with CreateEchoInfo on, its
// ECHOINFO.TXT: the directory is made under a temporary name with its
// descriptor in it and renamed into place, so no area ever appears without
// one. kFailed, logged, for a tag that is no single name. kUnfinished,
// logged with the path and the host's reason, when the host refuses the
// directory (a missing or unwritable fileecho root) or the descriptor:
// nothing is left made, and the ticket waits for a repaired node.
StoreStatus CreateFileecho(const StoreContext& store, const std::string& area,
                           const std::string& area_desc);
// Removes a new area's temporary directory that a killed run left.
void RemoveStagedArea(const StoreContext& store);

#endif  // KORVEN_STORE_FILEECHO_H_
