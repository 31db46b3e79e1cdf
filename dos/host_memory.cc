#include "dos/host_memory.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The value in kB of a "Key:   123 kB" line of a /proc file, in bytes.
bool ProcValue(const char* file, const char* key, std::uint64_t& bytes) {
  std::FILE* in = std::fopen(file, "r");
  if (in == nullptr) return false;
  char line[256];
  bool found = false;
  std::size_t key_length = std::strlen(key);
  while (!found && std::fgets(line, sizeof line, in) != nullptr) {
    unsigned long long kilobytes = 0;
    if (std::strncmp(line, key, key_length) == 0 &&
        std::sscanf(line + key_length, " %llu", &kilobytes) == 1) {
      bytes = kilobytes * 1024;
      found = true;
    }
  }
  std::fclose(in);
  return found;
}

// Room left under one resource limit, given the amount already in use.
std::uint64_t RoomUnder(int resource, const char* usage_key) {
  struct rlimit limit {};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::numeric_limits<std::uint64_t>::max();
  std::uint64_t used = 0;
  if (!ProcValue("/proc/self/status", usage_key, used)) return limit.rlim_cur;
  return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

std::uint64_t MemoryTheProcessMayTake() {
  std::uint64_t room = std::min(RoomUnder(RLIMIT_AS, "VmSize:"), RoomUnder(RLIMIT_DATA, "VmData:"));
  std::uint64_t available = 0;
  if (ProcValue("/proc/meminfo", "MemAvailable:", available)) room = std::min(room, available);
  return room;
}
