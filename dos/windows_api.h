// The Win32 API for the Windows host's own files. <windows.h> defines
// GetFileAttributes and ReplaceFile as macros, which would rename the Dos
// services of those names in whatever file sees them: they go here.
// <winioctl.h> (the sparse-file control) needs <windows.h> before it.
#ifndef KORVEN_DOS_WINDOWS_API_H_
#define KORVEN_DOS_WINDOWS_API_H_

#include <windows.h>
#include <winioctl.h>

#undef GetFileAttributes
#undef ReplaceFile

#endif  // KORVEN_DOS_WINDOWS_API_H_
