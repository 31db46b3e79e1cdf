// How many processors the process may run on at once: those its affinity
// (taskset, a cpuset) leaves it, not all the machine has. At least 1.
#ifndef KORVEN_DOS_HOST_PROCESSORS_H_
#define KORVEN_DOS_HOST_PROCESSORS_H_

#include <cstddef>

std::size_t ProcessorsTheProcessMayUse();

#endif  // KORVEN_DOS_HOST_PROCESSORS_H_
