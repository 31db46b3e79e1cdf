// Status words of the host services, in the numbering of the DOS error codes
// that the rest of Korven tests and logs.
#ifndef KORVEN_DOS_DOS_STATUS_H_
#define KORVEN_DOS_DOS_STATUS_H_

#include <cstdint>
#include <string>

using DosStatus = std::uint16_t;

constexpr DosStatus kDosOk = 0;
constexpr DosStatus kDosFileNotFound = 2;
constexpr DosStatus kDosPathNotFound = 3;
constexpr DosStatus kDosTooManyOpenFiles = 4;
constexpr DosStatus kDosAccessDenied = 5;
constexpr DosStatus kDosInvalidHandle = 6;
constexpr DosStatus kDosNotEnoughMemory = 8;
constexpr DosStatus kDosNotSameDevice = 17;
constexpr DosStatus kDosNoMoreFiles = 18;
constexpr DosStatus kDosWriteProtect = 19;  // a read-only file system
constexpr DosStatus kDosReadFault = 30;
constexpr DosStatus kDosGeneralFailure = 31;
constexpr DosStatus kDosLockViolation = 33;
constexpr DosStatus kDosDiskFull = 39;
constexpr DosStatus kDosFileExists = 80;

// Maps a POSIX errno value to the DOS code that means the same to a caller.
DosStatus DosStatusFromErrno(int error_number);

// What status means, in a few lower-case words for a log line ("disk
// full", "permission denied"); "DOS error N" for a code without words.
std::string DosStatusReason(DosStatus status);

#endif  // KORVEN_DOS_DOS_STATUS_H_
