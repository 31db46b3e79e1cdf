// The areas below the fileecho root and the files in one of them that the
// BBS commands work on: ordinary files only, never hidden ones, the area's
// own files (FILES.BBS, FILES.BAK, ECHOINFO.TXT) or the store's temporary
// files.
#ifndef KORVEN_BBS_AREA_LISTING_H_
#define KORVEN_BBS_AREA_LISTING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos.h"

struct AreaFile {
  std::string name;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // for the order, newest first
  DosDateTime modified;          // local time, for the age and the date shown
};

// The names of the directories below root (ending with a separator), in
// the order of their names.
std::vector<std::string> AreaNames(Dos& dos, const std::string& root);

// The files of the area directory (native, without a trailing separator),
// in the order of their names.
std::vector<AreaFile> AreaFiles(Dos& dos, const std::string& directory);

#endif  // KORVEN_BBS_AREA_LISTING_H_
