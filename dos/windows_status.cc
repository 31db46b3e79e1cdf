/*
 * Folds Win32 error codes into the far fewer DOS ones with a single stateless switch. Several
 * errors share one result, so the original cannot be told from it.
 */
#include "dos/windows_status.h"

#include "dos/windows_api.h"

DosStatus DosStatusFromWin32Error(std::uint32_t error) {
  switch (error) {
    case ERROR_SUCCESS:
      return kDosOk;
    case ERROR_FILE_NOT_FOUND:
      return kDosFileNotFound;
    // Malformed names, bad drives and unreachable shares all count as a path that is not there.
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return kDosPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kDosTooManyOpenFiles;
    // A file in use or a directory that is not empty looks to the caller like a refused
    // permission.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_DELETE_PENDING:
    case ERROR_CANT_ACCESS_FILE:
      return kDosAccessDenied;
    case ERROR_WRITE_PROTECT:
      return kDosWriteProtect;
    case ERROR_INVALID_HANDLE:
      return kDosInvalidHandle;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      return kDosNotEnoughMemory;
    case ERROR_NOT_SAME_DEVICE:
      return kDosNotSameDevice;
    case ERROR_NO_MORE_FILES:
      return kDosNoMoreFiles;
    case ERROR_LOCK_VIOLATION:
      return kDosLockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return kDosDiskFull;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kDosFileExists;
    // Failed writes are reported under the read fault code too.
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
      return kDosReadFault;
    // An error not listed is still a failure, never kDosOk. A caller that tests for a particular
    // status needs its error listed above.
    default:
      return kDosGeneralFailure;
  }
}
