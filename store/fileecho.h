// Area directories under the fileecho root and their ECHOINFO.TXT.
#ifndef KORVEN_STORE_FILEECHO_H_
#define KORVEN_STORE_FILEECHO_H_

#include <string>

#include "config/run_context.h"
#include "store/store_status.h"

// True when EchosPath + area names an existing entry.
bool FileechoExists(RunContext& run, const std::string& area);
// Makes the area directory EchosPath + area and, with CreateEchoInfo on, its
// ECHOINFO.TXT: the directory is made under a temporary name with its
// descriptor in it and renamed into place, so no area ever appears without
// one. kFailed, logged, when the directory cannot be made, or when the
// descriptor cannot (the area is then made without it).
StoreStatus CreateFileecho(RunContext& run, const std::string& area,
                           const std::string& area_desc);
// Removes a new area's temporary directory that a killed run left.
void RemoveStagedArea(RunContext& run);

#endif  // KORVEN_STORE_FILEECHO_H_
