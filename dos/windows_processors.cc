// The Windows meaning of the processors the process may use: those of its
// affinity mask, within its processor group.
#include <bitset>
#include <thread>

#include "dos/host_processors.h"
#include "dos/windows_api.h"

std::size_t ProcessorsTheProcessMayUse() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
    return std::bitset<sizeof process * 8>(process).count();
  const unsigned all = std::thread::hardware_concurrency();
  return all == 0 ? 1 : all;
}
