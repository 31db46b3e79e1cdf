/*
 * Lists a directory and reads a file's lines for callers that take whatever is there: failures are
 * not reported, so an unopenable file looks like an empty one.
 */
#include "outbound/spool_files.h"

#include <cstdint>

#include "dos/dos_file.h"
#include "dos/text_file.h"

std::vector<SpoolEntry> ListEntries(Dos& dos, const std::string& directory) {
  std::vector<SpoolEntry> entries;
  LongFindData find;
  // Any status but kDosOk ends the loop, so an error midway returns the entries found so far.
  for (DosStatus status = dos.LongFindFirst(directory + "*", FindScope::kEveryEntry, find);
       status == kDosOk; status = dos.LongFindNext(find)) {
    std::uint16_t attributes = 0;
    // An entry whose attributes cannot be read counts as no directory.
    const bool is_directory =
        dos.GetFileAttributes(directory + find.LongName, attributes) == kDosOk &&
        (attributes & kAttrDirectory) != 0;
    entries.push_back(SpoolEntry{find.LongName, is_directory});
  }
  dos.LongFindClose(find);
  return entries;
}

std::vector<std::string> ReadLines(Dos& dos, const std::string& path) {
  std::vector<std::string> lines;
  DosFile file(dos);
  if (file.Open(path, OpenMode::kRead) != kDosOk) return lines;
  TextReader reader(file);
  std::string line;
  while (reader.ReadLine(line, LineRules{4096, true})) lines.push_back(line);
  return lines;
}
