// How the Windows host spells Korven's paths for the system: absolute, in the
// "\\?\" form, which lifts the 260-character limit and takes every name
// literally (a file "NUL" is a file, not the null device), and back.
#ifndef KORVEN_DOS_WINDOWS_PATH_H_
#define KORVEN_DOS_WINDOWS_PATH_H_

#include <string>
#include <string_view>

// The verbatim form of path ("\" or "/" separators) for a process whose
// current directory is current_directory ("C:\work", "\\server\share"):
// "\\?\C:\a\b" or "\\?\UNC\server\share\a". As the system does for
// ordinary paths, "." components are dropped, ".." takes the name before it
// (never the root), and trailing dots and spaces are cut from each name
// ("README." is "README"); a trailing separator is kept. "D:x" is x in the
// current directory when that is on D:, else in D:'s root. A path already
// in verbatim form is taken as it is.
std::wstring VerbatimPath(std::wstring_view path, std::wstring_view current_directory);

// The length of the root of a verbatim path ("\\?\C:\", "\\?\UNC\server\share\"),
// the part no directory search can look at; 0 for another kind of root.
std::size_t VerbatimRootLength(std::wstring_view verbatim);

// The ordinary form of a verbatim path, with the drive letter in upper
// case: "\\?\c:\a" gives "C:\a", "\\?\UNC\server\share\a" "\\server\share\a".
std::wstring PlainPath(std::wstring_view verbatim);

#endif  // KORVEN_DOS_WINDOWS_PATH_H_
