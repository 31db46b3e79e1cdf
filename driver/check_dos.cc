/*
 * Stands between a run's code and the real host: reads go on to the wrapped Dos, while services
 * that would change something are answered with kDosAccessDenied before the host sees them.
 * OpenOrCreateAppending opens nothing and hands out the pseudo handle kConsoleLog; reading,
 * writing, seeking, sizing, committing and closing compare their handle with it first and answer
 * for it here. Text written to it gathers in partial_line_ until a line is complete, then goes to
 * the console, and error_lines_ counts those that begin with the error prefix.
 */
#include "driver/check_dos.h"

namespace {

// Compared with the very start of a line: an error with anything before this prefix would be shown
// but not counted.
constexpr char kErrorPrefix[] = "!!! Error - ";

}  // namespace

DosStatus CheckDos::OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) {
  if (mode != OpenMode::kRead) return kDosAccessDenied;
  return ForwardingDos::OpenFile(path, mode, handle);
}

DosStatus CheckDos::OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) {
  if (mode != OpenMode::kRead) return kDosAccessDenied;
  return ForwardingDos::OpenRegularFile(path, mode, handle);
}

DosStatus CheckDos::LongMakeDir(const std::string&) { return kDosAccessDenied; }
DosStatus CheckDos::Rename(const std::string&, const std::string&) { return kDosAccessDenied; }
DosStatus CheckDos::TruncateFile(DosHandle, std::int64_t) { return kDosAccessDenied; }
DosStatus CheckDos::EraseFile(const std::string&) { return kDosAccessDenied; }
DosStatus CheckDos::EraseFileAsSpelled(const std::string&) { return kDosAccessDenied; }
DosStatus CheckDos::EraseOpenFile(DosHandle, const std::string&) { return kDosAccessDenied; }
DosStatus CheckDos::CreateNewFile(const std::string&, DosHandle&) { return kDosAccessDenied; }
DosStatus CheckDos::ReplaceFile(const std::string&, const std::string&) { return kDosAccessDenied; }
DosStatus CheckDos::ReplaceFileAsSpelled(const std::string&, const std::string&) {
  return kDosAccessDenied;
}
DosStatus CheckDos::LinkFile(const std::string&, const std::string&) { return kDosAccessDenied; }

DosStatus CheckDos::MakeDirAsSpelled(const std::string&) { return kDosAccessDenied; }
DosStatus CheckDos::CreateNewFileAsSpelled(const std::string&, DosHandle& handle) {
  // Set although the call fails, so the caller is not left with a stale handle.
  handle = kNoHandle;
  return kDosAccessDenied;
}
DosStatus CheckDos::LinkFileAsSpelled(const std::string&, const std::string&) {
  return kDosAccessDenied;
}

DosStatus CheckDos::LongRemoveDir(const std::string&) { return kDosAccessDenied; }
DosStatus CheckDos::TryLockDirectory(const std::string&, DosHandle&) { return kDosAccessDenied; }
DosStatus CheckDos::ExecuteCommand(const std::string&, int&) { return kDosAccessDenied; }

DosStatus CheckDos::OpenOrCreateAppending(const std::string&, DosHandle& handle) {
  handle = kConsoleLog;
  return kDosOk;
}

DosStatus CheckDos::ReadFile(DosHandle handle, void* buffer, std::size_t count, std::size_t& got) {
  if (handle != kConsoleLog) return ForwardingDos::ReadFile(handle, buffer, count, got);
  // Nothing got with kDosOk reads as end of file, in step with the size of 0 that FileSize gives.
  got = 0;
  return kDosOk;
}

DosStatus CheckDos::WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                              std::size_t& written) {
  if (handle != kConsoleLog) return kDosAccessDenied;
  // A write may carry part of a line or several: "ab" and then "c\r\nd" shows "abc" and keeps "d"
  // for the next write.
  partial_line_.append(static_cast<const char*>(buffer), count);
  // The log ends its lines with CR LF.
  for (std::size_t end = partial_line_.find("\r\n"); end != std::string::npos;
       end = partial_line_.find("\r\n")) {
    const std::string line = partial_line_.substr(0, end);
    partial_line_.erase(0, end + 2);
    if (line.starts_with(kErrorPrefix)) ++error_lines_;
    WriteConsoleLine(line);
  }
  // The whole count is reported even while a tail is held back, or the caller would take it for a
  // short write.
  written = count;
  return kDosOk;
}

DosStatus CheckDos::SeekFile(DosHandle handle, std::int64_t position) {
  if (handle == kConsoleLog) return kDosOk;
  return ForwardingDos::SeekFile(handle, position);
}

DosStatus CheckDos::FileSize(DosHandle handle, std::int64_t& size) {
  if (handle != kConsoleLog) return ForwardingDos::FileSize(handle, size);
  size = 0;
  return kDosOk;
}

DosStatus CheckDos::CommitFile(DosHandle handle) {
  if (handle == kConsoleLog) return kDosOk;
  return ForwardingDos::CommitFile(handle);
}

DosStatus CheckDos::CloseFile(DosHandle handle) {
  if (handle == kConsoleLog) return kDosOk;
  return ForwardingDos::CloseFile(handle);
}
