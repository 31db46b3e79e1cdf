// The Windows meaning of the memory the process may still take: what the
// system can still grant it.
#include <algorithm>

#include "dos/host_memory.h"
#include "dos/windows_api.h"

std::uint64_t MemoryTheProcessMayTake() {
  // The address space left, the commit charge the system can still grant,
  // and the physical memory available.
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status)) return 0;
  return std::min({status.ullAvailVirtual, status.ullAvailPageFile, status.ullAvailPhys});
}
