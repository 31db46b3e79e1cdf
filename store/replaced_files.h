// Removal of the files a ticket's REPLACES mask supersedes.
#ifndef KORVEN_STORE_REPLACED_FILES_H_
#define KORVEN_STORE_REPLACED_FILES_H_

#include <string>

#include "config/run_context.h"

// Deletes every ordinary file of area_directory (ending with a separator)
// that mask matches, with its FILES.BBS entry; the area's FILES.BBS,
// FILES.BAK and ECHOINFO.TXT are never deleted. Only logs; stops at the
// first list failure.
void RemoveReplacedFiles(RunContext& run, const std::string& area_directory,
                         const std::string& mask);

#endif  // KORVEN_STORE_REPLACED_FILES_H_
