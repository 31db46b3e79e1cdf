// Directory locks of the Windows host: a named mutex per directory, which
// the system gives up when its holder ends however it ends. Nothing is made
// in the directory.
#ifndef KORVEN_DOS_WINDOWS_LOCK_H_
#define KORVEN_DOS_WINDOWS_LOCK_H_

#include <string>

#include "dos/dos_status.h"

// Takes the lock of directory (its full path as the system spells it): 0
// with mutex and name set; 33 while any other holder, in this process or
// another, any session, has it.
DosStatus TakeDirectoryLock(const std::string& directory, void*& mutex, std::wstring& name);
// Gives up and closes a lock taken by TakeDirectoryLock, from its thread.
void GiveDirectoryLockUp(void* mutex, const std::wstring& name);

#endif  // KORVEN_DOS_WINDOWS_LOCK_H_
