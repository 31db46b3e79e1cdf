// A link's own copy of a file: a second name of the file where the
// outbound lies on its file system, a copy forced to disk where it does not.
#ifndef KORVEN_OUTBOUND_LINK_COPY_H_
#define KORVEN_OUTBOUND_LINK_COPY_H_

#include <string>

#include "dos/dos.h"

// Makes target (a new name) hold exactly what source holds now. 0, or the
// failing call's status with nothing left at target.
DosStatus MakeLinkCopy(Dos& dos, const std::string& source, const std::string& target);

// As MakeLinkCopy, both names taken exactly as spelled (native paths of
// names Korven makes itself).
DosStatus MakeLinkCopyAsSpelled(Dos& dos, const std::string& source, const std::string& target);

// Copies source to target (a new name) and forces the copy to disk. 0, or
// the failing call's status with nothing left at target.
DosStatus CopyToNewFile(Dos& dos, const std::string& source, const std::string& target);

// Writes text into a new file at path, forced to disk unless commit is
// off. 0, or the failing call's status with nothing left at path.
DosStatus WriteNewFile(Dos& dos, const std::string& path, const std::string& text,
                       bool commit = true);
// As WriteNewFile, path taken exactly as spelled.
DosStatus WriteNewFileAsSpelled(Dos& dos, const std::string& path, const std::string& text,
                                bool commit = true);

#endif  // KORVEN_OUTBOUND_LINK_COPY_H_
