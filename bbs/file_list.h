// The file list for callers and for file requests: one text file of every
// area (or of the areas asked for), each file with its size, its date and
// its description from the area's FILES.BBS. Written under a temporary name
// beside the list and put in place in one rename, and only when its text
// would change: a caller or a mailer never meets it half written.
#ifndef KORVEN_BBS_FILE_LIST_H_
#define KORVEN_BBS_FILE_LIST_H_

#include <string>
#include <vector>

#include "config/run_context.h"

// The descriptions a FILES.BBS text gives, file name upper-cased to its
// lines: the entry's text, then each continuation line without the spaces
// around it and its leading ">" or "|".
struct ListedFile {
  std::string name;
  std::vector<std::string> lines;
};
std::vector<ListedFile> ReadListDescriptions(const std::string& list_text);

// The text of the list for areas (every area directory under EchosPath
// when empty; letter case ignored), in the order of their names, each
// file in the order of its name. An area asked for that does not exist is
// logged and left out.
std::string FileListText(RunContext& run, const std::vector<std::string>& areas);

enum class FileListOutcome { kWritten, kUnchanged, kNotNamed, kRefused };

// Writes the list to [Paths] FileList unless it holds that text already;
// logged either way. kRefused, logged with the path and the host's reason,
// when the list could not be written: the old list stays as it was.
FileListOutcome WriteFileList(RunContext& run, const std::vector<std::string>& areas);

#endif  // KORVEN_BBS_FILE_LIST_H_
