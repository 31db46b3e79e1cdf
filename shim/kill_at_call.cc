// A preloaded library for crash tests of the built program: it counts the
// process's calls that read or change files and directories, and at the
// N-th one kills the process (KORVEN_KILL_AT=N) or stops it until it is
// continued (KORVEN_STOP_AT=N). KORVEN_CALL_TRACE=FILE writes one line per
// counted call: its number, its name, the descriptor and the path.
// Commands the program runs do not load it again.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long kill_at = 0;
long stop_at = 0;
long calls = 0;  // counted from every thread of the process
int trace_fd = -1;

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using WriteFunction = ssize_t (*)(int, const void*, size_t);

void Trace(long number, const char* name, long fd, const char* path) {
  if (trace_fd < 0) return;
  char line[4200];
  int length = snprintf(line, sizeof line, "%ld %s %ld %s\n", number, name, fd,
                        path != nullptr ? path : "-");
  if (length <= 0) return;
  static WriteFunction real_write = Next<WriteFunction>("write");
  real_write(
      trace_fd, line,
      static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1);
}

// Counts one call and acts when its number is the one asked for; the number.
long Count() {
  long number = __atomic_add_fetch(&calls, 1, __ATOMIC_RELAXED);
  if (number == kill_at) raise(SIGKILL);
  if (number == stop_at) raise(SIGSTOP);
  return number;
}

__attribute__((constructor)) void Start() {
  if (const char* text = getenv("KORVEN_KILL_AT")) kill_at = atol(text);
  if (const char* text = getenv("KORVEN_STOP_AT")) stop_at = atol(text);
  if (const char* text = getenv("KORVEN_CALL_TRACE")) {
    using OpenFunction = int (*)(const char*, int, ...);
    trace_fd = Next<OpenFunction>("open")(text, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
  unsetenv("LD_PRELOAD");
}

bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

}  // namespace

extern "C" {

// One counted, traced call: label names it in the trace, traced_fd may name
// the call's result.
#define KORVEN_CALL(type, name, label, signature, arguments, traced_fd, path) \
  type name signature {                                                       \
    using Function = type(*) signature;                                       \
    static Function real = Next<Function>(#name);                             \
    long number = Count();                                                    \
    type result = real arguments;                                             \
    Trace(number, label, traced_fd, path);                                    \
    return result;                                                            \
  }
#define KORVEN_PATH_CALL(name, signature, arguments, traced_fd, path) \
  KORVEN_CALL(int, name, #name, signature, arguments, traced_fd, path)
#define KORVEN_SIZE_CALL(name, signature, arguments, fd) \
  KORVEN_CALL(ssize_t, name, #name, signature, arguments, fd, nullptr)

// The open calls with a mode after their flags: the mode is read only when
// the flags say it is there. leading: the parameters before the path.
#define KORVEN_OPEN_CALL(name, leading_parameters, leading_arguments)                 \
  int name(KORVEN_UNPACK leading_parameters const char* path, int flags, ...) {       \
    mode_t mode = 0;                                                                  \
    if (TakesMode(flags)) {                                                           \
      va_list list;                                                                   \
      va_start(list, flags);                                                          \
      mode = static_cast<mode_t>(va_arg(list, int));                                  \
      va_end(list);                                                                   \
    }                                                                                 \
    using Function = int (*)(KORVEN_UNPACK leading_parameters const char*, int, ...); \
    static Function real = Next<Function>(#name);                                     \
    long number = Count();                                                            \
    int result = real(KORVEN_UNPACK leading_arguments path, flags, mode);             \
    Trace(number, "open", result, path);                                              \
    return result;                                                                    \
  }
#define KORVEN_UNPACK(...) __VA_ARGS__

KORVEN_OPEN_CALL(open, (), ())
KORVEN_OPEN_CALL(open64, (), ())
KORVEN_OPEN_CALL(openat, (int directory, ), (directory, ))
KORVEN_OPEN_CALL(openat64, (int directory, ), (directory, ))

// The forms a build with _FORTIFY_SOURCE (as Debian's package build) calls
// for an open without a mode; traced as opens.
#define KORVEN_FORTIFIED_OPEN(name, signature, arguments, path) \
  KORVEN_CALL(int, name, "open", signature, arguments, result, path)

KORVEN_FORTIFIED_OPEN(__open_2, (const char* path, int flags), (path, flags), path)
KORVEN_FORTIFIED_OPEN(__open64_2, (const char* path, int flags), (path, flags), path)
KORVEN_FORTIFIED_OPEN(__openat_2, (int directory, const char* path, int flags),
                      (directory, path, flags), path)
KORVEN_FORTIFIED_OPEN(__openat64_2, (int directory, const char* path, int flags),
                      (directory, path, flags), path)

KORVEN_PATH_CALL(creat, (const char* path, mode_t mode), (path, mode), result, path)
KORVEN_PATH_CALL(close, (int fd), (fd), fd, nullptr)
KORVEN_PATH_CALL(rename, (const char* from, const char* to), (from, to), -1, from)
KORVEN_PATH_CALL(renameat, (int from_dir, const char* from, int to_dir, const char* to),
                 (from_dir, from, to_dir, to), -1, from)
KORVEN_PATH_CALL(renameat2,
                 (int from_dir, const char* from, int to_dir, const char* to, unsigned flags),
                 (from_dir, from, to_dir, to, flags), -1, from)
KORVEN_PATH_CALL(unlink, (const char* path), (path), -1, path)
KORVEN_PATH_CALL(unlinkat, (int directory, const char* path, int flags), (directory, path, flags),
                 -1, path)
KORVEN_PATH_CALL(mkdir, (const char* path, mode_t mode), (path, mode), -1, path)
KORVEN_PATH_CALL(mkdirat, (int directory, const char* path, mode_t mode), (directory, path, mode),
                 -1, path)
KORVEN_PATH_CALL(rmdir, (const char* path), (path), -1, path)
KORVEN_PATH_CALL(link, (const char* from, const char* to), (from, to), -1, to)
KORVEN_PATH_CALL(linkat, (int from_dir, const char* from, int to_dir, const char* to, int flags),
                 (from_dir, from, to_dir, to, flags), -1, to)
KORVEN_PATH_CALL(chmod, (const char* path, mode_t mode), (path, mode), -1, path)
KORVEN_PATH_CALL(fchmod, (int fd, mode_t mode), (fd, mode), fd, nullptr)
KORVEN_PATH_CALL(fsync, (int fd), (fd), fd, nullptr)
KORVEN_PATH_CALL(fdatasync, (int fd), (fd), fd, nullptr)
KORVEN_PATH_CALL(syncfs, (int fd), (fd), fd, nullptr)
KORVEN_PATH_CALL(ftruncate, (int fd, off_t size), (fd, size), fd, nullptr)
KORVEN_PATH_CALL(flock, (int fd, int operation), (fd, operation), fd, nullptr)

KORVEN_SIZE_CALL(read, (int fd, void* buffer, size_t count), (fd, buffer, count), fd)
// A fortified read into a buffer of known size.
KORVEN_SIZE_CALL(__read_chk, (int fd, void* buffer, size_t count, size_t room),
                 (fd, buffer, count, room), fd)
KORVEN_SIZE_CALL(write, (int fd, const void* buffer, size_t count), (fd, buffer, count), fd)
KORVEN_SIZE_CALL(pread, (int fd, void* buffer, size_t count, off_t offset),
                 (fd, buffer, count, offset), fd)
KORVEN_SIZE_CALL(pwrite, (int fd, const void* buffer, size_t count, off_t offset),
                 (fd, buffer, count, offset), fd)
KORVEN_SIZE_CALL(sendfile, (int out_fd, int in_fd, off_t* offset, size_t count),
                 (out_fd, in_fd, offset, count), out_fd)
KORVEN_SIZE_CALL(copy_file_range,
                 (int in_fd, off64_t* in_offset, int out_fd, off64_t* out_offset, size_t count,
                  unsigned flags),
                 (in_fd, in_offset, out_fd, out_offset, count, flags), out_fd)

}  // extern "C"
