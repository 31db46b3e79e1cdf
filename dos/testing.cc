#include "dos/testing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos/text.h"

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

std::string RecordingDos::Below(const std::string& path) const {
  const std::string upper = UpperCp866(path);
  const std::string root = UpperCp866(root_);
  return upper.starts_with(root) ? upper.substr(root.size()) : upper;
}

DosStatus RecordingDos::Record(DosStatus status, const std::string& what) {
  const bool repeated_write = what.starts_with("write ") && !changes.empty() && changes.back() == what;
  if (status == kDosOk && !repeated_write) changes.push_back(what);
  return status;
}

DosStatus RecordingDos::RecordOnHandle(DosStatus status, const std::string& verb,
                                       DosHandle handle) {
  auto open = open_paths_.find(handle);
  return Record(status, verb + " " + (open == open_paths_.end() ? "?" : open->second));
}

DosStatus RecordingDos::Opened(DosStatus status, const std::string& path, DosHandle handle) {
  if (status == kDosOk) open_paths_[handle] = Below(path);
  return status;
}

DosStatus RecordingDos::LongMakeDir(const std::string& path) {
  return Record(target_.LongMakeDir(path), "mkdir " + Below(path));
}
DosStatus RecordingDos::Rename(const std::string& old_name, const std::string& new_name) {
  return Record(target_.Rename(old_name, new_name),
                "rename " + Below(old_name) + " -> " + Below(new_name));
}
DosStatus RecordingDos::OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) {
  const DosStatus status = target_.OpenFile(path, mode, handle);
  return Opened(status, path, handle);
}
DosStatus RecordingDos::WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                                  std::size_t& written) {
  return RecordOnHandle(target_.WriteFile(handle, buffer, count, written), "write", handle);
}
DosStatus RecordingDos::TruncateFile(DosHandle handle, std::int64_t size) {
  return RecordOnHandle(target_.TruncateFile(handle, size), "truncate", handle);
}
DosStatus RecordingDos::CommitFile(DosHandle handle) {
  return RecordOnHandle(target_.CommitFile(handle), "commit", handle);
}
DosStatus RecordingDos::CloseFile(DosHandle handle) {
  open_paths_.erase(handle);
  return target_.CloseFile(handle);
}
DosStatus RecordingDos::EraseFile(const std::string& path) {
  return Record(target_.EraseFile(path), "erase " + Below(path));
}
DosStatus RecordingDos::EraseOpenFile(DosHandle handle, const std::string& path) {
  open_paths_.erase(handle);
  return Record(target_.EraseOpenFile(handle, path), "erase " + Below(path));
}
DosStatus RecordingDos::OpenRegularFile(const std::string& path, OpenMode mode,
                                        DosHandle& handle) {
  const DosStatus status = target_.OpenRegularFile(path, mode, handle);
  return Opened(status, path, handle);
}
DosStatus RecordingDos::CreateNewFile(const std::string& path, DosHandle& handle) {
  const DosStatus status = target_.CreateNewFile(path, handle);
  return Record(Opened(status, path, handle), "create " + Below(path));
}
DosStatus RecordingDos::ReplaceFile(const std::string& old_name, const std::string& new_name) {
  return Record(target_.ReplaceFile(old_name, new_name),
                "replace " + Below(old_name) + " -> " + Below(new_name));
}
DosStatus RecordingDos::LongRemoveDir(const std::string& path) {
  return Record(target_.LongRemoveDir(path), "rmdir " + Below(path));
}
DosStatus RecordingDos::CommitDirectory(const std::string& path) {
  return Record(target_.CommitDirectory(path), "commit-dir " + Below(path));
}
DosStatus RecordingDos::OpenOrCreateAppending(const std::string& path, DosHandle& handle) {
  const DosStatus status = target_.OpenOrCreateAppending(path, handle);
  return Record(Opened(status, path, handle), "append " + Below(path));
}
DosStatus RecordingDos::ExecuteCommand(const std::string& command, int& exit_code) {
  return Record(target_.ExecuteCommand(command, exit_code), "run " + command);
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

DosStatus FaultyDos::LongFindFirst(const std::string& pattern, FindScope scope,
                                   LongFindData& find) {
  return Fails() ? status_ : target_.LongFindFirst(pattern, scope, find);
}
DosStatus FaultyDos::LongFindNext(LongFindData& find) {
  return Fails() ? status_ : target_.LongFindNext(find);
}
DosStatus FaultyDos::LongFindClose(LongFindData& find) {
  // The search is released all the same, so a failed close leaks nothing.
  DosStatus status = target_.LongFindClose(find);
  return Fails() ? status_ : status;
}
DosStatus FaultyDos::LongGetShortPath(const std::string& path, std::string& result) {
  return Fails() ? status_ : target_.LongGetShortPath(path, result);
}
DosStatus FaultyDos::LongMakeDir(const std::string& path) {
  return Fails() ? status_ : target_.LongMakeDir(path);
}
DosStatus FaultyDos::Rename(const std::string& old_name, const std::string& new_name) {
  return Fails() ? status_ : target_.Rename(old_name, new_name);
}
DosStatus FaultyDos::OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) {
  if (Fails()) {
    handle = kNoHandle;
    return status_;
  }
  return target_.OpenFile(path, mode, handle);
}
DosStatus FaultyDos::ReadFile(DosHandle handle, void* buffer, std::size_t count,
                              std::size_t& got) {
  got = 0;
  return Fails(CallKind::kRead) ? status_ : target_.ReadFile(handle, buffer, count, got);
}
DosStatus FaultyDos::WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                               std::size_t& written) {
  written = 0;
  return Fails(CallKind::kWrite) ? status_ : target_.WriteFile(handle, buffer, count, written);
}
DosStatus FaultyDos::SeekFile(DosHandle handle, std::int64_t position) {
  return Fails() ? status_ : target_.SeekFile(handle, position);
}
DosStatus FaultyDos::FileSize(DosHandle handle, std::int64_t& size) {
  return Fails() ? status_ : target_.FileSize(handle, size);
}
DosStatus FaultyDos::TruncateFile(DosHandle handle, std::int64_t size) {
  return Fails() ? status_ : target_.TruncateFile(handle, size);
}
DosStatus FaultyDos::CommitFile(DosHandle handle) {
  return Fails(CallKind::kCommit) ? status_ : target_.CommitFile(handle);
}
DosStatus FaultyDos::CloseFile(DosHandle handle) {
  // The handle is released all the same, as a failing close on the host
  // does; a lock is given up the same way.
  DosStatus status = target_.CloseFile(handle);
  return Fails() ? status_ : status;
}
DosStatus FaultyDos::EraseFile(const std::string& path) {
  return Fails() ? status_ : target_.EraseFile(path);
}
DosStatus FaultyDos::EraseOpenFile(DosHandle handle, const std::string& path) {
  if (!Fails()) return target_.EraseOpenFile(handle, path);
  // The handle is given up all the same.
  target_.CloseFile(handle);
  return status_;
}
DosStatus FaultyDos::GetFileAttributes(const std::string& path, std::uint16_t& attributes) {
  return Fails() ? status_ : target_.GetFileAttributes(path, attributes);
}
DosStatus FaultyDos::OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) {
  if (Fails()) {
    handle = kNoHandle;
    return status_;
  }
  return target_.OpenRegularFile(path, mode, handle);
}
DosStatus FaultyDos::CreateNewFile(const std::string& path, DosHandle& handle) {
  if (Fails()) {
    handle = kNoHandle;
    return status_;
  }
  return target_.CreateNewFile(path, handle);
}
DosStatus FaultyDos::ReplaceFile(const std::string& old_name, const std::string& new_name) {
  return Fails() ? status_ : target_.ReplaceFile(old_name, new_name);
}
DosStatus FaultyDos::LongRemoveDir(const std::string& path) {
  return Fails() ? status_ : target_.LongRemoveDir(path);
}
DosStatus FaultyDos::CommitDirectory(const std::string& path) {
  return Fails(CallKind::kCommit) ? status_ : target_.CommitDirectory(path);
}
DosStatus FaultyDos::ExecuteCommand(const std::string& command, int& exit_code) {
  return Fails() ? status_ : target_.ExecuteCommand(command, exit_code);
}
DosStatus FaultyDos::OpenOrCreateAppending(const std::string& path, DosHandle& handle) {
  handle = kNoHandle;
  return Fails() ? status_ : target_.OpenOrCreateAppending(path, handle);
}
DosStatus FaultyDos::TryLockDirectory(const std::string& path, DosHandle& lock) {
  lock = kNoHandle;
  return Fails() ? status_ : target_.TryLockDirectory(path, lock);
}
