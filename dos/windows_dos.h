// Dos on Windows: the Win32 calls that give each service, over paths in code
// page 866 turned into verbatim UTF-16 paths at this seam. Letter case is
// the file system's own; read-only and hidden are the entries' attributes.
#ifndef KORVEN_DOS_WINDOWS_DOS_H_
#define KORVEN_DOS_WINDOWS_DOS_H_

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "dos/dos.h"

class WindowsDos : public Dos {
 public:
  WindowsDos() = default;
  WindowsDos(const WindowsDos&) = delete;
  WindowsDos& operator=(const WindowsDos&) = delete;
  ~WindowsDos() override;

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
  void WaitForClosedFiles() override {}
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
  using Win32Handle = void*;

  // An open file, or a held directory lock (a named mutex).
  struct Open {
    Win32Handle handle = nullptr;
    bool append = false;     // every write lands at the file's end
    std::wstring lock_name;  // set for a directory lock
  };
  // An entry as the system's search gave it.
  struct FoundEntry {
    std::wstring name;
    std::uint32_t attributes = 0;
    std::uint32_t reparse_tag = 0;
    std::int64_t size = 0;
    std::uint64_t written = 0;  // last write, 100 ns ticks since 1601 UTC
  };
  // A search's system handle, and the entry it found but has not given yet.
  struct Search {
    Win32Handle find = nullptr;
    std::wstring directory;  // verbatim, ends with "\"
    std::string name_pattern;
    FindScope scope = FindScope::kEveryEntry;
    bool has_entry = false;
    FoundEntry entry;
  };

  DosHandle Adopt(Win32Handle handle, bool append);
  Open* Opened(DosHandle handle);
  DosStatus ReadOpened(DosHandle handle, const std::int64_t* offset, void* buffer,
                       std::size_t count, std::size_t& got);
  DosStatus OpenWithChecks(const std::string& path, OpenMode mode, bool regular_only,
                           DosHandle& handle);
  // The entry search holds, when it is one to give; false to pass it over.
  bool TakeEntry(Search& search, LongFindData& find);

  std::unordered_map<DosHandle, Open> opened_;
  DosHandle next_handle_ = 1;
  std::map<std::uint16_t, Search> searches_;
  std::uint16_t next_search_ = 1;
};

#endif  // KORVEN_DOS_WINDOWS_DOS_H_
