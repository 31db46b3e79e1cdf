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
  ::chmod(path.c_str(),
          read_only ? (mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH}) : (mode | S_IWUSR));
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

std::string RecordingDos::Below(const std::string& path) const {
  const std::string upper = UpperCp866(path);
  const std::string root = UpperCp866(root_);
  return upper.starts_with(root) ? upper.substr(root.size()) : upper;
}

DosStatus RecordingDos::Record(DosStatus status, const std::string& what) {
  const bool repeated_write =
      what.starts_with("write ") && !changes.empty() && changes.back() == what;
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

bool FaultyDos::Fails(CallKind kind) {
  const bool counted = scope_ == FaultScope::kEveryCall ||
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
