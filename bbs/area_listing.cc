/*
 * Both listings run a long-name search to its end, keep the entries that pass their tests, close
 * the search and sort by name. The tests differ: an area must be a directory, a file must pass
 * checks on size, name and hidden attribute. A search that cannot start gives an empty list, the
 * same as a directory with nothing in it.
 */
#include "bbs/area_listing.h"

#include <algorithm>

#include "store/area_paths.h"

namespace {

// A failed attribute query counts as hidden, so a file is listed only when its attributes could be
// read.
bool IsHidden(Dos& dos, const std::string& path) {
  std::uint16_t attributes = 0;
  return dos.GetFileAttributes(path, attributes) != kDosOk || (attributes & kAttrHidden) != 0;
}

}  // namespace

std::vector<std::string> AreaNames(Dos& dos, const std::string& root) {
  std::vector<std::string> names;
  LongFindData find;
  for (DosStatus status = dos.LongFindFirst(root + "*", FindScope::kVisibleEntries, find);
       status == kDosOk; status = dos.LongFindNext(find)) {
    std::uint16_t attributes = 0;
    if (dos.GetFileAttributes(root + find.LongName, attributes) == kDosOk &&
        (attributes & kAttrDirectory) != 0)
      names.push_back(find.LongName);
  }
  dos.LongFindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<AreaFile> AreaFiles(Dos& dos, const std::string& directory) {
  std::vector<AreaFile> files;
  LongFindData find;
  for (DosStatus status = dos.LongFindFirst(directory + "/*", FindScope::kEveryEntryTimed, find);
       status == kDosOk; status = dos.LongFindNext(find)) {
    // The timed listing gives hidden entries too; a host may mark them
    // otherwise than by a leading ".".
    if (find.FileSize < 0 || find.LongName.starts_with('.') || IsReservedFileName(find.LongName) ||
        IsHidden(dos, directory + "/" + find.LongName))
      continue;
    files.push_back(AreaFile{find.LongName, find.FileSize, find.ModifiedTime, find.Modified});
  }
  dos.LongFindClose(find);
  std::sort(files.begin(), files.end(),
            [](const AreaFile& a, const AreaFile& b) { return a.name < b.name; });
  return files;
}
