#include "dos/posix_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dos/host_memory.h"
#include "dos/posix_file_view.h"
#include "dos/text.h"
#include "dos/wildcard.h"

extern char** environ;

namespace {

DosStatus LastError() { return DosStatusFromErrno(errno); }

int AccessFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead:
      return O_RDONLY;
    case OpenMode::kReadWrite:
      return O_RDWR;
    case OpenMode::kAppend:
      return O_RDWR | O_APPEND;
  }
  return O_RDONLY;
}

bool StatOf(const std::string& path, struct stat& info) { return ::stat(path.c_str(), &info) == 0; }

void SetModified(const struct stat& info, LongFindData& find) {
  find.ModifiedTime =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  struct tm local {};
  ::localtime_r(&info.st_mtim.tv_sec, &local);
  find.Modified = DosDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                              local.tm_hour,        local.tm_min,     local.tm_sec};
}

bool IsReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// A missing path is "file not found" when its directory exists, else "path
// not found", as DOS tells them apart.
DosStatus MissingStatus(NameResolver& resolver, const std::string& path) {
  PathParts parts = SplitPath(path);
  if (parts.directory.empty() || resolver.ParentSeen() ||
      !resolver.ResolveExisting(parts.directory).empty())
    return kDosFileNotFound;
  return kDosPathNotFound;
}

// Entry attributes as a DOS search sees them.
std::uint16_t AttributesOf(const std::string& name, const struct stat& info) {
  std::uint16_t attributes = kAttrArchive;
  if (S_ISDIR(info.st_mode)) attributes = kAttrDirectory;
  if (IsReadOnly(info)) attributes |= kAttrReadOnly;
  if (!name.empty() && name.front() == '.') attributes |= kAttrHidden;
  return attributes;
}

// Moves count bytes at data through as many calls of op(at, left) as it
// takes (each gives the bytes it moved, or -1 and errno), up to an end
// that moves none; done is how many moved.
template <typename Op>
DosStatus Retrying(Op op, char* data, std::size_t count, std::size_t& done) {
  done = 0;
  while (done < count) {
    ssize_t n = op(data + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return kDosOk;
}

auto ReadingFrom(int fd) {
  return [fd](char* at, std::size_t left) { return ::read(fd, at, left); };
}

auto WritingTo(int fd) {
  return [fd](const char* at, std::size_t left) { return ::write(fd, at, left); };
}

// Set by SIGTERM and SIGHUP; the run looks at it between tickets.
volatile sig_atomic_t stop_requested = 0;

void RequestStop(int) { stop_requested = 1; }

}  // namespace

PosixDos::PosixDos(PosixDosOptions options)
    : options_(options),
      resolver_(options.name_cache, options.watch, options.hand_off_watch_close) {}

PosixDos::~PosixDos() {
  for (auto& [handle, search] : searches_) ::closedir(search.dir);
  CloseKeptAppends();
}

void PosixDos::WaitForClosedFiles() {
  CloseKeptAppends();
  closer_.Wait();
}

void PosixDos::CloseKeptAppends() {
  // A handle still lent out stays the caller's, closed by its CloseFile.
  for (auto& [native, kept] : kept_appends_) {
    resolver_.Unguard(kept.guard);
    if (kept.lent != kept.fd) ::close(kept.fd);
  }
  kept_appends_.clear();
  lent_appends_.clear();
}

PosixDos::KeptAppend* PosixDos::KeptHolding(int fd) {
  for (auto& [native, kept] : kept_appends_)
    if (kept.fd == fd) return &kept;
  return nullptr;
}

void PosixDos::CloseErased(int fd) {
  if (options_.close_in_background)
    closer_.Close(fd);
  else
    ::close(fd);
}

bool PosixDos::TakeKeptAppend(const std::string& native, int& fd) {
  auto kept = kept_appends_.find(native);
  if (kept == kept_appends_.end() || kept->second.lent >= 0) return false;
  KeptAppend& list = kept->second;
  if (list.guard >= 0) {
    // A read of the reports since the list's last close, and since the last
    // command, told everything up to it; otherwise they are read now.
    const bool told = resolver_.ReportReads() > std::max(list.closed_at, reads_at_last_command_);
    if (resolver_.Holds(list.guard, !told)) {
      opened_.erase(list.fd);
      list.lent = list.fd;
      lent_appends_[list.fd] = native;
      fd = list.fd;
      return true;
    }
    resolver_.Unguard(list.guard);
    list.guard = -1;
  }
  // Guarded before the look, which then vouches for the path from there on.
  if (options_.lend_kept_descriptors) list.guard = resolver_.Guard(native);
  // The path is looked at as a whole: it may lead elsewhere through any of
  // its directories (a fileecho root moved away and made again as much as
  // a list renamed over), which no watch on the list's directory hears.
  struct stat info;
  if (::fstatat(AT_FDCWD, native.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(info.st_mode) && !IsReadOnly(info) && info.st_dev == list.device &&
      info.st_ino == list.inode) {
    const int lent = ::fcntl(list.fd, F_DUPFD_CLOEXEC, 0);
    if (lent >= 0) {
      list.lent = lent;
      lent_appends_[lent] = native;
      TrackOpened(lent, info);
      fd = lent;
      return true;
    }
  }
  // Replaced, erased, moved or made read-only since: opened again by name.
  resolver_.Unguard(list.guard);
  ::close(list.fd);
  kept_appends_.erase(kept);
  return false;
}

bool PosixDos::MayKeepAppend(const std::string& native) const {
  return kept_appends_.size() < kMaxKeptAppends && kept_appends_.count(native) == 0;
}

int PosixDos::KeepAppend(const std::string& native, int fd, const struct stat& info, int guard) {
  if (!MayKeepAppend(native)) {
    resolver_.Unguard(guard);
    return fd;
  }
  // Lent itself from the start when it is guarded; else a duplicate.
  const int lent = guard >= 0 ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lent < 0) {
    resolver_.Unguard(guard);
    return fd;
  }
  kept_appends_[native] = KeptAppend{fd, info.st_dev, info.st_ino, lent, guard};
  lent_appends_[lent] = native;
  return lent;
}

void PosixDos::ReturnLent(int fd) {
  auto lent = lent_appends_.find(fd);
  if (lent == lent_appends_.end()) return;
  auto kept = kept_appends_.find(lent->second);
  if (kept != kept_appends_.end() && kept->second.lent == fd) {
    kept->second.lent = -1;
    kept->second.closed_at = resolver_.ReportReads();
  }
  lent_appends_.erase(lent);
}

DosStatus PosixDos::LongFindFirst(const std::string& pattern, FindScope scope, LongFindData& find) {
  find.SearchHandle = 0;
  PathParts parts = SplitPath(pattern);
  std::string directory =
      parts.directory.empty() ? std::string() : resolver_.ResolveExisting(parts.directory);
  if (!parts.directory.empty() && directory.empty()) return kDosPathNotFound;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return kDosPathNotFound;
  std::uint16_t handle = next_handle_++;
  if (next_handle_ == 0) next_handle_ = 1;
  searches_[handle] = Search{directory, pattern.substr(parts.directory.size()), scope, dir};
  find.SearchHandle = handle;
  DosStatus status = LongFindNext(find);
  if (status != kDosOk) LongFindClose(find);
  return status;
}

DosStatus PosixDos::LongFindNext(LongFindData& find) {
  auto search = searches_.find(find.SearchHandle);
  if (search == searches_.end()) return kDosInvalidHandle;
  Search& state = search->second;
  // An entry is looked at when it is reached: one that has gone by then (a
  // ticket handled meanwhile) is passed over.
  while (dirent* entry = ::readdir(state.dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!WildcardMatches(state.name_pattern, name)) continue;
    const std::string path = state.directory + name;
    struct stat info;
    if (state.scope == FindScope::kEveryEntry && entry->d_type != DT_UNKNOWN) {
      // The listing tells the entry's kind: no look at the entry itself.
      find.LongName = name;
      find.FileSize = entry->d_type == DT_REG ? 0 : -1;
      return kDosOk;
    }
    if (state.scope == FindScope::kOrdinaryFiles &&
        (!StatOf(path, info) || !S_ISREG(info.st_mode) || name.front() == '.'))
      continue;
    if (state.scope == FindScope::kVisibleEntries && (!StatOf(path, info) || name.front() == '.'))
      continue;
    // Relative to the open listing: one look, no path to resolve again.
    if (::fstatat(::dirfd(state.dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    find.LongName = name;
    find.FileSize = S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : -1;
    if (state.scope == FindScope::kEveryEntryTimed) {
      SetModified(info, find);
      if (options_.open_by_listing && options_.cap_reads_at_open_size && S_ISREG(info.st_mode) &&
          listed_.size() < kMaxListedFiles)
        listed_[std::hash<std::string>()(path)] =
            ListedFile{static_cast<std::int64_t>(info.st_size), IsReadOnly(info)};
    }
    return kDosOk;
  }
  return kDosNoMoreFiles;
}

DosStatus PosixDos::LongFindClose(LongFindData& find) {
  auto search = searches_.find(find.SearchHandle);
  if (search == searches_.end()) return kDosInvalidHandle;
  ::closedir(search->second.dir);
  searches_.erase(search);
  find.SearchHandle = 0;
  return kDosOk;
}

DosStatus PosixDos::LongGetShortPath(const std::string& path, std::string& result) {
  std::string native = resolver_.ResolveExisting(path);
  if (native.empty()) return MissingStatus(resolver_, path);
  result = native;
  return kDosOk;
}

DosStatus PosixDos::LongMakeDir(const std::string& path) {
  std::string native = resolver_.ResolveForCreate(path);
  if (native.empty()) return kDosPathNotFound;
  struct stat info;
  if (StatOf(native, info)) return kDosAccessDenied;
  resolver_.BeforeChange(native);
  if (::mkdir(native.c_str(), 0777) != 0) return LastError();
  resolver_.Added(native);
  return kDosOk;
}

DosStatus PosixDos::Rename(const std::string& old_name, const std::string& new_name) {
  // The old name is tried as spelled first, and resolved only when the
  // rename finds nothing there.
  std::string from = resolver_.AsSpelled(old_name);
  std::string to = resolver_.ResolveForCreate(new_name);
  for (bool resolved = from.empty();; resolved = true) {
    if (resolved) {
      const std::string found = resolver_.ResolveExisting(old_name);
      if (found.empty()) return MissingStatus(resolver_, old_name);
      if (found == from) return kDosFileNotFound;
      from = found;
      while (from.size() > 1 && from.back() == '/') from.pop_back();
    }
    if (to.empty()) return kDosPathNotFound;
    // The target's listing was checked by its resolving just now.
    resolver_.BeforeChange(from);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) break;
    if (errno == ENOENT && !resolved) continue;
    if (errno == EEXIST) return kDosAccessDenied;
    if (errno != EINVAL) return LastError();
    // A file system without no-replace renames: a test for the target
    // stands in for it.
    struct stat info;
    if (::lstat(to.c_str(), &info) == 0) return kDosAccessDenied;
    if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
    break;
  }
  resolver_.Removed(from);
  resolver_.Added(to);
  resolver_.RenamedDirectory(from, to);
  return kDosOk;
}

DosStatus PosixDos::OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) {
  handle = kNoHandle;
  struct stat info;
  std::string native = resolver_.ResolveExisting(path, &info);
  if (native.empty()) return MissingStatus(resolver_, path);
  if (S_ISDIR(info.st_mode)) return kDosAccessDenied;
  if (mode != OpenMode::kRead && IsReadOnly(info)) return kDosAccessDenied;
  int fd = ::open(native.c_str(), AccessFlags(mode) | O_CLOEXEC);
  if (fd < 0) return LastError();
  TrackOpened(fd, info);
  handle = fd;
  return kDosOk;
}

bool PosixDos::OpenedAsListed(const std::string& native, int fd) {
  auto listed = listed_.find(std::hash<std::string>()(native));
  if (listed == listed_.end()) return false;
  opened_[fd] = OpenedFile{listed->second.size, 0, listed->second.read_only};
  listed_.erase(listed);
  return true;
}

void PosixDos::TrackOpened(int fd, const struct stat& info) {
  if (!options_.cap_reads_at_open_size) return;
  opened_[fd] = OpenedFile{static_cast<std::int64_t>(info.st_size), 0, IsReadOnly(info)};
}

DosStatus PosixDos::ReadFile(DosHandle handle, void* buffer, std::size_t count, std::size_t& got) {
  auto opened = opened_.find(handle);
  if (opened == opened_.end())
    return Retrying(ReadingFrom(handle), static_cast<char*>(buffer), count, got);
  // A file is read as far as the size it had at its open, which its check
  // saw: the read that reaches it is the last, with no further call only to
  // learn that nothing follows.
  OpenedFile& file = opened->second;
  got = 0;
  char* data = static_cast<char*>(buffer);
  while (got < count && file.position < file.end) {
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count - got), file.end - file.position));
    ssize_t n = ::read(handle, data + got, wanted);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) {
      file.end = file.position;
      break;
    }
    got += static_cast<std::size_t>(n);
    file.position += n;
  }
  return kDosOk;
}

DosStatus PosixDos::ReadFileAt(DosHandle handle, std::int64_t offset, void* buffer,
                               std::size_t count, std::size_t& got) {
  // As ReadFile: no further than the size the file had at its open. The
  // map is only looked up here, never changed, so threads may share it.
  auto opened = opened_.find(handle);
  if (opened != opened_.end()) {
    const std::int64_t left = std::max<std::int64_t>(0, opened->second.end - offset);
    count =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), left));
  }
  char* data = static_cast<char*>(buffer);
  return Retrying(
      [handle, offset, data](char* at, std::size_t left) {
        return ::pread(handle, at, left, static_cast<off_t>(offset + (at - data)));
      },
      data, count, got);
}

DosStatus PosixDos::ViewFileAt(DosHandle handle, std::int64_t offset, std::size_t count,
                               const FileViewConsumer& use) {
  auto opened = opened_.find(handle);
  const std::int64_t end = opened == opened_.end() ? -1 : opened->second.end;
  return ViewMappedFile(*this, handle, end, offset, count, use);
}

DosStatus PosixDos::WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                              std::size_t& written) {
  opened_.erase(handle);
  return Retrying(WritingTo(handle), static_cast<char*>(const_cast<void*>(buffer)), count, written);
}

DosStatus PosixDos::SeekFile(DosHandle handle, std::int64_t position) {
  if (::lseek(handle, position, SEEK_SET) < 0) return LastError();
  auto opened = opened_.find(handle);
  if (opened != opened_.end()) opened->second.position = position;
  return kDosOk;
}

DosStatus PosixDos::FileSize(DosHandle handle, std::int64_t& size) {
  auto opened = opened_.find(handle);
  if (opened != opened_.end()) {
    size = opened->second.end;
    return kDosOk;
  }
  struct stat info;
  if (::fstat(handle, &info) != 0) return LastError();
  size = info.st_size;
  return kDosOk;
}

DosStatus PosixDos::TruncateFile(DosHandle handle, std::int64_t size) {
  opened_.erase(handle);
  return ::ftruncate(handle, size) != 0 ? LastError() : kDosOk;
}

DosStatus PosixDos::CommitFile(DosHandle handle) {
  return ::fsync(handle) != 0 ? LastError() : kDosOk;
}

DosStatus PosixDos::CloseFile(DosHandle handle) {
  opened_.erase(handle);
  if (const KeptAppend* kept = KeptHolding(handle)) {
    // Lent itself: it stays kept, and a second close is no close.
    if (kept->lent != handle) return kDosInvalidHandle;
    ReturnLent(handle);
    return kDosOk;
  }
  ReturnLent(handle);
  return ::close(handle) != 0 ? LastError() : kDosOk;
}

DosStatus PosixDos::EraseFile(const std::string& path) {
  std::string native = resolver_.AsSpelled(path);
  struct stat info;
  if (native.empty() || ::lstat(native.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
    native = resolver_.ResolveExisting(path);
    if (native.empty()) return MissingStatus(resolver_, path);
    if (::lstat(native.c_str(), &info) != 0) return LastError();
  }
  return EraseEntry(native, info);
}

DosStatus PosixDos::EraseFileAsSpelled(const std::string& path) {
  const std::string native = resolver_.AsSpelled(path);
  if (native.empty()) return kDosPathNotFound;
  struct stat info;
  if (::lstat(native.c_str(), &info) != 0) return LastError();
  return EraseEntry(native, info);
}

DosStatus PosixDos::EraseEntry(const std::string& native, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return kDosAccessDenied;
  if (!S_ISLNK(info.st_mode) && IsReadOnly(info)) return kDosAccessDenied;
  resolver_.BeforeChange(native);
  if (::unlink(native.c_str()) != 0) return LastError();
  resolver_.Removed(native);
  return kDosOk;
}

DosStatus PosixDos::EraseOpenFile(DosHandle handle, const std::string& path) {
  // What the open saw tells whether the file may go; an ordinary file it
  // was, or the open would have failed.
  // A kept list lent itself becomes the caller's own.
  if (KeptAppend* kept = KeptHolding(handle)) {
    resolver_.Unguard(kept->guard);
    std::erase_if(kept_appends_, [&](const auto& list) { return list.second.fd == handle; });
  }
  auto opened = opened_.find(handle);
  bool read_only = false;
  struct stat info;
  if (opened != opened_.end()) {
    read_only = opened->second.read_only;
    opened_.erase(opened);
  } else if (::fstat(handle, &info) == 0) {
    read_only = !S_ISREG(info.st_mode) || IsReadOnly(info);
  }
  ReturnLent(handle);
  if (read_only) {
    ::close(handle);
    return kDosAccessDenied;
  }
  std::string native = resolver_.AsSpelled(path);
  for (bool resolved = native.empty();; resolved = true) {
    if (resolved) {
      const std::string found = resolver_.ResolveExisting(path);
      if (found.empty() || found == native) {
        ::close(handle);
        return found.empty() ? MissingStatus(resolver_, path) : kDosFileNotFound;
      }
      native = found;
    }
    resolver_.BeforeChange(native);
    if (::unlink(native.c_str()) == 0) break;
    if (errno == ENOENT && !resolved) continue;
    const DosStatus status = errno == EISDIR ? kDosAccessDenied : LastError();
    ::close(handle);
    return status;
  }
  resolver_.Removed(native);
  CloseErased(handle);
  return kDosOk;
}

DosStatus PosixDos::OpenOrCreateAppending(const std::string& path, DosHandle& handle) {
  handle = kNoHandle;
  std::string native = resolver_.ResolveForCreate(path);
  if (native.empty()) return kDosPathNotFound;
  struct stat info;
  bool existed = StatOf(native, info);
  if (existed && (S_ISDIR(info.st_mode) || IsReadOnly(info))) return kDosAccessDenied;
  if (!existed) resolver_.BeforeChange(native);
  // The log: readable by the node's group, as logrotate re-creates it.
  int fd = ::open(native.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) return LastError();
  if (!existed) resolver_.Added(native);
  handle = fd;
  return kDosOk;
}

DosStatus PosixDos::TryLockDirectory(const std::string& path, DosHandle& lock) {
  lock = kNoHandle;
  std::string native = resolver_.ResolveExisting(path);
  if (native.empty()) return MissingStatus(resolver_, path);
  // Not inherited by commands: a command left running in the background
  // must not hold the next run off.
  int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    DosStatus status = errno == EWOULDBLOCK ? kDosLockViolation : LastError();
    ::close(fd);
    return status;
  }
  lock = fd;
  return kDosOk;
}

DosStatus PosixDos::ExecuteCommand(const std::string& command, int& exit_code) {
  exit_code = 0;
  // The command may change anything: what the watch told before is old.
  reads_at_last_command_ = resolver_.ReportReads();
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return kDosNotEnoughMemory;
  // The run ignores the break key and broken pipes and catches the stop
  // signals; a command gets the default handling of all of them back. A
  // stop signal is not passed on: the command belongs to the ticket in hand,
  // which the run finishes before it stops.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  static const char kInterpreter[] = "/bin/sh";
  std::string arg0 = "sh", arg1 = "-c", arg2 = command;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
  pid_t child = 0;
  int error = posix_spawn(&child, kInterpreter, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return DosStatusFromErrno(error);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return LastError();
  }
  if (WIFEXITED(status))
    exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    exit_code = 128 + WTERMSIG(status);
  return kDosOk;
}

DosDateTime PosixDos::Now() {
  time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  return DosDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::int64_t PosixDos::SecondsSince1970() { return static_cast<std::int64_t>(::time(nullptr)); }

std::uint64_t PosixDos::LargestFreeBlock() {
  if (!options_.reuse_memory_look) return MemoryTheProcessMayTake();
  constexpr std::int64_t kMemoryLookLasts = 1000 * 1000 * 1000;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::int64_t now_ns = std::int64_t{now.tv_sec} * 1000 * 1000 * 1000 + now.tv_nsec;
  if (!memory_looked_at_ || now_ns - *memory_looked_at_ >= kMemoryLookLasts) {
    memory_available_ = SystemMemoryAvailable();
    memory_looked_at_ = now_ns;
  }
  return std::min(RoomUnderProcessLimits(), memory_available_);
}

std::string PosixDos::ProgramPath() {
  char buffer[PATH_MAX + 1];
  ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(n));
}

void PosixDos::WriteConsoleLine(const std::string& text) {
  std::string line = text + "\n";
  std::size_t written = 0;
  Retrying(WritingTo(STDOUT_FILENO), line.data(), line.size(), written);
}

void PosixDos::WriteErrorLine(const std::string& text) {
  std::string line = text + "\n";
  std::size_t written = 0;
  Retrying(WritingTo(STDERR_FILENO), line.data(), line.size(), written);
}

std::string PosixDos::UnreadableFileReason(const std::string& path) {
  struct stat info;
  if (!StatOf(path, info)) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  // A pipe or a device cannot be read again from its start, as the control
  // file is for each section.
  if (!S_ISREG(info.st_mode)) return "Not a regular file";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return std::string();
}

bool PosixDos::RunsAsSuperuser() { return EffectiveUser() == 0; }

uid_t PosixDos::EffectiveUser() {
  // Korven never changes its user: asked once, the answer holds for the run.
  if (!effective_user_) effective_user_ = ::geteuid();
  return *effective_user_;
}

std::string PosixDos::OtherOwner(const std::string& path) {
  struct stat info;
  // The look that resolves the name gives the owner too.
  const std::string native = resolver_.ResolveExisting(path, &info);
  if (native.empty() || info.st_uid == EffectiveUser()) return std::string();
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(info.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(info.st_uid);
}

void PosixDos::Sleep(int milliseconds) {
  // A stop signal interrupts the wait, which then ends early.
  struct timespec wait {};
  wait.tv_sec = milliseconds / 1000;
  wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  ::nanosleep(&wait, nullptr);
}

void PosixDos::DisableBreak() {
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  stop_requested = 0;
  struct sigaction stop {};
  stop.sa_handler = RequestStop;
  sigemptyset(&stop.sa_mask);
  // Host calls under way go on: the run itself decides where it stops.
  stop.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &stop, nullptr);
  ::sigaction(SIGHUP, &stop, nullptr);
}

bool PosixDos::StopRequested() { return stop_requested != 0; }

DosStatus PosixDos::GetFileAttributes(const std::string& path, std::uint16_t& attributes) {
  // A name spelled as on disk is looked at once; a link, or a name not
  // found as spelled, goes the long way, which resolves the letter case.
  std::string native = resolver_.AsSpelled(path);
  struct stat info;
  if (native.empty() || ::lstat(native.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
    native = resolver_.ResolveExisting(path);
    if (native.empty()) return MissingStatus(resolver_, path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (::lstat(native.c_str(), &info) != 0) return LastError();
  }
  attributes = AttributesOf(native.substr(native.rfind('/') + 1), info);
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
    attributes = static_cast<std::uint16_t>(attributes & ~kAttrArchive);
  return kDosOk;
}

DosStatus PosixDos::OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) {
  handle = kNoHandle;
  // Opened without a look first: never through a link, never waiting for a
  // pipe's writer, never taking a terminal, and checked on the descriptor,
  // so that whatever the name leads to is let go unread unless it is an
  // ordinary file. The name is resolved only when it is not spelled as on
  // disk.
  const int flags = AccessFlags(mode) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  std::string native = resolver_.AsSpelled(path);
  const bool keeping = mode == OpenMode::kAppend && options_.keep_list_descriptors;
  int fd = -1;
  if (keeping && !native.empty() && TakeKeptAppend(native, fd)) {
    handle = fd;
    return kDosOk;
  }
  // Guarded before the open, which then vouches for the path.
  const int guard =
      keeping && options_.lend_kept_descriptors && !native.empty() && MayKeepAppend(native)
          ? resolver_.Guard(native)
          : -1;
  fd = native.empty() ? -1 : ::open(native.c_str(), flags);
  // Only a name spelled as on disk is kept: the next open looks it up so.
  const bool opened_as_spelled = fd >= 0;
  const bool keep = keeping && opened_as_spelled;
  if (!keep) resolver_.Unguard(guard);
  if (fd < 0 && (native.empty() || errno == ENOENT)) {
    const std::string found = resolver_.ResolveExisting(path);
    if (found.empty()) return MissingStatus(resolver_, path);
    if (found == native) return kDosFileNotFound;
    fd = ::open(found.c_str(), flags);
  }
  if (fd < 0) return errno == ELOOP || errno == EISDIR ? kDosAccessDenied : LastError();
  if (mode == OpenMode::kRead && opened_as_spelled && OpenedAsListed(native, fd)) {
    handle = fd;
    return kDosOk;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      (mode != OpenMode::kRead && IsReadOnly(info))) {
    if (keep) resolver_.Unguard(guard);
    ::close(fd);
    return kDosAccessDenied;
  }
  if (keep) fd = KeepAppend(native, fd, info, guard);
  TrackOpened(fd, info);
  handle = fd;
  return kDosOk;
}

DosStatus PosixDos::CreateNewFile(const std::string& path, DosHandle& handle) {
  handle = kNoHandle;
  std::string native = resolver_.ResolveForCreate(path);
  if (native.empty()) return kDosPathNotFound;
  struct stat info;
  if (::lstat(native.c_str(), &info) == 0) return kDosFileExists;
  resolver_.BeforeChange(native);
  int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return LastError();
  resolver_.Added(native);
  handle = fd;
  return kDosOk;
}

DosStatus PosixDos::LinkFile(const std::string& existing, const std::string& new_name) {
  const std::string from = resolver_.ResolveExisting(existing);
  if (from.empty()) return MissingStatus(resolver_, existing);
  const std::string to = resolver_.ResolveForCreate(new_name);
  if (to.empty()) return kDosPathNotFound;
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0) return kDosFileExists;
  if (::lstat(from.c_str(), &info) != 0) return LastError();
  if (!S_ISREG(info.st_mode)) return kDosAccessDenied;
  resolver_.BeforeChange(to);
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return kDosFileExists;
    // A file system without hard links is met as another device: the
    // caller copies.
    if (errno == EXDEV || errno == EPERM || errno == EOPNOTSUPP) return kDosNotSameDevice;
    return LastError();
  }
  resolver_.Added(to);
  return kDosOk;
}

DosStatus PosixDos::MakeDirAsSpelled(const std::string& path) {
  resolver_.BeforeChange(path);
  if (::mkdir(path.c_str(), 0777) != 0) {
    // Made already, in this spelling, is a refusal as for LongMakeDir; a
    // missing directory above is a missing path.
    if (errno == EEXIST) return kDosAccessDenied;
    return errno == ENOENT ? kDosPathNotFound : LastError();
  }
  resolver_.Added(path);
  resolver_.MadeDirectory(path);
  return kDosOk;
}

DosStatus PosixDos::CreateNewFileAsSpelled(const std::string& path, DosHandle& handle) {
  handle = kNoHandle;
  resolver_.BeforeChange(path);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno == ENOENT ? kDosPathNotFound : LastError();
  resolver_.Added(path);
  handle = fd;
  return kDosOk;
}

DosStatus PosixDos::LinkFileAsSpelled(const std::string& existing, const std::string& new_name) {
  struct stat info;
  if (::lstat(existing.c_str(), &info) != 0)
    return errno == ENOENT ? MissingStatus(resolver_, existing) : LastError();
  if (!S_ISREG(info.st_mode)) return kDosAccessDenied;
  resolver_.BeforeChange(new_name);
  if (::link(existing.c_str(), new_name.c_str()) != 0) {
    if (errno == ENOENT) return kDosPathNotFound;
    if (errno == EXDEV || errno == EPERM || errno == EOPNOTSUPP) return kDosNotSameDevice;
    return LastError();
  }
  resolver_.Added(new_name);
  return kDosOk;
}

DosStatus PosixDos::CommitFilesAsSpelled(const std::vector<std::string>& paths) {
  // One syncfs writes back every file and directory of the file system
  // and waits for it: what many small new files need, at the cost of one.
  int fd = -1;
  for (const std::string& path : paths) {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) break;
    if (errno != ENOENT) return LastError();
  }
  if (fd < 0) return kDosOk;
  const DosStatus status = ::syncfs(fd) != 0 ? LastError() : kDosOk;
  ::close(fd);
  return status;
}

DosStatus PosixDos::ReplaceFile(const std::string& old_name, const std::string& new_name) {
  return ReplaceOnto(old_name, resolver_.ResolveForCreate(new_name));
}

DosStatus PosixDos::ReplaceFileAsSpelled(const std::string& old_name, const std::string& new_name) {
  return ReplaceOnto(old_name, resolver_.AsSpelled(new_name));
}

DosStatus PosixDos::ReplaceOnto(const std::string& old_name, const std::string& to) {
  std::string from = resolver_.ResolveExisting(old_name);
  if (from.empty()) return MissingStatus(resolver_, old_name);
  if (to.empty()) return kDosPathNotFound;
  struct stat info;
  if (::lstat(from.c_str(), &info) != 0) return LastError();
  if (!S_ISREG(info.st_mode)) return kDosAccessDenied;
  if (::lstat(to.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kDosAccessDenied;
  resolver_.BeforeChange(from);
  resolver_.BeforeChange(to);
  if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
  resolver_.Removed(from);
  resolver_.Added(to);
  return kDosOk;
}

DosStatus PosixDos::LongRemoveDir(const std::string& path) {
  std::string native = resolver_.ResolveExisting(path);
  if (native.empty()) return MissingStatus(resolver_, path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  resolver_.BeforeChange(native);
  if (::rmdir(native.c_str()) != 0) return LastError();
  resolver_.Removed(native);
  return kDosOk;
}

DosStatus PosixDos::CommitDirectory(const std::string& path) {
  std::string native = resolver_.ResolveExisting(path);
  if (native.empty()) return MissingStatus(resolver_, path);
  int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  const DosStatus status = ::fsync(fd) != 0 ? LastError() : kDosOk;
  ::close(fd);
  return status;
}
