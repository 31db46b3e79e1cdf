#include <sched.h>

#include <thread>

#include "dos/host_processors.h"

std::size_t ProcessorsTheProcessMayUse() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  // More processors than the set holds, or no answer: all there are.
  const unsigned all = std::thread::hardware_concurrency();
  return all == 0 ? 1 : all;
}
