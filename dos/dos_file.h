// Owner of one open host file: closes it on every way out of a scope.
#ifndef KORVEN_DOS_DOS_FILE_H_
#define KORVEN_DOS_DOS_FILE_H_

#include <cstdint>
#include <string>

#include "dos/dos.h"

class DosFile {
 public:
  explicit DosFile(Dos& dos) : dos_(&dos) {}
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile() { Close(); }

  DosStatus Open(const std::string& path, OpenMode mode) {
    Close();
    return dos_->OpenFile(path, mode, handle_);
  }
  // An ordinary file only, never through a symbolic link.
  DosStatus OpenRegular(const std::string& path, OpenMode mode) {
    Close();
    return dos_->OpenRegularFile(path, mode, handle_);
  }
  // A new file; fails when the name is taken.
  DosStatus CreateNew(const std::string& path) {
    Close();
    return dos_->CreateNewFile(path, handle_);
  }
  // As CreateNew, for a native path taken exactly as spelled.
  DosStatus CreateNewAsSpelled(const std::string& path) {
    Close();
    return dos_->CreateNewFileAsSpelled(path, handle_);
  }
  // Opens a file, created when missing, that every write extends at its
  // end whoever else writes it; a Ctrl-Z in its last 128 bytes is cut off
  // first, with everything after it.
  DosStatus OpenOrCreateForAppend(const std::string& path);

  // For a file opened for appending: cuts a Ctrl-Z in its last 128 bytes,
  // with everything after it, and gives the end that leaves. A file still
  // of size known_end (where this run's last append left it) is not read.
  DosStatus CutEndOfText(std::int64_t known_end, std::int64_t& end);

  bool IsOpen() const { return handle_ != kNoHandle; }
  DosHandle handle() const { return handle_; }
  Dos& dos() const { return *dos_; }

  // Gives the handle up without closing it: its new owner closes it.
  DosHandle Release() {
    const DosHandle handle = handle_;
    handle_ = kNoHandle;
    return handle;
  }

  // Closes the file if open; the result of the host's close.
  DosStatus Close() {
    if (handle_ == kNoHandle) return kDosOk;
    DosStatus status = dos_->CloseFile(handle_);
    handle_ = kNoHandle;
    return status;
  }

 private:
  // Cuts a Ctrl-Z in the last 128 bytes and seeks to the end.
  DosStatus SeekPastText();

  Dos* dos_;
  DosHandle handle_ = kNoHandle;
};

#endif  // KORVEN_DOS_DOS_FILE_H_
