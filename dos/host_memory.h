// How much more memory the process may take: the least of what its own
// limits (address space, data) leave and what the system has available.
// On Windows it is what the system can still grant; job limits are not read.
#ifndef KORVEN_DOS_HOST_MEMORY_H_
#define KORVEN_DOS_HOST_MEMORY_H_

#include <cstdint>

std::uint64_t MemoryTheProcessMayTake();

#endif  // KORVEN_DOS_HOST_MEMORY_H_
