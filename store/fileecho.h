// Area directories under the fileecho root and their ECHOINFO.TXT.
#ifndef KORVEN_STORE_FILEECHO_H_
#define KORVEN_STORE_FILEECHO_H_

#include <string>

#include "config/run_context.h"
#include "store/store_status.h"

// True when EchosPath + area names an existing entry.
bool FileechoExists(RunContext& run, const std::string& area);
// Makes the area directory EchosPath + area and, with CreateEchoInfo on, its
// ECHOINFO.TXT, which appears whole or not at all. kFailed, logged, when
// the directory or the descriptor cannot be made.
StoreStatus CreateFileecho(RunContext& run, const std::string& area,
                           const std::string& area_desc);

#endif  // KORVEN_STORE_FILEECHO_H_
