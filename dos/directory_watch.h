// Changes to the names in watched directories, made by any process on this
// machine, as the kernel reports them (inotify). A listing kept in step with
// them is current without a look at its directory: one read tells that
// nothing changed anywhere.
#ifndef KORVEN_DOS_DIRECTORY_WATCH_H_
#define KORVEN_DOS_DIRECTORY_WATCH_H_

#include <string>
#include <vector>

class DirectoryWatch {
 public:
  enum class Kind {
    kAdded,          // name made or moved in
    kRemoved,        // name erased or moved out
    kAttributes,     // a name's owner, mode or link count changed
    kDirectoryGone,  // the directory itself erased, moved or unmounted
    kLost,           // the kernel dropped changes: no watched listing is current
  };
  struct Change {
    int watch = -1;
    Kind kind = Kind::kLost;
    std::string name;
  };

  // hand_off_close: the last close of the kernel's watch waits for the
  // kernel to finish with it (milliseconds), so it is left to a child
  // process that holds nothing else and ends at once; the caller must be
  // ending too, as nothing reaps the child before the caller's own end.
  explicit DirectoryWatch(bool hand_off_close = false) : hand_off_close_(hand_off_close) {}
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;
  ~DirectoryWatch();

  // A watch on directory (native path), or -1: no watch is left, it is no
  // directory, or it lies on a file system that other machines may change
  // (a network or user-space one), whose changes the kernel never hears of.
  int Add(const std::string& directory);
  // A watch that hears only of directory's own going (erased, moved,
  // unmounted), added to any watch it has already; -1 as for Add, and when
  // directory (its last component) is a link.
  int AddGoing(const std::string& directory);
  void Remove(int watch);
  // Every change reported since the last call, in the order made.
  std::vector<Change> ReadChanges();

 private:
  // The kernel's watch made if need be; false when directory cannot be
  // watched.
  bool Open(const std::string& directory);

  int fd_ = -1;
  bool failed_ = false;  // inotify cannot be had: no further try
  const bool hand_off_close_ = false;
};

#endif  // KORVEN_DOS_DIRECTORY_WATCH_H_
