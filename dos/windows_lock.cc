#include "dos/windows_lock.h"

#include <cstdint>
#include <mutex>
#include <set>

#include "dos/text.h"
#include "dos/windows_api.h"
#include "dos/windows_status.h"

namespace {

// Locks this process holds: a named mutex is its owning thread's again and
// again, so a second holder inside the process is refused here.
std::mutex held_locks_mutex;
std::set<std::wstring> held_locks;

// One name per directory, letter case folded, in the namespace every session
// shares, so that a run from the Task Scheduler and one from the desktop
// exclude each other. A path may be longer than a name: it is hashed.
std::wstring LockNameFor(const std::string& directory) {
  std::uint64_t hash = 0xCBF29CE484222325u;  // FNV-1a
  for (unsigned char ch : UpperCp866(directory)) {
    hash ^= ch;
    hash *= 0x100000001B3u;
  }
  std::wstring name = L"Global\\korven-dir-";
  for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(hash >> shift) & 0xF];
  return name;
}

}  // namespace

DosStatus TakeDirectoryLock(const std::string& directory, void*& mutex, std::wstring& name) {
  const std::wstring lock_name = LockNameFor(directory);
  std::lock_guard<std::mutex> guard(held_locks_mutex);
  if (held_locks.count(lock_name) != 0) return kDosLockViolation;
  // Not inheritable: a command left running in the background must not hold
  // the next run off. Another user's holder may keep it from being opened.
  HANDLE handle = ::CreateMutexW(nullptr, FALSE, lock_name.c_str());
  if (handle == nullptr) {
    const DWORD error = ::GetLastError();
    return error == ERROR_ACCESS_DENIED ? kDosLockViolation : DosStatusFromWin32Error(error);
  }
  // A mutex whose holder died is abandoned, and taken over here.
  const DWORD waited = ::WaitForSingleObject(handle, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(handle);
    return kDosLockViolation;
  }
  held_locks.insert(lock_name);
  mutex = handle;
  name = lock_name;
  return kDosOk;
}

void GiveDirectoryLockUp(void* mutex, const std::wstring& name) {
  ::ReleaseMutex(mutex);
  std::lock_guard<std::mutex> guard(held_locks_mutex);
  held_locks.erase(name);
}
