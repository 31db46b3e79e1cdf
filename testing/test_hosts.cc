/*
 * Gives tests access to the host's files and supplies the longer parts of the Dos doubles. The
 * file helpers pass their names through HostPath, except for the POSIX-only calls, which take the
 * bytes directly; TempDir builds on them to own a directory for one test. In RecordingDos, Opened
 * remembers which path a handle stands for, RecordOnHandle looks it up, and Record adds the line
 * to changes. FaultyDos::Fails is asked by the CountingDos overrides and decides which call is to
 * fail.
 */
#include "testing/test_hosts.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mount.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "dos/text.h"

namespace fs = std::filesystem;

namespace {

// Names are code page 866 bytes, as the Windows layer reads them; POSIX
// takes the bytes as they are.
#ifdef _WIN32
fs::path HostPath(const std::string& path) {
  const int size = static_cast<int>(path.size());
  std::wstring wide(path.size(), L'\0');
  // Each byte of this code page becomes one wide character, so a buffer as long as path is enough.
  // An empty path converts to nothing and stays empty.
  const int made = ::MultiByteToWideChar(866, 0, path.data(), size, wide.data(), size);
  wide.resize(static_cast<std::size_t>(made));
  return fs::path(wide);
}

std::string HostName(const fs::path& name) {
  const std::wstring& wide = name.native();
  const int size = static_cast<int>(wide.size());
  std::string bytes(wide.size() * 2, '\0');
  // A character that the code page lacks comes back as a substitute, so such a name does not lead
  // back to its file.
  const int made = ::WideCharToMultiByte(866, 0, wide.data(), size, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(made));
  return bytes;
}

// Windows refuses to remove a read-only entry.
void ClearReadOnlyBelow(const fs::path& directory) {
  std::error_code ignored;
  for (fs::recursive_directory_iterator entry(directory, ignored), end; entry != end;
       entry.increment(ignored))
    fs::permissions(entry->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
}

std::string MakeUniqueDirectory(const std::string& parent) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = parent + "korven-test-" + std::to_string(random() % 1000000000u);
    std::error_code error;
    // create_directory is also false, without an error, when the name already exists; only a
    // directory made by this very call is accepted, otherwise another number is tried.
    if (fs::create_directory(HostPath(path), error)) return path;
  }
  return std::string();
}
#else
fs::path HostPath(const std::string& path) { return fs::path(path); }

std::string HostName(const fs::path& name) { return name.native(); }

// The host removes read-only entries whatever the owner's write bit says.
void ClearReadOnlyBelow(const fs::path&) {}

std::string MakeUniqueDirectory(const std::string& parent) {
  std::string pattern = parent + "korven-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so pattern must be a modifiable string of our
  // own.
  char* made = ::mkdtemp(pattern.data());
  return made == nullptr ? std::string() : std::string(made);
}
#endif

}  // namespace

TempDir::TempDir() : TempDir(fs::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& parent) {
  // Windows gives its temporary directory with a trailing "\\".
  const bool separated = !parent.empty() && (parent.back() == '/' || parent.back() == '\\');
  const std::string made = MakeUniqueDirectory(separated ? parent : parent + "/");
  // An empty path_ marks a directory that could not be made; the destructor then has nothing to
  // remove.
  path_ = made.empty() ? std::string() : made + "/";
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // Must come before remove_all, which on Windows would stop at a read-only entry and leave the
  // tree behind.
  ClearReadOnlyBelow(HostPath(path_));
  std::error_code ignored;
  fs::remove_all(HostPath(path_), ignored);
}

// A file that is missing or cannot be opened reads as empty text; use PathExists where that must
// be told from an empty file.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(HostPath(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces the whole contents, byte for byte without line end translation. The parent directory
// must exist already.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(HostPath(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

void MakeDirs(const std::string& path) { fs::create_directories(HostPath(path)); }

bool PathExists(const std::string& path) {
  std::error_code error;
  // The link itself is looked at, not its target, so a dangling symbolic link exists here.
  // IsDirectory follows links instead.
  return fs::exists(fs::symlink_status(HostPath(path), error));
}

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return fs::is_directory(fs::status(HostPath(path), error));
}

void SetReadOnly(const std::string& path, bool read_only) {
  std::error_code ignored;
  // Write permission is taken from everyone but given back to the owner alone, so a round trip may
  // not restore the group's and others' bits.
  if (read_only)
    fs::permissions(HostPath(path),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ignored);
  else
    fs::permissions(HostPath(path), fs::perms::owner_write, fs::perm_options::add, ignored);
}

bool MakeSymlink(const std::string& target, const std::string& link) {
  std::error_code error;
  fs::create_symlink(HostPath(target), HostPath(link), error);
  return !error;
}

bool MakeFifo(const std::string& path) {
#ifdef _WIN32
  static_cast<void>(path);
  return false;
#else
  return ::mkfifo(path.c_str(), 0600) == 0;
#endif
}

bool GiveToAnotherUser(const std::string& path) {
#ifdef _WIN32
  static_cast<void>(path);
  return false;
#else
  // Any user but this one; only root may give a file away.
  const uid_t other = ::getuid() == 64001 ? 64002 : 64001;
  // The group is changed along with the owner.
  return ::chown(path.c_str(), other, other) == 0;
#endif
}

std::string OtherFileSystemParent(const std::string& beside) {
#ifdef _WIN32
  static_cast<void>(beside);
  return std::string();
#else
  struct stat memory {
  }, here{};
  // Different device numbers show that the two are separate file systems. If either path cannot be
  // examined the answer is empty, as it is when both lie on one device.
  if (::stat("/dev/shm", &memory) != 0 || !S_ISDIR(memory.st_mode) ||
      ::stat(beside.c_str(), &here) != 0 || here.st_dev == memory.st_dev)
    return std::string();
  return "/dev/shm";
#endif
}

TmpfsMount::TmpfsMount(const std::string& directory, std::size_t bytes) : directory_(directory) {
#ifdef __linux__
  const std::string options = "size=" + std::to_string(bytes);
  // A refused mount is no error here: mounted_ stays false, and the test has to ask mounted()
  // before relying on the size limit.
  mounted_ = ::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
#else
  static_cast<void>(bytes);
#endif
}

TmpfsMount::~TmpfsMount() {
#ifdef __linux__
  // MNT_DETACH takes the mount out of the tree at once even if a file on it is still open, where a
  // plain unmount would fail as busy.
  if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
#endif
}

bool TmpfsMount::Remount(std::size_t bytes, bool read_only) {
#ifdef __linux__
  const std::string options = "size=" + std::to_string(bytes);
  // Leaving out MS_RDONLY makes the file system writable again, so one call serves both
  // directions. The size is passed each time, whether or not it changes.
  const unsigned long flags = MS_REMOUNT | (read_only ? MS_RDONLY : 0);
  return mounted_ && ::mount("tmpfs", directory_.c_str(), "tmpfs", flags, options.c_str()) == 0;
#else
  static_cast<void>(bytes);
  static_cast<void>(read_only);
  return false;
#endif
}

std::vector<std::string> ListDir(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  // A directory that cannot be opened gives an empty list, the same as an empty one.
  for (fs::directory_iterator entry(HostPath(directory), error), end; !error && entry != end;
       entry.increment(error))
    names.push_back(HostName(entry->path().filename()));
  // The host returns entries in no particular order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// On Windows "in/a.tic" becomes "IN\A.TIC"; elsewhere the text comes back untouched. Apply it to
// both sides of a comparison.
std::string AsHostCompares(const std::string& text) {
  if (!kWindowsHost) return text;
  std::string key = UpperCp866(text);
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

std::set<std::string> FoundNames(Dos& dos, const std::string& pattern, FindScope scope) {
  std::set<std::string> names;
  LongFindData find;
  for (DosStatus s = dos.LongFindFirst(pattern, scope, find); s == kDosOk;
       s = dos.LongFindNext(find))
    names.insert(find.LongName);
  // Reached whichever way the loop ended, also when the first search found nothing.
  dos.LongFindClose(find);
  return names;
}

std::vector<std::string> AsHostCompares(std::vector<std::string> lines) {
  for (std::string& line : lines) line = AsHostCompares(line);
  return lines;
}

std::string MissingFileReason() {
  if (!kWindowsHost) return "No such file or directory";
  // Windows words it in the system's language.
  HostDos host;
  // A fresh directory guarantees that the name asked for does not exist.
  TempDir empty;
  return host.UnreadableFileReason(empty / "missing");
}

// Only the pair CR LF ends a line; a lone LF stays inside it. "a\r\n\r\nb" gives "a", an empty
// line and "b", and a final CR LF adds no empty line after it.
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

// With root "/tmp/x/", the path "/tmp/x/in/a.tic" gives "IN/A.TIC". A path outside root is kept
// whole, in upper case. root should end with "/", or the results begin with one.
std::string RecordingDos::Below(const std::string& path) const {
  std::string upper = UpperCp866(path);
  std::string root = UpperCp866(root_);
  if (kWindowsHost) {
    std::replace(upper.begin(), upper.end(), '\\', '/');
    std::replace(root.begin(), root.end(), '\\', '/');
  }
  return upper.starts_with(root) ? upper.substr(root.size()) : upper;
}

DosStatus RecordingDos::Record(DosStatus status, const std::string& what) {
  // Only neighbouring lines are merged: a write, a commit and a write to one file stay three
  // lines. A failed call in between leaves no line and so does not separate two writes.
  const bool repeated_write =
      what.starts_with("write ") && !changes.empty() && changes.back() == what;
  if (status == kDosOk && !repeated_write) changes.push_back(what);
  return status;
}

DosStatus RecordingDos::RecordOnHandle(DosStatus status, const std::string& verb,
                                       DosHandle handle) {
  auto open = open_paths_.find(handle);
  // A handle that was not opened through this object, or is already closed, is shown as "?".
  return Record(status, verb + " " + (open == open_paths_.end() ? "?" : open->second));
}

DosStatus RecordingDos::Opened(DosStatus status, const std::string& path, DosHandle handle) {
  // The path is fixed at opening, so later writes keep this name even if the file is renamed
  // meanwhile. A handle number used again takes the new path.
  if (status == kDosOk) open_paths_[handle] = Below(path);
  return status;
}

bool FaultyDos::Fails(CallKind kind) {
  // Calls of kind kOther count only under kEveryCall, so the same fail_at_ picks different calls
  // under different scopes.
  const bool counted = scope_ == FaultScope::kEveryCall ||
                       (scope_ == FaultScope::kWrites && kind == CallKind::kWrite) ||
                       (scope_ == FaultScope::kReadsAndCommits &&
                        (kind == CallKind::kRead || kind == CallKind::kCommit));
  if (!counted) return false;
  // The atomic increment gives each call its own number even when several threads read at once, so
  // exactly one can equal fail_at_. Keep using this copy: calls_ may have moved on.
  const int call = ++calls_;
  // With fail_at_ 3, calls 1 and 2 go through and 3 fails; call 4 goes through again unless
  // sticky_ is set. If fewer calls are made, failed_ stays false, which tells a test that the
  // point was not reached.
  if (call == fail_at_ || (sticky_ && call > fail_at_)) {
    failed_ = true;
    return true;
  }
  return false;
}
