// Test support: temporary node trees, file helpers, and Dos doubles that
// record calls or fail one of them.
#ifndef KORVEN_TESTING_TEST_HOSTS_H_
#define KORVEN_TESTING_TEST_HOSTS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos/forwarding_dos.h"
#ifdef _WIN32
#include "dos/windows_dos.h"
#else
#include "dos/posix_dos.h"
#endif

// The real services of the machine the tests run on.
#ifdef _WIN32
using HostDos = WindowsDos;
#else
using HostDos = PosixDos;
#endif
// True on Windows, where tests of POSIX behaviour skip.
#ifdef _WIN32
constexpr bool kWindowsHost = true;
#else
constexpr bool kWindowsHost = false;
#endif

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes. path() ends with "/".
class TempDir {
 public:
  TempDir();
  explicit TempDir(const std::string& parent);  // under parent instead
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }
  // path() + relative
  std::string operator/(const std::string& relative) const { return path_ + relative; }

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
void MakeDirs(const std::string& path);
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Clears or sets the owner's write bit (on Windows, the read-only
// attribute).
void SetReadOnly(const std::string& path, bool read_only);
// A symbolic link at link to target; false when the host refuses it.
bool MakeSymlink(const std::string& target, const std::string& link);
// Gives the file to a user other than this process's, its mode unchanged;
// false where that is refused (not root, or Windows).
bool GiveToAnotherUser(const std::string& path);
// A named pipe at path; false where there are none (Windows).
bool MakeFifo(const std::string& path);
// A fresh parent for a TempDir on another file system than beside, or the
// empty text when the machine offers none (/dev/shm serves on Linux).
std::string OtherFileSystemParent(const std::string& beside);
// A tmpfs of the given size mounted on directory (existing, empty) for the
// object's life, standing for a small or read-only file system. mounted()
// is false where the host refuses (not root, no Linux); Remount changes the
// size and whether the file system is read-only.
class TmpfsMount {
 public:
  TmpfsMount(const std::string& directory, std::size_t bytes);
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  ~TmpfsMount();
  bool mounted() const { return mounted_; }
  bool Remount(std::size_t bytes, bool read_only);

 private:
  std::string directory_;
  bool mounted_ = false;
};
// Names in directory, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& directory);
// Every name a search of pattern through dos finds under scope.
std::set<std::string> FoundNames(Dos& dos, const std::string& pattern,
                                 FindScope scope = FindScope::kEveryEntry);
// text as the host compares the paths in it: on Windows neither letter case
// nor "/" against "\" tells two apart; POSIX compares bytes.
std::string AsHostCompares(const std::string& text);
std::vector<std::string> AsHostCompares(std::vector<std::string> lines);
// The host's reason, in its own words, why a missing file cannot be read.
std::string MissingFileReason();
// Lines of a CR LF text, without their ends.
std::vector<std::string> CrLfLines(const std::string& text);
// The lines joined, each ended by line_end.
std::string JoinLines(const std::vector<std::string>& lines, const std::string& line_end = "\r\n");

// The time the standing clocks of the test doubles say.
constexpr DosDateTime kTestTime{2026, 12, 20, 12, 0, 0};
constexpr std::int64_t kTestSeconds = 1797768000;

// A clock that always says the same time, over a real host otherwise.
class FixedClockDos : public ForwardingDos {
 public:
  FixedClockDos(Dos& target, DosDateTime now) : ForwardingDos(target), now_(now) {}
  DosDateTime Now() override { return now_; }
  // kTestTime as UTC.
  std::int64_t SecondsSince1970() override { return kTestSeconds; }
  std::vector<std::string> console;  // what went to the console
  std::vector<std::string> errors;   // what went to standard error
  void WriteConsoleLine(const std::string& text) override { console.push_back(text); }
  void WriteErrorLine(const std::string& text) override { errors.push_back(text); }

 private:
  DosDateTime now_;
};

// A program that lives at program_path, with a standing clock and a
// settable amount of free memory.
class ProgramDos : public FixedClockDos {
 public:
  ProgramDos(Dos& target, std::string program_path)
      : FixedClockDos(target, kTestTime), program_path_(std::move(program_path)) {}
  std::string ProgramPath() override { return program_path_; }
  std::uint64_t LargestFreeBlock() override { return free_memory; }
  std::uint64_t free_memory = 1u << 30;

 private:
  std::string program_path_;
};

// Counts the files and the directory searches opened and closed through it.
class OpenCountingDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus LongFindFirst(const std::string& pattern, FindScope scope,
                          LongFindData& find) override {
    ++searches_started;
    return target_.LongFindFirst(pattern, scope, find);
  }
  DosStatus LongFindClose(LongFindData& find) override {
    ++searches_closed;
    return target_.LongFindClose(find);
  }
  DosStatus OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) override {
    DosStatus status = target_.OpenFile(path, mode, handle);
    if (status == kDosOk) ++opened;
    return status;
  }
  DosStatus OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) override {
    DosStatus status = target_.OpenRegularFile(path, mode, handle);
    if (status == kDosOk) ++opened;
    return status;
  }
  DosStatus CloseFile(DosHandle handle) override {
    ++closed;
    return target_.CloseFile(handle);
  }
  int opened = 0;
  int closed = 0;
  int searches_started = 0;
  int searches_closed = 0;
};

// Has only the given memory free.
class LowMemoryDos : public ForwardingDos {
 public:
  LowMemoryDos(Dos& target, std::uint64_t free_memory)
      : ForwardingDos(target), free_memory_(free_memory) {}
  std::uint64_t LargestFreeBlock() override { return free_memory_; }

 private:
  std::uint64_t free_memory_;
};

// Renames and replacing renames of the names fails picks fail with status;
// the others go through.
class FailingRenameDos : public ForwardingDos {
 public:
  FailingRenameDos(Dos& target, DosStatus status, std::function<bool(const std::string&)> fails)
      : ForwardingDos(target), status_(status), fails_(std::move(fails)) {}
  DosStatus Rename(const std::string& old_name, const std::string& new_name) override {
    return fails_(old_name) ? status_ : target_.Rename(old_name, new_name);
  }
  DosStatus ReplaceFile(const std::string& old_name, const std::string& new_name) override {
    return fails_(old_name) ? status_ : target_.ReplaceFile(old_name, new_name);
  }
  DosStatus ReplaceFileAsSpelled(const std::string& old_name,
                                 const std::string& new_name) override {
    return fails_(old_name) ? status_ : target_.ReplaceFileAsSpelled(old_name, new_name);
  }

 private:
  DosStatus status_;
  std::function<bool(const std::string&)> fails_;
};

// Records, in order, the host calls that changed something, one line each:
// "create P", "append P" (opened for appending), "write P", "truncate P",
// "commit P" (the file's data), "commit-dir P", "commit-files P Q ...", "rename P -> Q",
// "replace P -> Q" (either kind of replacing rename), "erase P", "mkdir P", "rmdir P", "link P ->
// Q", "run COMMAND". Paths are given below root and in upper case, however the caller spelled them
// (on Windows with "/" for "\" too); writes in a row to one file are one line. Failed calls changed
// nothing and are not recorded.
class RecordingDos : public ForwardingDos {
 public:
  RecordingDos(Dos& target, std::string root) : ForwardingDos(target), root_(std::move(root)) {}
  std::vector<std::string> changes;

  DosStatus LongMakeDir(const std::string& path) override {
    return Record(target_.LongMakeDir(path), "mkdir " + Below(path));
  }
  DosStatus Rename(const std::string& old_name, const std::string& new_name) override {
    return Record(target_.Rename(old_name, new_name),
                  "rename " + Below(old_name) + " -> " + Below(new_name));
  }
  DosStatus OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) override {
    const DosStatus status = target_.OpenFile(path, mode, handle);
    return Opened(status, path, handle);
  }
  DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                      std::size_t& written) override {
    return RecordOnHandle(target_.WriteFile(handle, buffer, count, written), "write", handle);
  }
  DosStatus TruncateFile(DosHandle handle, std::int64_t size) override {
    return RecordOnHandle(target_.TruncateFile(handle, size), "truncate", handle);
  }
  DosStatus CommitFile(DosHandle handle) override {
    return RecordOnHandle(target_.CommitFile(handle), "commit", handle);
  }
  DosStatus CloseFile(DosHandle handle) override {
    open_paths_.erase(handle);
    return target_.CloseFile(handle);
  }
  DosStatus EraseFile(const std::string& path) override {
    return Record(target_.EraseFile(path), "erase " + Below(path));
  }
  DosStatus EraseFileAsSpelled(const std::string& path) override {
    return Record(target_.EraseFileAsSpelled(path), "erase " + Below(path));
  }
  DosStatus EraseOpenFile(DosHandle handle, const std::string& path) override {
    open_paths_.erase(handle);
    return Record(target_.EraseOpenFile(handle, path), "erase " + Below(path));
  }
  DosStatus OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) override {
    const DosStatus status = target_.OpenRegularFile(path, mode, handle);
    return Opened(status, path, handle);
  }
  DosStatus CreateNewFile(const std::string& path, DosHandle& handle) override {
    const DosStatus status = target_.CreateNewFile(path, handle);
    return Record(Opened(status, path, handle), "create " + Below(path));
  }
  DosStatus ReplaceFile(const std::string& old_name, const std::string& new_name) override {
    return Record(target_.ReplaceFile(old_name, new_name),
                  "replace " + Below(old_name) + " -> " + Below(new_name));
  }
  DosStatus ReplaceFileAsSpelled(const std::string& old_name,
                                 const std::string& new_name) override {
    return Record(target_.ReplaceFileAsSpelled(old_name, new_name),
                  "replace " + Below(old_name) + " -> " + Below(new_name));
  }
  DosStatus LinkFile(const std::string& existing, const std::string& new_name) override {
    return Record(target_.LinkFile(existing, new_name),
                  "link " + Below(existing) + " -> " + Below(new_name));
  }
  DosStatus MakeDirAsSpelled(const std::string& path) override {
    return Record(target_.MakeDirAsSpelled(path), "mkdir " + Below(path));
  }
  DosStatus CreateNewFileAsSpelled(const std::string& path, DosHandle& handle) override {
    const DosStatus status = target_.CreateNewFileAsSpelled(path, handle);
    return Record(Opened(status, path, handle), "create " + Below(path));
  }
  DosStatus LinkFileAsSpelled(const std::string& existing, const std::string& new_name) override {
    return Record(target_.LinkFileAsSpelled(existing, new_name),
                  "link " + Below(existing) + " -> " + Below(new_name));
  }
  DosStatus CommitFilesAsSpelled(const std::vector<std::string>& paths) override {
    std::string what = "commit-files";
    for (const std::string& path : paths) what += " " + Below(path);
    return Record(target_.CommitFilesAsSpelled(paths), what);
  }
  DosStatus LongRemoveDir(const std::string& path) override {
    return Record(target_.LongRemoveDir(path), "rmdir " + Below(path));
  }
  DosStatus CommitDirectory(const std::string& path) override {
    return Record(target_.CommitDirectory(path), "commit-dir " + Below(path));
  }
  DosStatus OpenOrCreateAppending(const std::string& path, DosHandle& handle) override {
    const DosStatus status = target_.OpenOrCreateAppending(path, handle);
    return Record(Opened(status, path, handle), "append " + Below(path));
  }
  DosStatus ExecuteCommand(const std::string& command, int& exit_code) override {
    return Record(target_.ExecuteCommand(command, exit_code), "run " + command);
  }

 private:
  std::string Below(const std::string& path) const;
  // Records what, once status says the call went through.
  DosStatus Record(DosStatus status, const std::string& what);
  DosStatus RecordOnHandle(DosStatus status, const std::string& verb, DosHandle handle);
  // Remembers the path of a handle that status says was opened.
  DosStatus Opened(DosStatus status, const std::string& path, DosHandle handle);

  std::string root_;
  std::map<DosHandle, std::string> open_paths_;
};

// Counts the calls of every file, directory and process service, on the
// standing clock; clock, memory, console and program path are never
// counted. The calls it counts are the ones a FaultyDos can fail.
class CountingDos : public FixedClockDos {
 public:
  explicit CountingDos(Dos& target) : FixedClockDos(target, kTestTime) {}
  int calls() const { return calls_; }

  DosStatus LongFindFirst(const std::string& pattern, FindScope scope,
                          LongFindData& find) override {
    return Fails() ? status_ : target_.LongFindFirst(pattern, scope, find);
  }
  DosStatus LongFindNext(LongFindData& find) override {
    return Fails() ? status_ : target_.LongFindNext(find);
  }
  DosStatus LongFindClose(LongFindData& find) override {
    // The search is released all the same, so a failed close leaks nothing.
    DosStatus status = target_.LongFindClose(find);
    return Fails() ? status_ : status;
  }
  DosStatus LongGetShortPath(const std::string& path, std::string& result) override {
    return Fails() ? status_ : target_.LongGetShortPath(path, result);
  }
  DosStatus LongMakeDir(const std::string& path) override {
    return Fails() ? status_ : target_.LongMakeDir(path);
  }
  DosStatus Rename(const std::string& old_name, const std::string& new_name) override {
    return Fails() ? status_ : target_.Rename(old_name, new_name);
  }
  DosStatus OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) override {
    return Fails() ? Refused(handle) : target_.OpenFile(path, mode, handle);
  }
  DosStatus ReadFile(DosHandle handle, void* buffer, std::size_t count, std::size_t& got) override {
    got = 0;
    return Fails(CallKind::kRead) ? status_ : target_.ReadFile(handle, buffer, count, got);
  }
  DosStatus ReadFileAt(DosHandle handle, std::int64_t offset, void* buffer, std::size_t count,
                       std::size_t& got) override {
    got = 0;
    return Fails(CallKind::kRead) ? status_
                                  : target_.ReadFileAt(handle, offset, buffer, count, got);
  }
  DosStatus ViewFileAt(DosHandle handle, std::int64_t offset, std::size_t count,
                       const FileViewConsumer& use) override {
    return Fails(CallKind::kRead) ? status_ : target_.ViewFileAt(handle, offset, count, use);
  }
  DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                      std::size_t& written) override {
    written = 0;
    return Fails(CallKind::kWrite) ? status_ : target_.WriteFile(handle, buffer, count, written);
  }
  DosStatus SeekFile(DosHandle handle, std::int64_t position) override {
    return Fails() ? status_ : target_.SeekFile(handle, position);
  }
  DosStatus FileSize(DosHandle handle, std::int64_t& size) override {
    return Fails() ? status_ : target_.FileSize(handle, size);
  }
  DosStatus TruncateFile(DosHandle handle, std::int64_t size) override {
    return Fails() ? status_ : target_.TruncateFile(handle, size);
  }
  DosStatus CommitFile(DosHandle handle) override {
    return Fails(CallKind::kCommit) ? status_ : target_.CommitFile(handle);
  }
  DosStatus CloseFile(DosHandle handle) override {
    // The handle is released all the same, as a failing close on the host
    // does; a lock is given up the same way.
    DosStatus status = target_.CloseFile(handle);
    return Fails() ? status_ : status;
  }
  DosStatus EraseFile(const std::string& path) override {
    return Fails() ? status_ : target_.EraseFile(path);
  }
  DosStatus EraseFileAsSpelled(const std::string& path) override {
    return Fails() ? status_ : target_.EraseFileAsSpelled(path);
  }
  DosStatus EraseOpenFile(DosHandle handle, const std::string& path) override {
    if (!Fails()) return target_.EraseOpenFile(handle, path);
    // The handle is given up all the same.
    target_.CloseFile(handle);
    return status_;
  }
  DosStatus GetFileAttributes(const std::string& path, std::uint16_t& attributes) override {
    return Fails() ? status_ : target_.GetFileAttributes(path, attributes);
  }
  DosStatus OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) override {
    return Fails() ? Refused(handle) : target_.OpenRegularFile(path, mode, handle);
  }
  DosStatus CreateNewFile(const std::string& path, DosHandle& handle) override {
    return Fails() ? Refused(handle) : target_.CreateNewFile(path, handle);
  }
  DosStatus ReplaceFile(const std::string& old_name, const std::string& new_name) override {
    return Fails() ? status_ : target_.ReplaceFile(old_name, new_name);
  }
  DosStatus ReplaceFileAsSpelled(const std::string& old_name,
                                 const std::string& new_name) override {
    return Fails() ? status_ : target_.ReplaceFileAsSpelled(old_name, new_name);
  }
  DosStatus LinkFile(const std::string& existing, const std::string& new_name) override {
    return Fails(CallKind::kWrite) ? status_ : target_.LinkFile(existing, new_name);
  }
  DosStatus MakeDirAsSpelled(const std::string& path) override {
    return Fails() ? status_ : target_.MakeDirAsSpelled(path);
  }
  DosStatus CreateNewFileAsSpelled(const std::string& path, DosHandle& handle) override {
    return Fails() ? Refused(handle) : target_.CreateNewFileAsSpelled(path, handle);
  }
  DosStatus LinkFileAsSpelled(const std::string& existing, const std::string& new_name) override {
    return Fails(CallKind::kWrite) ? status_ : target_.LinkFileAsSpelled(existing, new_name);
  }
  DosStatus CommitFilesAsSpelled(const std::vector<std::string>& paths) override {
    return Fails(CallKind::kCommit) ? status_ : target_.CommitFilesAsSpelled(paths);
  }
  DosStatus LongRemoveDir(const std::string& path) override {
    return Fails() ? status_ : target_.LongRemoveDir(path);
  }
  DosStatus CommitDirectory(const std::string& path) override {
    return Fails(CallKind::kCommit) ? status_ : target_.CommitDirectory(path);
  }
  DosStatus OpenOrCreateAppending(const std::string& path, DosHandle& handle) override {
    handle = kNoHandle;
    return Fails() ? status_ : target_.OpenOrCreateAppending(path, handle);
  }
  DosStatus TryLockDirectory(const std::string& path, DosHandle& lock) override {
    lock = kNoHandle;
    return Fails() ? status_ : target_.TryLockDirectory(path, lock);
  }
  DosStatus ExecuteCommand(const std::string& command, int& exit_code) override {
    return Fails() ? status_ : target_.ExecuteCommand(command, exit_code);
  }

 protected:
  enum class CallKind { kOther, kWrite, kRead, kCommit };
  // Called once for every call it counts; true when that call is to fail
  // with status_. Counting alone never fails.
  virtual bool Fails(CallKind kind = CallKind::kOther) {
    static_cast<void>(kind);
    ++calls_;
    return false;
  }
  DosStatus status_ = kDosOk;
  // Counted from every thread that reads a file in parallel.
  std::atomic<int> calls_{0};

 private:
  // A failed open leaves no handle.
  DosStatus Refused(DosHandle& handle) {
    handle = kNoHandle;
    return status_;
  }
};

// The calls a FaultyDos counts and fails: every file, directory and process
// service, only the writes (a full disk), or only the reads and the commits
// of data and directories (a failing disk).
enum class FaultScope { kEveryCall, kWrites, kReadsAndCommits };

// Fails the fail_at-th counted call (1-based) with status, and every later
// one too when sticky.
class FaultyDos : public CountingDos {
 public:
  FaultyDos(Dos& target, int fail_at, DosStatus status = kDosDiskFull, bool sticky = false,
            FaultScope scope = FaultScope::kEveryCall)
      : CountingDos(target), fail_at_(fail_at), sticky_(sticky), scope_(scope) {
    status_ = status;
  }
  bool failed() const { return failed_; }

 private:
  // Calls outside the scope are neither counted nor failed.
  bool Fails(CallKind kind) override;

  int fail_at_;
  bool sticky_;
  FaultScope scope_;
  std::atomic<bool> failed_{false};
};

#endif  // KORVEN_TESTING_TEST_HOSTS_H_
