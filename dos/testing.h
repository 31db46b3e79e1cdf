// Test support: temporary node trees, file helpers, and Dos doubles that
// record calls or fail one of them.
#ifndef KORVEN_DOS_TESTING_H_
#define KORVEN_DOS_TESTING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dos/forwarding_dos.h"
#include "dos/posix_dos.h"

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
// Clears or sets the owner's write bit.
void SetReadOnly(const std::string& path, bool read_only);
// Names in directory, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& directory);
// Lines of a CR LF text, without their ends.
std::vector<std::string> CrLfLines(const std::string& text);
// The lines joined, each ended by line_end.
std::string JoinLines(const std::vector<std::string>& lines, const std::string& line_end = "\r\n");

// A clock that always says the same time, over a real host otherwise.
class FixedClockDos : public ForwardingDos {
 public:
  FixedClockDos(Dos& target, DosDateTime now) : ForwardingDos(target), now_(now) {}
  DosDateTime Now() override { return now_; }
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
      : FixedClockDos(target, DosDateTime{2026, 12, 20, 12, 0, 0}),
        program_path_(std::move(program_path)) {}
  std::string ProgramPath() override { return program_path_; }
  std::uint64_t LargestFreeBlock() override { return free_memory; }
  std::uint64_t free_memory = 1u << 30;

 private:
  std::string program_path_;
};

// Counts the files opened and closed through it.
class OpenCountingDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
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
};

// The calls a FaultyDos counts and fails: every file, directory and process
// service, only the writes (a full disk), or only the reads and the commits
// of data and directories (a failing disk).
enum class FaultScope { kEveryCall, kWrites, kReadsAndCommits };

// Fails the fail_at-th counted call (1-based) with status, and every later
// one too when sticky. Clock, memory, console and program path are never
// counted.
class FaultyDos : public FixedClockDos {
 public:
  FaultyDos(Dos& target, int fail_at, DosStatus status = kDosDiskFull, bool sticky = false,
            FaultScope scope = FaultScope::kEveryCall)
      : FixedClockDos(target, DosDateTime{2026, 12, 20, 12, 0, 0}),
        fail_at_(fail_at), status_(status), sticky_(sticky), scope_(scope) {}
  int calls() const { return calls_; }
  bool failed() const { return failed_; }

  DosStatus LongFindFirst(const std::string& p, std::uint16_t a, LongFindData& f) override;
  DosStatus LongFindNext(LongFindData& f) override;
  DosStatus LongFindClose(LongFindData& f) override;
  DosStatus FindFirstFile(const std::string& p, LongFindData& f) override;
  DosStatus LongGetShortPath(const std::string& p, std::string& r) override;
  DosStatus LongMakeDir(const std::string& p) override;
  DosStatus LongRename(const std::string& o, const std::string& n) override;
  DosStatus OpenFile(const std::string& p, OpenMode m, DosHandle& h) override;
  DosStatus CreateFile(const std::string& p, DosHandle& h) override;
  DosStatus ReadFile(DosHandle h, void* b, std::size_t c, std::size_t& g) override;
  DosStatus WriteFile(DosHandle h, const void* b, std::size_t c, std::size_t& w) override;
  DosStatus SeekFile(DosHandle h, std::int64_t p) override;
  DosStatus FileSize(DosHandle h, std::int64_t& s) override;
  DosStatus TruncateFile(DosHandle h, std::int64_t s) override;
  DosStatus CommitFile(DosHandle h) override;
  DosStatus CloseFile(DosHandle h) override;
  DosStatus EraseFile(const std::string& p) override;
  DosStatus EraseOpenFile(DosHandle h, const std::string& p) override;
  DosStatus RenameFile(const std::string& o, const std::string& n) override;
  DosStatus GetFileAttributes(const std::string& p, std::uint16_t& a) override;
  DosStatus OpenRegularFile(const std::string& p, OpenMode m, DosHandle& h) override;
  DosStatus CreateNewFile(const std::string& p, DosHandle& h) override;
  DosStatus ReplaceFile(const std::string& o, const std::string& n) override;
  DosStatus LongRemoveDir(const std::string& p) override;
  DosStatus CommitDirectory(const std::string& p) override;
  DosStatus OpenOrCreateAppending(const std::string& p, DosHandle& h) override;
  DosStatus TryLockDirectory(const std::string& p, DosHandle& l) override;
  DosStatus UnlockDirectory(DosHandle l) override;
  DosStatus ExecuteCommand(const std::string& c, int& e) override;

 private:
  enum class CallKind { kOther, kWrite, kRead, kCommit };
  // True when this call is to fail; calls outside the scope never do.
  bool Fails(CallKind kind = CallKind::kOther);
  int fail_at_;
  DosStatus status_;
  bool sticky_;
  FaultScope scope_;
  int calls_ = 0;
  bool failed_ = false;
};

#endif  // KORVEN_DOS_TESTING_H_
