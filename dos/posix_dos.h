// Dos on a POSIX host: DOS semantics (letter case ignored, read-only kept for
// root as well, renames that never replace) over the Linux file system.
#ifndef KORVEN_DOS_POSIX_DOS_H_
#define KORVEN_DOS_POSIX_DOS_H_

#include <dirent.h>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <string>

#include "dos/background_closer.h"
#include "dos/dos.h"
#include "dos/name_resolver.h"

class PosixDos : public Dos {
 public:
  PosixDos() = default;
  ~PosixDos() override;

  DosStatus LongFindFirst(const std::string& pattern, FindScope scope,
                          LongFindData& find) override;
  DosStatus LongFindNext(LongFindData& find) override;
  DosStatus LongFindClose(LongFindData& find) override;
  DosStatus LongGetShortPath(const std::string& path, std::string& result) override;
  DosStatus LongMakeDir(const std::string& path) override;
  DosStatus Rename(const std::string& old_name, const std::string& new_name) override;
  DosStatus OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) override;
  DosStatus ReadFile(DosHandle handle, void* buffer, std::size_t count,
                     std::size_t& got) override;
  DosStatus ReadFileAt(DosHandle handle, std::int64_t offset, void* buffer, std::size_t count,
                       std::size_t& got) override;
  DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                      std::size_t& written) override;
  DosStatus SeekFile(DosHandle handle, std::int64_t position) override;
  DosStatus FileSize(DosHandle handle, std::int64_t& size) override;
  DosStatus TruncateFile(DosHandle handle, std::int64_t size) override;
  DosStatus CommitFile(DosHandle handle) override;
  DosStatus CloseFile(DosHandle handle) override;
  DosStatus EraseFile(const std::string& path) override;
  DosStatus EraseOpenFile(DosHandle handle, const std::string& path) override;
  void WaitForClosedFiles() override;
  DosStatus GetFileAttributes(const std::string& path, std::uint16_t& attributes) override;
  DosStatus OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) override;
  DosStatus CreateNewFile(const std::string& path, DosHandle& handle) override;
  DosStatus ReplaceFile(const std::string& old_name, const std::string& new_name) override;
  DosStatus LongRemoveDir(const std::string& path) override;
  DosStatus CommitDirectory(const std::string& path) override;
  DosStatus OpenOrCreateAppending(const std::string& path, DosHandle& handle) override;
  DosStatus TryLockDirectory(const std::string& path, DosHandle& lock) override;
  DosStatus ExecuteCommand(const std::string& command, int& exit_code) override;
  DosDateTime Now() override;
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
  // Records the size a file had when it was opened for reading.
  void TrackOpened(int fd, const struct stat& info);
  // The kept append descriptor of native, when the watch tells that the name
  // still leads to it and it is still a writable ordinary file; otherwise it
  // is closed and false returned.
  bool TakeKeptAppend(const std::string& native, int& fd);
  void CloseKeptAppends();

  // What a file opened for reading is known to hold, from the check made at
  // its open: its size then, and how far it has been read. Dropped once
  // it is written or cut.
  struct OpenedFile {
    std::int64_t end = 0;
    std::int64_t position = 0;
    bool read_only = false;
  };

  // A file opened for appending (a list that each ticket extends) is kept
  // open past its close while the watch on its directory guards its name,
  // so that the next append to it costs no open and no close. Only the
  // first handle of a name is kept; all are closed by WaitForClosedFiles.
  // A run over many areas keeps only the first few lists open, so that the
  // descriptors it holds stay far below any descriptor limit.
  static constexpr std::size_t kMaxKeptAppends = 16;
  struct KeptAppend {
    int fd = -1;
    bool in_use = false;  // handed out by an open, not closed since
  };

  NameResolver resolver_;
  std::unordered_map<int, OpenedFile> opened_;
  std::unordered_map<std::string, KeptAppend> kept_appends_;  // native path ->
  std::unordered_map<int, std::string> kept_paths_;           // fd -> native path
  // Declared last, so that it is done before anything else goes.
  BackgroundCloser closer_;
  std::map<std::uint16_t, Search> searches_;
  std::uint16_t next_handle_ = 1;
};

#endif  // KORVEN_DOS_POSIX_DOS_H_
