#include "dos/testing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& parent) {
  std::string pattern = parent + "/korven-test-XXXXXX";
  char* made = ::mkdtemp(pattern.data());
  path_ = made == nullptr ? std::string() : std::string(made) + "/";
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Read-only entries would be refused by nothing here: the host removes
  // them whatever the owner's write bit says.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

bool PathExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void SetReadOnly(const std::string& path, bool read_only) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return;
  mode_t mode = info.st_mode & 07777;
  ::chmod(path.c_str(), read_only ? (mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH}) : (mode | S_IWUSR));
}

std::vector<std::string> ListDir(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string text;
  for (const std::string& line : lines) text += line + line_end;
  return text;
}

bool FaultyDos::Fails(CallKind kind) {
  const bool counted =
      scope_ == FaultScope::kEveryCall ||
      (scope_ == FaultScope::kWrites && kind == CallKind::kWrite) ||
      (scope_ == FaultScope::kReadsAndCommits &&
       (kind == CallKind::kRead || kind == CallKind::kCommit));
  if (!counted) return false;
  ++calls_;
  if (calls_ == fail_at_ || (sticky_ && calls_ > fail_at_)) {
    failed_ = true;
    return true;
  }
  return false;
}

DosStatus FaultyDos::LongFindFirst(const std::string& p, std::uint16_t a, LongFindData& f) {
  return Fails() ? status_ : target_.LongFindFirst(p, a, f);
}
DosStatus FaultyDos::LongFindNext(LongFindData& f) {
  return Fails() ? status_ : target_.LongFindNext(f);
}
DosStatus FaultyDos::LongFindClose(LongFindData& f) {
  // The search is released all the same, so a failed close leaks nothing.
  DosStatus status = target_.LongFindClose(f);
  return Fails() ? status_ : status;
}
DosStatus FaultyDos::FindFirstFile(const std::string& p, LongFindData& f) {
  return Fails() ? status_ : target_.FindFirstFile(p, f);
}
DosStatus FaultyDos::LongGetShortPath(const std::string& p, std::string& r) {
  return Fails() ? status_ : target_.LongGetShortPath(p, r);
}
DosStatus FaultyDos::LongMakeDir(const std::string& p) {
  return Fails() ? status_ : target_.LongMakeDir(p);
}
DosStatus FaultyDos::LongRename(const std::string& o, const std::string& n) {
  return Fails() ? status_ : target_.LongRename(o, n);
}
DosStatus FaultyDos::OpenFile(const std::string& p, OpenMode m, DosHandle& h) {
  if (Fails()) {
    h = kNoHandle;
    return status_;
  }
  return target_.OpenFile(p, m, h);
}
DosStatus FaultyDos::CreateFile(const std::string& p, DosHandle& h) {
  if (Fails()) {
    h = kNoHandle;
    return status_;
  }
  return target_.CreateFile(p, h);
}
DosStatus FaultyDos::ReadFile(DosHandle h, void* b, std::size_t c, std::size_t& g) {
  g = 0;
  return Fails(CallKind::kRead) ? status_ : target_.ReadFile(h, b, c, g);
}
DosStatus FaultyDos::WriteFile(DosHandle h, const void* b, std::size_t c, std::size_t& w) {
  w = 0;
  return Fails(CallKind::kWrite) ? status_ : target_.WriteFile(h, b, c, w);
}
DosStatus FaultyDos::SeekFile(DosHandle h, std::int64_t p) {
  return Fails() ? status_ : target_.SeekFile(h, p);
}
DosStatus FaultyDos::FileSize(DosHandle h, std::int64_t& s) {
  return Fails() ? status_ : target_.FileSize(h, s);
}
DosStatus FaultyDos::TruncateFile(DosHandle h, std::int64_t s) {
  return Fails() ? status_ : target_.TruncateFile(h, s);
}
DosStatus FaultyDos::CommitFile(DosHandle h) {
  return Fails(CallKind::kCommit) ? status_ : target_.CommitFile(h);
}
DosStatus FaultyDos::CloseFile(DosHandle h) {
  // The handle is released all the same, as a failing close on the host does.
  DosStatus status = target_.CloseFile(h);
  return Fails() ? status_ : status;
}
DosStatus FaultyDos::EraseFile(const std::string& p) {
  return Fails() ? status_ : target_.EraseFile(p);
}
DosStatus FaultyDos::EraseOpenFile(DosHandle h, const std::string& p) {
  if (!Fails()) return target_.EraseOpenFile(h, p);
  // The handle is given up all the same.
  target_.CloseFile(h);
  return status_;
}
DosStatus FaultyDos::RenameFile(const std::string& o, const std::string& n) {
  return Fails() ? status_ : target_.RenameFile(o, n);
}
DosStatus FaultyDos::GetFileAttributes(const std::string& p, std::uint16_t& a) {
  return Fails() ? status_ : target_.GetFileAttributes(p, a);
}
DosStatus FaultyDos::OpenRegularFile(const std::string& p, OpenMode m, DosHandle& h) {
  if (Fails()) {
    h = kNoHandle;
    return status_;
  }
  return target_.OpenRegularFile(p, m, h);
}
DosStatus FaultyDos::CreateNewFile(const std::string& p, DosHandle& h) {
  if (Fails()) {
    h = kNoHandle;
    return status_;
  }
  return target_.CreateNewFile(p, h);
}
DosStatus FaultyDos::ReplaceFile(const std::string& o, const std::string& n) {
  return Fails() ? status_ : target_.ReplaceFile(o, n);
}
DosStatus FaultyDos::LongRemoveDir(const std::string& p) {
  return Fails() ? status_ : target_.LongRemoveDir(p);
}
DosStatus FaultyDos::CommitDirectory(const std::string& p) {
  return Fails(CallKind::kCommit) ? status_ : target_.CommitDirectory(p);
}
DosStatus FaultyDos::ExecuteCommand(const std::string& c, int& e) {
  return Fails() ? status_ : target_.ExecuteCommand(c, e);
}
DosStatus FaultyDos::OpenOrCreateAppending(const std::string& p, DosHandle& h) {
  h = kNoHandle;
  return Fails() ? status_ : target_.OpenOrCreateAppending(p, h);
}
DosStatus FaultyDos::TryLockDirectory(const std::string& p, DosHandle& l) {
  l = kNoHandle;
  return Fails() ? status_ : target_.TryLockDirectory(p, l);
}
DosStatus FaultyDos::UnlockDirectory(DosHandle l) {
  // The lock is given up all the same, like a failed close.
  DosStatus status = target_.UnlockDirectory(l);
  return Fails() ? status_ : status;
}
