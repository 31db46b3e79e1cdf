// Dos on a POSIX host: DOS semantics (letter case ignored, read-only kept for
// root as well, renames that never replace) over the Linux file system.
#ifndef KORVEN_DOS_POSIX_DOS_H_
#define KORVEN_DOS_POSIX_DOS_H_

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "dos/background_closer.h"
#include "dos/dos.h"
#include "dos/name_resolver.h"

// The speed-ups of PosixDos, each of which can be switched off. A plain
// PosixDos has none: every service then asks the file system afresh, which
// is the behaviour the speed-ups must not change. The program runs with all
// of them (Everything()).
//
// What must stay in step while they are on:
// - name_cache: every name PosixDos makes, renames or erases is reported to
//   the resolver (BeforeChange before, Added or Removed after), or a cached
//   listing goes on answering for a name that has changed. Changes made
//   behind the layer's back are heard from the watch, or, without one, from
//   the directory's modification time, which can miss a change within its
//   granularity: only the watch makes the cache exact.
// - watch: serves the name cache only; without the name cache it is idle.
//   It hears a directory's own names and its own going, never a move of a
//   directory above it, so a watched listing's "no such name" is believed
//   only once its path is seen to lead to the directory listed still.
// - keep_list_descriptors: a kept descriptor is lent out again only while
//   the list's path still names the file it holds (same device and inode),
//   so it needs neither the cache nor the watch; every CloseFile closes a
//   descriptor of its own, so its error is reported there.
// - lend_kept_descriptors: with the name cache and the watch, a kept
//   descriptor is lent itself, with no look at the path, while the watch
//   has heard nothing that could make the path lead elsewhere (its name,
//   its mode, a directory on the way gone or moved) up to a read of its
//   reports made since the list was last closed and since the last
//   command run; CloseFile of it closes nothing. Only local file systems
//   are watched, and their close reports nothing.
// - cap_reads_at_open_size: the size seen at the open is forgotten as soon
//   as the handle writes or cuts the file, so that its own changes are read.
// - open_by_listing: an ordinary file that a timed listing looked at is
//   opened for reading on that look, with no look of its own: it is read
//   only as far as the size the listing saw (with cap_reads_at_open_size),
//   and it was opened without following a link, waiting for a pipe or
//   taking a terminal. Each look serves one open.
// - close_in_background: WaitForClosedFiles waits for every close handed to
//   the thread; nothing may count on the space of an erased file before.
// - reuse_memory_look: the system's available memory, once read, answers
//   LargestFreeBlock for a second; the process's own limits are looked at
//   every time, so that lowering them is seen at once.
struct PosixDosOptions {
  bool name_cache = false;
  bool watch = false;
  bool keep_list_descriptors = false;
  bool cap_reads_at_open_size = false;
  bool close_in_background = false;
  bool reuse_memory_look = false;
  bool open_by_listing = false;
  bool lend_kept_descriptors = false;
  // Not among Everything(): only for a process that ends with its PosixDos.
  bool hand_off_watch_close = false;

  static PosixDosOptions Everything() { return {true, true, true, true, true, true, true, true}; }
};

class PosixDos : public Dos {
 public:
  explicit PosixDos(PosixDosOptions options = PosixDosOptions());
  ~PosixDos() override;

  DosStatus LongFindFirst(const std::string& pattern, FindScope scope, LongFindData& find) override;
  DosStatus LongFindNext(LongFindData& find) override;
  DosStatus LongFindClose(LongFindData& find) override;
  DosStatus LongGetShortPath(const std::string& path, std::string& result) override;
  DosStatus LongMakeDir(const std::string& path) override;
  DosStatus Rename(const std::string& old_name, const std::string& new_name) override;
  DosStatus OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) override;
  DosStatus ReadFile(DosHandle handle, void* buffer, std::size_t count, std::size_t& got) override;
  DosStatus ReadFileAt(DosHandle handle, std::int64_t offset, void* buffer, std::size_t count,
                       std::size_t& got) override;
  DosStatus ViewFileAt(DosHandle handle, std::int64_t offset, std::size_t count,
                       const FileViewConsumer& use) override;
  DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                      std::size_t& written) override;
  DosStatus SeekFile(DosHandle handle, std::int64_t position) override;
  DosStatus FileSize(DosHandle handle, std::int64_t& size) override;
  DosStatus TruncateFile(DosHandle handle, std::int64_t size) override;
  DosStatus CommitFile(DosHandle handle) override;
  DosStatus CloseFile(DosHandle handle) override;
  DosStatus EraseFile(const std::string& path) override;
  DosStatus EraseFileAsSpelled(const std::string& path) override;
  DosStatus EraseOpenFile(DosHandle handle, const std::string& path) override;
  void WaitForClosedFiles() override;
  DosStatus GetFileAttributes(const std::string& path, std::uint16_t& attributes) override;
  DosStatus OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) override;
  DosStatus CreateNewFile(const std::string& path, DosHandle& handle) override;
  DosStatus ReplaceFile(const std::string& old_name, const std::string& new_name) override;
  DosStatus ReplaceFileAsSpelled(const std::string& old_name, const std::string& new_name) override;
  DosStatus LinkFile(const std::string& existing, const std::string& new_name) override;
  DosStatus MakeDirAsSpelled(const std::string& path) override;
  DosStatus CreateNewFileAsSpelled(const std::string& path, DosHandle& handle) override;
  DosStatus LinkFileAsSpelled(const std::string& existing, const std::string& new_name) override;
  DosStatus CommitFilesAsSpelled(const std::vector<std::string>& paths) override;
  DosStatus LongRemoveDir(const std::string& path) override;
  DosStatus CommitDirectory(const std::string& path) override;
  DosStatus OpenOrCreateAppending(const std::string& path, DosHandle& handle) override;
  DosStatus TryLockDirectory(const std::string& path, DosHandle& lock) override;
  DosStatus ExecuteCommand(const std::string& command, int& exit_code) override;
  DosDateTime Now() override;
  std::int64_t SecondsSince1970() override;
  void Sleep(int milliseconds) override;
  std::uint64_t LargestFreeBlock() override;
  std::string ProgramPath() override;
  void WriteConsoleLine(const std::string& text) override;
  void WriteErrorLine(const std::string& text) override;
  std::string UnreadableFileReason(const std::string& path) override;
  bool RunsAsSuperuser() override;
  std::string OtherOwner(const std::string& path) override;
  void DisableBreak() override;
  bool StopRequested() override;

 private:
  // A search reads its directory as it goes, so that a directory of any
  // size costs no memory for its names.
  struct Search {
    std::string directory;  // native, ends with "/"
    std::string name_pattern;
    FindScope scope = FindScope::kEveryEntry;
    DIR* dir = nullptr;
  };
  // Renames the file old_name resolves to onto to (native), replacing an
  // ordinary file there; to empty: its directory does not exist.
  DosStatus ReplaceOnto(const std::string& old_name, const std::string& to);
  // Erases the entry at native, which lstat described as info, with
  // EraseFile's checks.
  DosStatus EraseEntry(const std::string& native, const struct stat& info);
  // Records the size a file had when it was opened for reading.
  void TrackOpened(int fd, const struct stat& info);
  // Tracks fd, just opened for reading at native, as the timed listing saw
  // it; false when no listing did (or its look has served an open already).
  bool OpenedAsListed(const std::string& native, int fd);
  // A descriptor of its own for the kept append descriptor of native, when
  // native still names the file it holds and that is still a writable
  // ordinary file; otherwise the kept one is closed and false returned.
  bool TakeKeptAppend(const std::string& native, int& fd);
  // Whether a descriptor of native could be kept now.
  bool MayKeepAppend(const std::string& native) const;
  // Keeps fd, just opened for appending to native, and gives the caller's
  // handle: fd itself when it cannot be kept or when guard (the resolver's,
  // set before the open; taken over) vouches for the path, else a
  // duplicate.
  int KeepAppend(const std::string& native, int fd, const struct stat& info, int guard);
  // fd, a duplicate lent out, is the caller's no longer.
  void ReturnLent(int fd);
  // The kept append whose own descriptor fd is; null when none is.
  struct KeptAppend;
  KeptAppend* KeptHolding(int fd);
  void CloseKeptAppends();
  // Closes fd now, or on the closer's thread when that is switched on.
  void CloseErased(int fd);
  // The user the process runs as.
  uid_t EffectiveUser();

  // What a file opened for reading is known to hold, from the check made at
  // its open: its size then, and how far it has been read. Dropped once
  // it is written or cut.
  struct OpenedFile {
    std::int64_t end = 0;
    std::int64_t position = 0;
    bool read_only = false;
  };

  // A file opened for appending (a list that each ticket extends) keeps a
  // descriptor of its own open past the caller's close, so that the next
  // append to it needs no path walk and no open: one look at the path tells
  // whether it still names the same file. The caller always gets a
  // duplicate, whose CloseFile closes it for real and reports what the
  // close reports (a network file system writes back there). Only the first
  // handle of a name is kept; all are closed by WaitForClosedFiles. A run
  // over many areas keeps only the first few lists open, so that the
  // descriptors it holds stay far below any descriptor limit.
  static constexpr std::size_t kMaxKeptAppends = 16;
  struct KeptAppend {
    int fd = -1;
    dev_t device = 0;  // of the file fd holds
    ino_t inode = 0;
    int lent = -1;                // the caller's duplicate (or fd itself) while it is open
    int guard = -1;               // the resolver's guard of the path, or -1
    std::uint64_t closed_at = 0;  // the resolver's report reads at the last close
  };

  // What a timed listing saw of an ordinary file, until an open uses it. A
  // listing of a very full directory looks at the first kMaxListedFiles
  // only; the rest are looked at on their open.
  static constexpr std::size_t kMaxListedFiles = 1 << 16;
  struct ListedFile {
    std::int64_t size = 0;
    bool read_only = false;
  };

  const PosixDosOptions options_;
  // The system's available memory as last read, and when (monotonic, ns).
  std::uint64_t memory_available_ = 0;
  std::optional<std::int64_t> memory_looked_at_;
  NameResolver resolver_;
  std::optional<uid_t> effective_user_;
  std::unordered_map<int, OpenedFile> opened_;
  // Keyed by the native path's hash, so that a listing of many tickets
  // costs little memory; two paths of one hash in one run are not expected.
  std::unordered_map<std::size_t, ListedFile> listed_;
  std::unordered_map<std::string, KeptAppend> kept_appends_;  // native path ->
  std::unordered_map<int, std::string> lent_appends_;         // lent fd -> native path
  // The resolver's report reads when the last command was run.
  std::uint64_t reads_at_last_command_ = 0;
  // Declared last, so that it is done before anything else goes.
  BackgroundCloser closer_;
  std::map<std::uint16_t, Search> searches_;
  std::uint16_t next_handle_ = 1;
};

#endif  // KORVEN_DOS_POSIX_DOS_H_
