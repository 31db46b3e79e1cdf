// The host as "korven --check" sees it: it may read the node but changes
// nothing, and the log it writes goes to standard output instead of
// KORVEN.LOG.
#ifndef KORVEN_DRIVER_CHECK_DOS_H_
#define KORVEN_DRIVER_CHECK_DOS_H_

#include <cstddef>
#include <string>

#include "dos/forwarding_dos.h"

class CheckDos : public ForwardingDos {
 public:
  explicit CheckDos(Dos& target) : ForwardingDos(target) {}

  // Lines of the log written so far that report an error.
  std::size_t ErrorLines() const { return error_lines_; }

  // Opening for writing, and every service that would change a file,
  // directory or lock, fails with access denied.
  DosStatus OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) override;
  DosStatus OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) override;
  DosStatus LongMakeDir(const std::string& path) override;
  DosStatus Rename(const std::string& old_name, const std::string& new_name) override;
  DosStatus TruncateFile(DosHandle handle, std::int64_t size) override;
  DosStatus EraseFile(const std::string& path) override;
  DosStatus EraseFileAsSpelled(const std::string& path) override;
  DosStatus EraseOpenFile(DosHandle handle, const std::string& path) override;
  DosStatus CreateNewFile(const std::string& path, DosHandle& handle) override;
  DosStatus ReplaceFile(const std::string& old_name, const std::string& new_name) override;
  DosStatus ReplaceFileAsSpelled(const std::string& old_name, const std::string& new_name) override;
  DosStatus LinkFile(const std::string& existing, const std::string& new_name) override;
  DosStatus MakeDirAsSpelled(const std::string& path) override;
  DosStatus CreateNewFileAsSpelled(const std::string& path, DosHandle& handle) override;
  DosStatus LinkFileAsSpelled(const std::string& existing, const std::string& new_name) override;
  DosStatus LongRemoveDir(const std::string& path) override;
  DosStatus TryLockDirectory(const std::string& path, DosHandle& lock) override;
  DosStatus ExecuteCommand(const std::string& command, int& exit_code) override;

  // A log opened for appending is the console: an empty file whose lines
  // go to standard output as they are written.
  DosStatus OpenOrCreateAppending(const std::string& path, DosHandle& handle) override;
  DosStatus ReadFile(DosHandle handle, void* buffer, std::size_t count, std::size_t& got) override;
  DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                      std::size_t& written) override;
  DosStatus SeekFile(DosHandle handle, std::int64_t position) override;
  DosStatus FileSize(DosHandle handle, std::int64_t& size) override;
  DosStatus CommitFile(DosHandle handle) override;
  DosStatus CloseFile(DosHandle handle) override;

 private:
  // No host hands out a negative handle but kNoHandle.
  static constexpr DosHandle kConsoleLog = -2;

  std::string partial_line_;
  std::size_t error_lines_ = 0;
};

#endif  // KORVEN_DRIVER_CHECK_DOS_H_
