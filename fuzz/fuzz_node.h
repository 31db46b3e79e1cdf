// Shared by the fuzz targets: a node directory made once per process, and
// a host that keeps every file service inside it, so that no input can
// make a target touch the machine's own files or run a command.
#ifndef KORVEN_FUZZ_FUZZ_NODE_H_
#define KORVEN_FUZZ_FUZZ_NODE_H_

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/forwarding_dos.h"
#include "dos/posix_dos.h"

// The fuzz node's directory, ending with "/".
inline const std::string& FuzzRoot() {
  static const std::string root = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/korven-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) ::abort();
    return std::string(made) + "/";
  }();
  return root;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Paths outside the fuzz node, or climbing out of it, are refused as
// missing; commands are recorded, never run; the program lives in the node.
class ConfinedDos : public ForwardingDos {
 public:
  ConfinedDos() : ForwardingDos(real_) {}

  DosStatus LongFindFirst(const std::string& p, FindScope s, LongFindData& f) override {
    return Inside(p) ? target_.LongFindFirst(p, s, f) : kDosPathNotFound;
  }
  DosStatus LongGetShortPath(const std::string& p, std::string& r) override {
    return Inside(p) ? target_.LongGetShortPath(p, r) : kDosPathNotFound;
  }
  DosStatus LongMakeDir(const std::string& p) override {
    return Inside(p) ? target_.LongMakeDir(p) : kDosPathNotFound;
  }
  DosStatus Rename(const std::string& o, const std::string& n) override {
    return Inside(o) && Inside(n) ? target_.Rename(o, n) : kDosPathNotFound;
  }
  DosStatus OpenFile(const std::string& p, OpenMode m, DosHandle& h) override {
    h = kNoHandle;
    return Inside(p) ? target_.OpenFile(p, m, h) : kDosPathNotFound;
  }
  DosStatus EraseFile(const std::string& p) override {
    return Inside(p) ? target_.EraseFile(p) : kDosPathNotFound;
  }
  DosStatus EraseFileAsSpelled(const std::string& p) override {
    return Inside(p) ? target_.EraseFileAsSpelled(p) : kDosPathNotFound;
  }
  DosStatus GetFileAttributes(const std::string& p, std::uint16_t& a) override {
    return Inside(p) ? target_.GetFileAttributes(p, a) : kDosPathNotFound;
  }
  DosStatus OpenRegularFile(const std::string& p, OpenMode m, DosHandle& h) override {
    h = kNoHandle;
    return Inside(p) ? target_.OpenRegularFile(p, m, h) : kDosPathNotFound;
  }
  DosStatus CreateNewFile(const std::string& p, DosHandle& h) override {
    h = kNoHandle;
    return Inside(p) ? target_.CreateNewFile(p, h) : kDosPathNotFound;
  }
  DosStatus ReplaceFile(const std::string& o, const std::string& n) override {
    return Inside(o) && Inside(n) ? target_.ReplaceFile(o, n) : kDosPathNotFound;
  }
  DosStatus ReplaceFileAsSpelled(const std::string& o, const std::string& n) override {
    return Inside(o) && Inside(n) ? target_.ReplaceFileAsSpelled(o, n) : kDosPathNotFound;
  }
  DosStatus MakeDirAsSpelled(const std::string& p) override {
    return Inside(p) ? target_.MakeDirAsSpelled(p) : kDosPathNotFound;
  }
  DosStatus CreateNewFileAsSpelled(const std::string& p, DosHandle& h) override {
    h = kNoHandle;
    return Inside(p) ? target_.CreateNewFileAsSpelled(p, h) : kDosPathNotFound;
  }
  DosStatus LinkFileAsSpelled(const std::string& o, const std::string& n) override {
    return Inside(o) && Inside(n) ? target_.LinkFileAsSpelled(o, n) : kDosPathNotFound;
  }
  DosStatus CommitFilesAsSpelled(const std::vector<std::string>& paths) override {
    for (const std::string& p : paths)
      if (!Inside(p)) return kDosPathNotFound;
    return target_.CommitFilesAsSpelled(paths);
  }
  DosStatus LongRemoveDir(const std::string& p) override {
    return Inside(p) ? target_.LongRemoveDir(p) : kDosPathNotFound;
  }
  DosStatus CommitDirectory(const std::string& p) override {
    return Inside(p) ? target_.CommitDirectory(p) : kDosPathNotFound;
  }
  DosStatus OpenOrCreateAppending(const std::string& p, DosHandle& h) override {
    h = kNoHandle;
    return Inside(p) ? target_.OpenOrCreateAppending(p, h) : kDosPathNotFound;
  }
  DosStatus TryLockDirectory(const std::string& p, DosHandle& l) override {
    l = kNoHandle;
    return Inside(p) ? target_.TryLockDirectory(p, l) : kDosPathNotFound;
  }
  DosStatus ExecuteCommand(const std::string& command, int& exit_code) override {
    commands.push_back(command);
    exit_code = 0;
    return kDosOk;
  }
  DosDateTime Now() override { return DosDateTime{2026, 12, 20, 12, 0, 0}; }
  std::string ProgramPath() override { return FuzzRoot() + "korven"; }
  void WriteConsoleLine(const std::string&) override {}

  std::vector<std::string> commands;  // what would have run

 private:
  static bool Inside(const std::string& path) {
    return path.compare(0, FuzzRoot().size(), FuzzRoot()) == 0 &&
           path.find("..") == std::string::npos;
  }

  PosixDos real_{PosixDosOptions::Everything()};
};

#endif  // KORVEN_FUZZ_FUZZ_NODE_H_
