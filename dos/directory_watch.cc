#include "dos/directory_watch.h"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr std::uint32_t kGoingEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kWatchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | kGoingEvents;

// File systems whose every change is made through this machine's kernel.
bool ChangedOnlyHere(const std::string& directory) {
  struct statfs info;
  if (::statfs(directory.c_str(), &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

DirectoryWatch::Kind KindOf(std::uint32_t mask) {
  if ((mask & IN_Q_OVERFLOW) != 0) return DirectoryWatch::Kind::kLost;
  if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0) return DirectoryWatch::Kind::kAdded;
  if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) return DirectoryWatch::Kind::kRemoved;
  // The directory's own attributes come without a name: they change no name.
  if ((mask & IN_ATTRIB) != 0) return DirectoryWatch::Kind::kAttributes;
  return DirectoryWatch::Kind::kDirectoryGone;
}

}  // namespace

DirectoryWatch::~DirectoryWatch() {
  if (fd_ < 0) return;
  if (hand_off_close_ && ::fork() == 0) {
    // Nothing but the watch is kept, so that no pipe's end, lock or file
    // stays open past the caller's end.
    if (fd_ > 0) ::close_range(0, static_cast<unsigned>(fd_) - 1, 0);
    ::close_range(static_cast<unsigned>(fd_) + 1, ~0U, 0);
    ::_exit(0);
  }
  ::close(fd_);
}

bool DirectoryWatch::Open(const std::string& directory) {
  if (failed_ || !ChangedOnlyHere(directory)) return false;
  if (fd_ < 0) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
      failed_ = true;
      return false;
    }
  }
  return true;
}

int DirectoryWatch::Add(const std::string& directory) {
  if (!Open(directory)) return -1;
  return ::inotify_add_watch(fd_, directory.c_str(), kWatchedEvents);
}

int DirectoryWatch::AddGoing(const std::string& directory) {
  if (!Open(directory)) return -1;
  return ::inotify_add_watch(fd_, directory.c_str(), kGoingEvents | IN_DONT_FOLLOW | IN_MASK_ADD);
}

void DirectoryWatch::Remove(int watch) {
  if (fd_ >= 0 && watch >= 0) ::inotify_rm_watch(fd_, watch);
}

std::vector<DirectoryWatch::Change> DirectoryWatch::ReadChanges() {
  std::vector<Change> changes;
  if (fd_ < 0) return changes;
  // Room for many events: a read that leaves room for one more of the
  // largest found the queue empty, so no second read is needed to tell.
  constexpr std::size_t kLargestEvent = sizeof(inotify_event) + NAME_MAX + 1;
  alignas(inotify_event) char buffer[64 * kLargestEvent];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      // EAGAIN: nothing changed. Any other failure leaves nothing trusted.
      if (errno != EAGAIN) changes.push_back(Change{});
      return changes;
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += sizeof event + event.len;
      // A watch's end (IN_IGNORED) follows its directory's going, told already.
      if ((event.mask & IN_IGNORED) != 0) continue;
      Change change{event.wd, KindOf(event.mask), std::string()};
      if (event.len > 0) change.name = name;
      changes.push_back(std::move(change));
    }
    if (sizeof buffer - static_cast<std::size_t>(got) >= kLargestEvent) return changes;
  }
}
