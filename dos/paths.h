// Path helpers that ask the host: short paths, existence, the program's own
// directory.
#ifndef KORVEN_DOS_PATHS_H_
#define KORVEN_DOS_PATHS_H_

#include <string>

#include "dos/dos.h"
#include "dos/text.h"

// Native path of an existing file or directory, or the empty text.
std::string ShortPathName(Dos& dos, const std::string& path);
bool LongPathExists(Dos& dos, const std::string& path);
// A non-empty name that opens for reading and writing.
bool FileExists(Dos& dos, const std::string& name);
// Directory of the program's own file, ending with "/".
std::string ProgramDirectory(Dos& dos);

#endif  // KORVEN_DOS_PATHS_H_
