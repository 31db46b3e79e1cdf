#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "dos/host_memory.h"

namespace {

// The value of key's line, "Key:   123 kB", among the complete lines of
// text, in bytes.
bool ValueIn(const std::string& text, const char* key, std::uint64_t& bytes) {
  const std::size_t key_length = std::strlen(key);
  for (std::size_t line = 0;;) {
    const std::size_t end = text.find('\n', line);
    if (end == std::string::npos) return false;
    unsigned long long kilobytes = 0;
    if (text.compare(line, key_length, key) == 0 &&
        std::sscanf(text.substr(line + key_length, end - line - key_length).c_str(), " %llu",
                    &kilobytes) == 1) {
      bytes = kilobytes * 1024;
      return true;
    }
    line = end + 1;
  }
}

// The value in kB of a "Key:   123 kB" line of a /proc file, in bytes. Read
// with plain calls and only as far as that line: a stream would look at
// the file first for a buffer size, which a /proc file does not have.
bool ProcValue(const char* file, const char* key, std::uint64_t& bytes) {
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char chunk[4096];
  bool found = false;
  while (!found) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    found = ValueIn(text, key, bytes);
  }
  ::close(fd);
  // The last line may end without a line end.
  if (!found && !text.empty() && text.back() != '\n') found = ValueIn(text + '\n', key, bytes);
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

std::uint64_t RoomUnderProcessLimits() {
  return std::min(RoomUnder(RLIMIT_AS, "VmSize:"), RoomUnder(RLIMIT_DATA, "VmData:"));
}

std::uint64_t SystemMemoryAvailable() {
  std::uint64_t available = 0;
  if (ProcValue("/proc/meminfo", "MemAvailable:", available)) return available;
  return std::numeric_limits<std::uint64_t>::max();
}

std::uint64_t MemoryTheProcessMayTake() {
  return std::min(RoomUnderProcessLimits(), SystemMemoryAvailable());
}
