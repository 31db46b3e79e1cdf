// Words for the status codes, shared by every host.
#include "dos/dos_status.h"

std::string DosStatusReason(DosStatus status) {
  switch (status) {
    case kDosOk:
      return "no error";
    case kDosFileNotFound:
      return "no such file";
    case kDosPathNotFound:
      return "no such directory";
    case kDosTooManyOpenFiles:
      return "too many open files";
    case kDosAccessDenied:
      return "permission denied";
    case kDosInvalidHandle:
      return "invalid handle";
    case kDosNotEnoughMemory:
      return "not enough memory";
    case kDosNotSameDevice:
      return "not the same file system";
    case kDosWriteProtect:
      return "read-only file system";
    case kDosReadFault:
      return "input/output error";
    case kDosLockViolation:
      return "locked by another process";
    case kDosDiskFull:
      return "disk full";
    case kDosFileExists:
      return "file exists";
    default:
      return "DOS error " + std::to_string(status);
  }
}
