// How much more memory the process may take: the least of what its own
// limits (address space, data) leave and what the system has available.
// On Windows it is what the system can still grant; job limits are not read.
#ifndef KORVEN_DOS_HOST_MEMORY_H_
#define KORVEN_DOS_HOST_MEMORY_H_

#include <cstdint>

std::uint64_t MemoryTheProcessMayTake();

#ifndef _WIN32
// The two halves of it on POSIX, so that the system's figure, which costs a
// read of /proc/meminfo, can be taken again for a while: the room left under
// the process's own limits, and the memory the system has available (none:
// the largest number).
std::uint64_t RoomUnderProcessLimits();
std::uint64_t SystemMemoryAvailable();
#endif

#endif  // KORVEN_DOS_HOST_MEMORY_H_
