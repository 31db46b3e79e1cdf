// The one seam between Korven and its host: every file, directory, clock,
// memory, console and process service the logic uses goes through a Dos.
#ifndef KORVEN_DOS_DOS_H_
#define KORVEN_DOS_DOS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos_status.h"

// Attribute bits of an entry, as GetFileAttributes gives them.
constexpr std::uint16_t kAttrReadOnly = 0x01;
constexpr std::uint16_t kAttrHidden = 0x02;
constexpr std::uint16_t kAttrDirectory = 0x10;
constexpr std::uint16_t kAttrArchive = 0x20;

// The entries a directory search returns.
enum class FindScope {
  kEveryEntry,       // every kind of entry, hidden ones too
  kVisibleEntries,   // files and directories, links followed; no hidden entry (".x")
  kOrdinaryFiles,    // ordinary files only: no directory, link, device or hidden entry
  kEveryEntryTimed,  // every kind of entry, each with its modification time
};

struct DosDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// State of one directory search. The listing itself is kept by the Dos that
// opened it; the record carries the handle and the entry found last.
struct LongFindData {
  std::string LongName;
  // -1 unless the entry found is an ordinary file (the entry itself, not a
  // link's target). Its size under kOrdinaryFiles; under the other scopes a
  // host that would have to look at each entry for it gives 0 instead.
  std::int64_t FileSize = -1;
  // Under kEveryEntryTimed, the entry's last modification: nanoseconds since
  // 1970 UTC (for ordering), and the local time on Now's clock (for ages).
  std::int64_t ModifiedTime = 0;
  DosDateTime Modified;
  std::uint16_t SearchHandle = 0;  // 0: no open search
};

using DosHandle = int;
constexpr DosHandle kNoHandle = -1;

// kAppend: read and write, every write landing at the file's end.
enum class OpenMode { kRead, kReadWrite, kAppend };

// Takes a piece of a file that ViewFileAt hands out: its bytes, valid
// until the call returns.
using FileViewConsumer = std::function<void(const unsigned char* data, std::size_t count)>;

// What every host promises, whichever speed-ups it runs with:
// - Paths are Korven's ("/" or "\" between names). Every service that takes
//   a path resolves its letter case: a name in any case names the entry
//   equal to it under UpperCp866, its exact spelling first. A service that
//   makes a name (LongMakeDir, CreateNewFile, OpenOrCreateAppending, the
//   target of Rename and ReplaceFile) keeps an existing entry's spelling
//   and otherwise spells it as given. UnreadableFileReason, the target of
//   ReplaceFileAsSpelled and the paths of the services for names Korven
//   makes itself (MakeDirAsSpelled, CreateNewFileAsSpelled,
//   LinkFileAsSpelled, CommitFilesAsSpelled) alone take the name exactly as
//   spelled.
// - A missing entry is 2 when the directory it would be in exists, else 3;
//   a directory where a file is wanted, or a read-only file to be written
//   or erased, is 5, for every user.
// - An open that fails leaves the handle kNoHandle. Any other call that
//   fails on a handle leaves it open, at a position not promised, to be
//   closed as before; CloseFile gives the handle up even when it fails, and
//   so does EraseOpenFile. A handle that is not open is 6.
// - Changes made behind the host's back (another process, another tool)
//   are seen by the next call, as are the host's own.
class Dos {
 public:
  virtual ~Dos() = default;

  // Directory search over the last component of pattern ("*", "?"), letter
  // case ignored, for the entries scope names; "." and ".." never.
  // First: 0 and Find.LongName set, or 3 for a missing directory, 18 for no
  // match. Next: 0, or 18 at the end. Close: 0, or 6 for no open search.
  // Each entry is given once, in no promised order, with the spelling on
  // disk. An entry made while the search runs may or may not be given; one
  // erased before it is reached is passed over by kOrdinaryFiles and
  // kVisibleEntries, which look at each entry, but may still be given by
  // kEveryEntry. A search never stops another service from changing the
  // directory.
  virtual DosStatus LongFindFirst(const std::string& pattern, FindScope scope,
                                  LongFindData& find) = 0;
  virtual DosStatus LongFindNext(LongFindData& find) = 0;
  virtual DosStatus LongFindClose(LongFindData& find) = 0;

  // The native path of the existing entry path names after letter-case
  // resolution, with a trailing separator kept (the host's own: "/" or
  // "\"); a path that ends with one names a directory only. Failure leaves
  // result unchanged.
  virtual DosStatus LongGetShortPath(const std::string& path, std::string& result) = 0;
  // Makes one directory; fails when it exists or its parent does not.
  virtual DosStatus LongMakeDir(const std::string& path) = 0;
  // Renames or moves a file or a directory; never replaces an existing
  // target (5), in any letter case; 17 to another file system, where the
  // caller copies.
  virtual DosStatus Rename(const std::string& old_name, const std::string& new_name) = 0;

  // Ordinary file services. A read-only file cannot be opened for writing
  // or erased (5), for every user. Each handle has a position of its own,
  // 0 at the open.
  virtual DosStatus OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) = 0;
  // Reads at the position and moves it past what was read: got falls short
  // of count only at the file's end. That end is at least where the file
  // ended at its open, or at this handle's last write or cut, and at most
  // where it ends now: bytes another writer adds meanwhile may or may not
  // be read.
  virtual DosStatus ReadFile(DosHandle handle, void* buffer, std::size_t count,
                             std::size_t& got) = 0;
  // Reads at offset, whatever the file's position (which it may move): got
  // falls short of count only at the end of the file, the same end as
  // ReadFile's. Several threads may call it at once on one handle while no
  // other service is called.
  virtual DosStatus ReadFileAt(DosHandle handle, std::int64_t offset, void* buffer,
                               std::size_t count, std::size_t& got) = 0;
  // Hands bytes [offset, offset + count) of the file to use, in pieces of
  // increasing offset that together cover them, each valid only during its
  // call: the host may hand out the page cache's own bytes (the file
  // mapped) instead of copying them. The position is not promised. kDosOk
  // once every piece was handed over; kDosReadFault when the file ends
  // before offset + count (the end ReadFile would see), found before any
  // piece or, when the file is cut meanwhile, after pieces that then held
  // zeros past the cut; otherwise the failing read's status.
  virtual DosStatus ViewFileAt(DosHandle handle, std::int64_t offset, std::size_t count,
                               const FileViewConsumer& use) = 0;
  // Writes at the position (kAppend: at the file's end as it is then) and
  // moves the position past it; written tells how much landed, also when
  // the write fails part way (a full disk).
  virtual DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                              std::size_t& written) = 0;
  // Moves the position; beyond the end is allowed, and a write there fills
  // the gap with zeros.
  virtual DosStatus SeekFile(DosHandle handle, std::int64_t position) = 0;
  // The file's size at the end ReadFile would stop at.
  virtual DosStatus FileSize(DosHandle handle, std::int64_t& size) = 0;
  // Cuts or extends the file to size; the position stays where it was.
  virtual DosStatus TruncateFile(DosHandle handle, std::int64_t size) = 0;
  // Forces the file's data to stable storage, through any handle, one that
  // only reads too.
  virtual DosStatus CommitFile(DosHandle handle) = 0;
  // Closes the handle for real and reports what the close reports (a
  // network file system writes back there); the handle is given up either
  // way, and a second close is 6.
  virtual DosStatus CloseFile(DosHandle handle) = 0;
  // Fails for a directory and for a read-only file.
  virtual DosStatus EraseFile(const std::string& path) = 0;
  // As EraseFile, but only the entry spelled exactly as path's last
  // component (its directory resolved as ever): 2 when none is spelled so,
  // never an entry of the name in another letter case.
  virtual DosStatus EraseFileAsSpelled(const std::string& path) = 0;
  // Erases path, the name of the file handle has open, with EraseFile's
  // checks and failures, and gives the handle up either way. Its last close,
  // which frees the file's space, may come later, off the caller's way;
  // WaitForClosedFiles waits for all of them.
  virtual DosStatus EraseOpenFile(DosHandle handle, const std::string& path) = 0;
  virtual void WaitForClosedFiles() = 0;

  // Services for changes that must survive a crash or a swapped name.
  // The entry's attributes without following a symbolic link at the last
  // component: kAttrArchive for an ordinary file, kAttrDirectory for a
  // directory, neither for anything else (a link, a device, a pipe);
  // kAttrReadOnly for a read-only entry, kAttrHidden for a name ".x".
  virtual DosStatus GetFileAttributes(const std::string& path, std::uint16_t& attributes) = 0;
  // Opens an ordinary file only, never through a symbolic link; anything
  // else fails with 5 before it is read. Otherwise as OpenFile.
  virtual DosStatus OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) = 0;
  // Creates a new empty file, read-write; fails with 80 when any entry,
  // a dangling link included, already has the name.
  virtual DosStatus CreateNewFile(const std::string& path, DosHandle& handle) = 0;
  // Renames an ordinary file over new_name in one step: an existing file
  // there is replaced, never erased first. Fails for a directory target.
  virtual DosStatus ReplaceFile(const std::string& old_name, const std::string& new_name) = 0;
  // As ReplaceFile, but the file ends named exactly as new_name's last
  // component is spelled (its directory resolved as ever). Only an entry of
  // that very spelling is replaced: where the file system tells letter
  // cases apart, one spelled otherwise stays beside it; where it does not,
  // that entry is the one replaced, and the name takes the new spelling.
  virtual DosStatus ReplaceFileAsSpelled(const std::string& old_name,
                                         const std::string& new_name) = 0;
  // Makes new_name a second name of the ordinary file existing (a hard
  // link): 80 when any entry has the name, 17 when the two lie on different
  // file systems (or the file system has no such links), where the caller
  // copies.
  virtual DosStatus LinkFile(const std::string& existing, const std::string& new_name) = 0;
  // Services for the names Korven makes itself below a directory it
  // resolved once (its spool of forwards): every path is taken exactly as
  // spelled, a native path as LongGetShortPath gives it with names added,
  // and no component is looked up in another letter case, so that each
  // costs the one host call it asks for. Otherwise each is as the service
  // it is named after; where the file system tells letter cases apart, an
  // entry spelled otherwise is another entry and stays beside the new one.
  virtual DosStatus MakeDirAsSpelled(const std::string& path) = 0;
  virtual DosStatus CreateNewFileAsSpelled(const std::string& path, DosHandle& handle) = 0;
  virtual DosStatus LinkFileAsSpelled(const std::string& existing, const std::string& new_name) = 0;
  // Forces the data of the files at paths, all on one file system, and the
  // directory entries that name them, to stable storage: in one step for
  // the whole file system where the host has one (a few files or many cost
  // alike), else file by file and directory by directory. 0, or the
  // first refusal.
  virtual DosStatus CommitFilesAsSpelled(const std::vector<std::string>& paths) = 0;
  // Removes an empty directory; fails when it holds anything.
  virtual DosStatus LongRemoveDir(const std::string& path) = 0;
  // Forces a directory's entries (names made, renamed, erased) to stable
  // storage.
  virtual DosStatus CommitDirectory(const std::string& path) = 0;

  // Opens a file for reading and for writing at its end: every write lands
  // after whatever other writers added meanwhile. Creates the file when it
  // is missing and never empties it. 5 for a read-only file or a directory.
  virtual DosStatus OpenOrCreateAppending(const std::string& path, DosHandle& handle) = 0;

  // An exclusive lock on the directory itself (nothing is made in it), which
  // the system drops when the process ends however it ends. 0 with lock set;
  // 33 while another process holds it; otherwise the open's error (3 for a
  // missing directory). CloseFile of the lock gives it up.
  virtual DosStatus TryLockDirectory(const std::string& path, DosHandle& lock) = 0;

  // Runs command through the command interpreter and waits for it. Returns 0
  // with the exit code set, or the error of a start that failed.
  virtual DosStatus ExecuteCommand(const std::string& command, int& exit_code) = 0;

  virtual DosDateTime Now() = 0;
  // The same moment as seconds since 1970-01-01 00:00 UTC.
  virtual std::int64_t SecondsSince1970() = 0;
  // Waits about milliseconds; a stop request cuts the wait short.
  virtual void Sleep(int milliseconds) = 0;
  // The memory the process may still take, in bytes.
  virtual std::uint64_t LargestFreeBlock() = 0;
  // Full path of the program's own file.
  virtual std::string ProgramPath() = 0;
  virtual void WriteConsoleLine(const std::string& text) = 0;
  // Writes text and a line end to standard error.
  virtual void WriteErrorLine(const std::string& text) = 0;
  // Empty when path, exactly as spelled, names a regular file that opens for
  // reading; otherwise the host's reason in words ("No such file or
  // directory").
  virtual std::string UnreadableFileReason(const std::string& path) = 0;
  // True when the process runs as the superuser (root), who may write where
  // the node's own user then could not.
  virtual bool RunsAsSuperuser() = 0;
  // The user who owns the entry at path (letter case resolved), by name, or
  // by number when the system knows no name, when that user is not the one
  // the process runs as; empty otherwise, when nothing is there, and on
  // hosts without owners.
  virtual std::string OtherOwner(const std::string& path) = 0;
  // Break key (SIGINT) ignored for the run, restored in children; a closed
  // standard output never kills the run. SIGTERM and SIGHUP no longer end
  // the process but make StopRequested true, so that the run can finish the
  // ticket in hand first; children get their default handling back.
  virtual void DisableBreak() = 0;
  // True once a stop was asked for since DisableBreak.
  virtual bool StopRequested() = 0;
};

#endif  // KORVEN_DOS_DOS_H_
