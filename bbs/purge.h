// Old files kept in bounds: the [Purge] rules applied to the areas of the
// fileecho tree. A rule names an area (or "*" for all) and a mask, and
// keeps the newest N files the mask names, removes those older than D
// days, or with both removes only files beyond the newest N that are also
// older than D days. The newest file a mask names always stays, so no rule
// empties an area. The area's own files (FILES.BBS, FILES.BAK,
// ECHOINFO.TXT), the store's temporary files, hidden entries and files no
// rule names are never touched.
#ifndef KORVEN_BBS_PURGE_H_
#define KORVEN_BBS_PURGE_H_

#include <string>
#include <vector>

#include "bbs/area_listing.h"
#include "config/run_context.h"
#include "config/settings.h"
#include "dos/dos.h"

// The names of files that rules remove from area, given the area's files
// and the time now, in the order of files; notes the lines that say a
// newest file stays though a rule would remove it.
std::vector<std::string> FilesToPurge(const std::vector<PurgeRule>& rules, const std::string& area,
                                      std::vector<AreaFile> files, const DosDateTime& now,
                                      std::vector<std::string>& notes);

// Applies the rules to every area directory under EchosPath, in the order
// of their names. Per area with files to remove: its list loses their
// entries in one rewrite, then each file is erased with its ">>> Deleting"
// line, the way replaced files go; an area whose list cannot be changed
// keeps every file (logged). A dry run changes nothing: it logs and shows
// on the console what it would remove. The number of files removed (or
// that would be).
int PurgeAreas(RunContext& run, bool dry_run);

#endif  // KORVEN_BBS_PURGE_H_
