// A Dos that hands every call to another one; test doubles derive from it
// and override only the calls they change.
#ifndef KORVEN_DOS_FORWARDING_DOS_H_
#define KORVEN_DOS_FORWARDING_DOS_H_

#include "dos/dos.h"

class ForwardingDos : public Dos {
 public:
  explicit ForwardingDos(Dos& target) : target_(target) {}

  DosStatus LongFindFirst(const std::string& pattern, FindScope scope,
                          LongFindData& find) override {
    return target_.LongFindFirst(pattern, scope, find);
  }
  DosStatus LongFindNext(LongFindData& find) override { return target_.LongFindNext(find); }
  DosStatus LongFindClose(LongFindData& find) override { return target_.LongFindClose(find); }
  DosStatus LongGetShortPath(const std::string& path, std::string& result) override {
    return target_.LongGetShortPath(path, result);
  }
  DosStatus LongMakeDir(const std::string& path) override { return target_.LongMakeDir(path); }
  DosStatus Rename(const std::string& old_name, const std::string& new_name) override {
    return target_.Rename(old_name, new_name);
  }
  DosStatus OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) override {
    return target_.OpenFile(path, mode, handle);
  }
  DosStatus ReadFile(DosHandle handle, void* buffer, std::size_t count, std::size_t& got) override {
    return target_.ReadFile(handle, buffer, count, got);
  }
  DosStatus ReadFileAt(DosHandle handle, std::int64_t offset, void* buffer, std::size_t count,
                       std::size_t& got) override {
    return target_.ReadFileAt(handle, offset, buffer, count, got);
  }
  DosStatus ViewFileAt(DosHandle handle, std::int64_t offset, std::size_t count,
                       const FileViewConsumer& use) override {
    return target_.ViewFileAt(handle, offset, count, use);
  }
  DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                      std::size_t& written) override {
    return target_.WriteFile(handle, buffer, count, written);
  }
  DosStatus SeekFile(DosHandle handle, std::int64_t position) override {
    return target_.SeekFile(handle, position);
  }
  DosStatus FileSize(DosHandle handle, std::int64_t& size) override {
    return target_.FileSize(handle, size);
  }
  DosStatus TruncateFile(DosHandle handle, std::int64_t size) override {
    return target_.TruncateFile(handle, size);
  }
  DosStatus CommitFile(DosHandle handle) override { return target_.CommitFile(handle); }
  DosStatus CloseFile(DosHandle handle) override { return target_.CloseFile(handle); }
  DosStatus EraseFile(const std::string& path) override { return target_.EraseFile(path); }
  DosStatus EraseFileAsSpelled(const std::string& path) override {
    return target_.EraseFileAsSpelled(path);
  }
  DosStatus EraseOpenFile(DosHandle handle, const std::string& path) override {
    return target_.EraseOpenFile(handle, path);
  }
  void WaitForClosedFiles() override { target_.WaitForClosedFiles(); }
  DosStatus GetFileAttributes(const std::string& path, std::uint16_t& attributes) override {
    return target_.GetFileAttributes(path, attributes);
  }
  DosStatus OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) override {
    return target_.OpenRegularFile(path, mode, handle);
  }
  DosStatus CreateNewFile(const std::string& path, DosHandle& handle) override {
    return target_.CreateNewFile(path, handle);
  }
  DosStatus ReplaceFile(const std::string& old_name, const std::string& new_name) override {
    return target_.ReplaceFile(old_name, new_name);
  }
  DosStatus ReplaceFileAsSpelled(const std::string& old_name,
                                 const std::string& new_name) override {
    return target_.ReplaceFileAsSpelled(old_name, new_name);
  }
  DosStatus LinkFile(const std::string& existing, const std::string& new_name) override {
    return target_.LinkFile(existing, new_name);
  }
  DosStatus MakeDirAsSpelled(const std::string& path) override {
    return target_.MakeDirAsSpelled(path);
  }
  DosStatus CreateNewFileAsSpelled(const std::string& path, DosHandle& handle) override {
    return target_.CreateNewFileAsSpelled(path, handle);
  }
  DosStatus LinkFileAsSpelled(const std::string& existing, const std::string& new_name) override {
    return target_.LinkFileAsSpelled(existing, new_name);
  }
  DosStatus CommitFilesAsSpelled(const std::vector<std::string>& paths) override {
    return target_.CommitFilesAsSpelled(paths);
  }
  DosStatus LongRemoveDir(const std::string& path) override { return target_.LongRemoveDir(path); }
  DosStatus CommitDirectory(const std::string& path) override {
    return target_.CommitDirectory(path);
  }
  DosStatus OpenOrCreateAppending(const std::string& path, DosHandle& handle) override {
    return target_.OpenOrCreateAppending(path, handle);
  }
  DosStatus TryLockDirectory(const std::string& path, DosHandle& lock) override {
    return target_.TryLockDirectory(path, lock);
  }
  DosStatus ExecuteCommand(const std::string& command, int& exit_code) override {
    return target_.ExecuteCommand(command, exit_code);
  }
  DosDateTime Now() override { return target_.Now(); }
  std::int64_t SecondsSince1970() override { return target_.SecondsSince1970(); }
  void Sleep(int milliseconds) override { target_.Sleep(milliseconds); }
  std::uint64_t LargestFreeBlock() override { return target_.LargestFreeBlock(); }
  std::string ProgramPath() override { return target_.ProgramPath(); }
  void WriteConsoleLine(const std::string& text) override { target_.WriteConsoleLine(text); }
  void WriteErrorLine(const std::string& text) override { target_.WriteErrorLine(text); }
  std::string UnreadableFileReason(const std::string& path) override {
    return target_.UnreadableFileReason(path);
  }
  bool RunsAsSuperuser() override { return target_.RunsAsSuperuser(); }
  std::string OtherOwner(const std::string& path) override { return target_.OtherOwner(path); }
  void DisableBreak() override { target_.DisableBreak(); }
  bool StopRequested() override { return target_.StopRequested(); }

 protected:
  Dos& target_;
};

#endif  // KORVEN_DOS_FORWARDING_DOS_H_
