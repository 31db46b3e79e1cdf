// Reading the spool of forwards below the outbound: its entries and the
// small line files Korven keeps there.
#ifndef KORVEN_OUTBOUND_SPOOL_FILES_H_
#define KORVEN_OUTBOUND_SPOOL_FILES_H_

#include <string>
#include <vector>

#include "dos/dos.h"

struct SpoolEntry {
  std::string name;
  bool directory = false;
};

// The entries of directory (ending with a separator); none when it cannot
// be read.
std::vector<SpoolEntry> ListEntries(Dos& dos, const std::string& directory);

// The lines of the file at path, without their ends; none when it cannot
// be read.
std::vector<std::string> ReadLines(Dos& dos, const std::string& path);

#endif  // KORVEN_OUTBOUND_SPOOL_FILES_H_
