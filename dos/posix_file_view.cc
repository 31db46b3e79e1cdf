#include "dos/posix_file_view.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <mutex>

#include "dos/dos_status.h"
#include "dos/file_view.h"

namespace {

// The mapping the calling thread's consumer is reading, for the handler.
struct MappedRange {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  volatile std::sig_atomic_t cut = 0;
};

thread_local MappedRange* t_viewing = nullptr;

// Shows range to the handler while the consumer reads it.
class Viewing {
 public:
  explicit Viewing(MappedRange& range) { t_viewing = &range; }
  Viewing(const Viewing&) = delete;
  Viewing& operator=(const Viewing&) = delete;
  ~Viewing() { t_viewing = nullptr; }
};
struct sigaction g_previous_bus_action {};

// A fault inside the mapping being read: the file was cut under it. The
// whole mapping becomes zeros, so that the consumer runs to its end without
// another fault, and the view reports the cut. Any other fault goes to the
// handler that was there before, or ends the process as it would have.
void OnBusError(int signal, siginfo_t* info, void* context) {
  MappedRange* range = t_viewing;
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (range != nullptr && address >= range->begin && address < range->end &&
      ::mmap(reinterpret_cast<void*>(range->begin), range->end - range->begin, PROT_READ,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
    range->cut = 1;
    return;
  }
  if ((g_previous_bus_action.sa_flags & SA_SIGINFO) != 0 &&
      g_previous_bus_action.sa_sigaction != nullptr) {
    g_previous_bus_action.sa_sigaction(signal, info, context);
    return;
  }
  if (g_previous_bus_action.sa_handler != SIG_DFL && g_previous_bus_action.sa_handler != SIG_IGN) {
    g_previous_bus_action.sa_handler(signal);
    return;
  }
  // Returning repeats the faulting access, which the default action ends.
  ::sigaction(SIGBUS, &g_previous_bus_action, nullptr);
}

bool GuardAgainstCuts() {
  static std::once_flag installed;
  static bool guarded = false;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    guarded = ::sigaction(SIGBUS, &action, &g_previous_bus_action) == 0;
  });
  return guarded;
}

}  // namespace

DosStatus ViewMappedFile(Dos& dos, int fd, std::int64_t end, std::int64_t offset, std::size_t count,
                         const FileViewConsumer& use) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return DosStatusFromErrno(errno);
  const std::int64_t size = end < 0 ? info.st_size : std::min<std::int64_t>(end, info.st_size);
  if (offset < 0 || offset > size || static_cast<std::uint64_t>(size - offset) < count)
    return kDosReadFault;
  if (count == 0) return kDosOk;
  const std::int64_t page = ::sysconf(_SC_PAGESIZE);
  const std::int64_t start = offset - offset % page;
  const std::size_t length = count + static_cast<std::size_t>(offset - start);
  void* mapped = S_ISREG(info.st_mode) && GuardAgainstCuts()
                     ? ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, start)
                     : MAP_FAILED;
  if (mapped == MAP_FAILED) return ViewFileByReading(dos, fd, offset, count, use);
  ::madvise(mapped, length, MADV_SEQUENTIAL);
  MappedRange range;
  range.begin = reinterpret_cast<std::uintptr_t>(mapped);
  range.end = range.begin + length;
  {
    const Viewing viewing(range);
    use(static_cast<const unsigned char*>(mapped) + (offset - start), count);
  }
  ::munmap(mapped, length);
  return range.cut != 0 ? kDosReadFault : kDosOk;
}
