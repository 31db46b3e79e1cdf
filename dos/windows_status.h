// Win32 error codes in the DOS numbering the rest of Korven tests and logs.
#ifndef KORVEN_DOS_WINDOWS_STATUS_H_
#define KORVEN_DOS_WINDOWS_STATUS_H_

#include <cstdint>

#include "dos/dos_status.h"

// Maps a GetLastError value to the DOS code that means the same to a caller.
DosStatus DosStatusFromWin32Error(std::uint32_t error);

#endif  // KORVEN_DOS_WINDOWS_STATUS_H_
