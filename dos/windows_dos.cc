#include "dos/windows_dos.h"

#include <algorithm>

#include "dos/cp866.h"
#include "dos/file_view.h"
#include "dos/host_memory.h"
#include "dos/text.h"
#include "dos/wildcard.h"
#include "dos/windows_api.h"
#include "dos/windows_command.h"
#include "dos/windows_console.h"
#include "dos/windows_lock.h"
#include "dos/windows_path.h"
#include "dos/windows_status.h"

namespace {

// Other programs (the mailer, a scanner) may keep a file open while Korven
// renames or erases it, and Korven may read a file another has open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Well under the 4 GiB a single ReadFile or WriteFile can move.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

DosStatus LastError() { return DosStatusFromWin32Error(::GetLastError()); }

std::wstring CurrentDirectory() {
  std::wstring directory(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
    if (length < directory.size()) {
      directory.resize(length);
      return directory;
    }
    directory.resize(length);
  }
}

// The verbatim system path of a Korven path; false for a name no file can
// have (empty, or with a NUL in it).
bool ToSystem(const std::string& path, std::wstring& native) {
  std::wstring wide;
  if (path.empty() || !Cp866ToWide(path, wide)) return false;
  native = VerbatimPath(wide, CurrentDirectory());
  return true;
}

// Symbolic links and junctions are links; other reparse points (a
// deduplicated or cloud file) are ordinary files to their readers.
bool IsLink(DWORD attributes, DWORD reparse_tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparse_tag);
}

bool IsHidden(std::wstring_view name, DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_HIDDEN) != 0 || (!name.empty() && name.front() == L'.');
}

std::wstring_view LastComponent(std::wstring_view native) {
  while (native.size() > 1 && native.back() == L'\\') native.remove_suffix(1);
  return native.substr(native.rfind(L'\\') + 1);
}

// The reparse tag of the entry at native, a reparse point; 0 when unknown.
DWORD ReparseTagOf(const std::wstring& native) {
  WIN32_FIND_DATAW data;
  HANDLE find =
      ::FindFirstFileExW(native.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return 0;
  ::FindClose(find);
  return data.dwReserved0;
}

bool IsLinkAt(const std::wstring& native, DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         IsLink(attributes, ReparseTagOf(native));
}

// True when the link at native leads to an entry that exists.
bool LeadsSomewhere(const std::wstring& native) {
  HANDLE handle = ::CreateFileW(native.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(handle);
  return true;
}

// The system's words for error, without the closing period and line end.
std::string SystemMessage(DWORD error) {
  wchar_t buffer[512];
  DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, buffer, 512, nullptr);
  std::wstring_view message(buffer, length);
  while (!message.empty() &&
         std::wstring_view(L"\r\n .").find(message.back()) != std::wstring_view::npos)
    message.remove_suffix(1);
  if (message.empty()) return "Error " + IntToText(static_cast<std::int32_t>(error));
  return LossyCp866(message);
}

// The path of the existing entry at native (verbatim, no trailing
// separator) with every name as the system spells it, so that two
// spellings of one entry give one path: each name is looked up in its
// directory, as the system's own GetLongPathName does.
DosStatus SystemSpelling(const std::wstring& native, std::wstring& spelled) {
  const std::size_t root = VerbatimRootLength(native);
  // A root, or a root of another kind: there is no name to look up.
  if (root == 0 || root == native.size()) {
    if (::GetFileAttributesW(native.c_str()) == INVALID_FILE_ATTRIBUTES) return LastError();
    spelled = native;
    return kDosOk;
  }
  spelled = native.substr(0, root);
  for (std::size_t start = root; start < native.size();) {
    std::size_t end = native.find(L'\\', start);
    if (end == std::wstring::npos) end = native.size();
    const bool last = end == native.size();
    const std::wstring name = native.substr(start, end - start);
    // A search would take these as wildcards; no name has them.
    if (name.find_first_of(L"*?<>\"") != std::wstring::npos)
      return last ? kDosFileNotFound : kDosPathNotFound;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW((spelled + name).c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
          error == ERROR_DIRECTORY)
        return last ? kDosFileNotFound : kDosPathNotFound;
      // A directory that may not be listed: the rest as given.
      if (::GetFileAttributesW(native.c_str()) == INVALID_FILE_ATTRIBUTES) return LastError();
      spelled = native;
      return kDosOk;
    }
    ::FindClose(find);
    spelled += data.cFileName;
    if (!last) spelled += L'\\';
    start = end + 1;
  }
  return kDosOk;
}

}  // namespace

WindowsDos::~WindowsDos() {
  for (auto& [handle, search] : searches_) {
    if (search.find != nullptr) ::FindClose(search.find);
  }
}

DosHandle WindowsDos::Adopt(Win32Handle handle, bool append) {
  const DosHandle id = next_handle_++;
  opened_[id] = Open{handle, append, std::wstring()};
  return id;
}

namespace {

std::uint64_t WriteTicks(const FILETIME& time) {
  return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// Ticks of 100 ns from 1601 to 1970, both UTC.
constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ULL;

void SetModified(std::uint64_t ticks, LongFindData& find) {
  find.ModifiedTime =
      (static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(kUnixEpochTicks)) * 100;
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  FILETIME local_time;
  SYSTEMTIME local{};
  if (::FileTimeToLocalFileTime(&utc, &local_time) && ::FileTimeToSystemTime(&local_time, &local))
    find.Modified = DosDateTime{local.wYear, local.wMonth,  local.wDay,
                                local.wHour, local.wMinute, local.wSecond};
}

}  // namespace

WindowsDos::Open* WindowsDos::Opened(DosHandle handle) {
  auto opened = opened_.find(handle);
  return opened == opened_.end() ? nullptr : &opened->second;
}

DosStatus WindowsDos::LongFindFirst(const std::string& pattern, FindScope scope,
                                    LongFindData& find) {
  find.SearchHandle = 0;
  const PathParts parts = SplitPath(pattern);
  std::wstring directory;
  if (!ToSystem(parts.directory.empty() ? std::string(".") : parts.directory, directory))
    return kDosPathNotFound;
  if (directory.back() != L'\\') directory += L'\\';
  // Every name is listed and matched here, under the same rules as on every
  // host: the system's own matching would also match the short 8.3 names.
  WIN32_FIND_DATAW data;
  HANDLE handle = ::FindFirstFileExW((directory + L"*").c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  Search search{nullptr, directory, pattern.substr(parts.directory.size()), scope, false, {}};
  if (handle != INVALID_HANDLE_VALUE) {
    search.find = handle;
    search.has_entry = true;
    search.entry =
        FoundEntry{data.cFileName, data.dwFileAttributes, data.dwReserved0,
                   static_cast<std::int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow,
                   WriteTicks(data.ftLastWriteTime)};
  } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
    // Not found is an empty drive root, which lists no "." or "..".
    return kDosPathNotFound;
  }
  const std::uint16_t id = next_search_++;
  if (next_search_ == 0) next_search_ = 1;
  searches_[id] = std::move(search);
  find.SearchHandle = id;
  const DosStatus status = LongFindNext(find);
  if (status != kDosOk) LongFindClose(find);
  return status;
}

DosStatus WindowsDos::LongFindNext(LongFindData& find) {
  auto search = searches_.find(find.SearchHandle);
  if (search == searches_.end()) return kDosInvalidHandle;
  Search& state = search->second;
  for (;;) {
    if (!state.has_entry) {
      WIN32_FIND_DATAW data;
      if (state.find == nullptr || !::FindNextFileW(state.find, &data)) return kDosNoMoreFiles;
      state.entry =
          FoundEntry{data.cFileName, data.dwFileAttributes, data.dwReserved0,
                     static_cast<std::int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow,
                     WriteTicks(data.ftLastWriteTime)};
    }
    state.has_entry = false;
    if (TakeEntry(state, find)) return kDosOk;
  }
}

bool WindowsDos::TakeEntry(Search& search, LongFindData& find) {
  const FoundEntry& entry = search.entry;
  if (entry.name == L"." || entry.name == L"..") return false;
  // A name outside code page 866 is left out: no ticket can name it.
  std::string name;
  if (!WideToCp866(entry.name, name) || !WildcardMatches(search.name_pattern, name)) return false;
  // The listing was fetched in one go: an entry gone since (a ticket handled
  // meanwhile) is passed over.
  const std::wstring path = search.directory + entry.name;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const bool link = IsLink(attributes, entry.reparse_tag);
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool hidden = IsHidden(entry.name, attributes);
  if (search.scope == FindScope::kOrdinaryFiles &&
      (directory || link || hidden || (attributes & FILE_ATTRIBUTE_DEVICE) != 0))
    return false;
  if (search.scope == FindScope::kVisibleEntries && (hidden || (link && !LeadsSomewhere(path))))
    return false;
  find.LongName = name;
  find.FileSize = directory || link ? -1 : entry.size;
  if (search.scope == FindScope::kEveryEntryTimed) SetModified(entry.written, find);
  return true;
}

DosStatus WindowsDos::LongFindClose(LongFindData& find) {
  auto search = searches_.find(find.SearchHandle);
  if (search == searches_.end()) return kDosInvalidHandle;
  if (search->second.find != nullptr) ::FindClose(search->second.find);
  searches_.erase(search);
  find.SearchHandle = 0;
  return kDosOk;
}

DosStatus WindowsDos::LongGetShortPath(const std::string& path, std::string& result) {
  std::wstring native;
  if (!ToSystem(path, native)) return kDosFileNotFound;
  const bool trailing_separator = !path.empty() && IsPathSeparator(path.back());
  if (trailing_separator && native.size() > VerbatimRootLength(native)) native.pop_back();
  std::wstring spelled;
  const DosStatus status = SystemSpelling(native, spelled);
  if (status != kDosOk) return status;
  // A path that ends with a separator names a directory, as on every host.
  if (trailing_separator) {
    const DWORD attributes = ::GetFileAttributesW(spelled.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return kDosPathNotFound;
  }
  std::wstring plain = PlainPath(spelled);
  if (trailing_separator && plain.back() != L'\\') plain += L'\\';
  // A name the system spells outside code page 866 keeps the caller's
  // spelling, which names the same entry.
  if (!WideToCp866(plain, result)) {
    plain = PlainPath(native);
    if (trailing_separator && plain.back() != L'\\') plain += L'\\';
    WideToCp866(plain, result);
  }
  return kDosOk;
}

DosStatus WindowsDos::LongMakeDir(const std::string& path) {
  std::wstring native;
  if (!ToSystem(path, native)) return kDosPathNotFound;
  if (::CreateDirectoryW(native.c_str(), nullptr)) return kDosOk;
  return ::GetLastError() == ERROR_ALREADY_EXISTS ? kDosAccessDenied : LastError();
}

DosStatus WindowsDos::Rename(const std::string& old_name, const std::string& new_name) {
  std::wstring from, to;
  if (!ToSystem(old_name, from)) return kDosFileNotFound;
  if (!ToSystem(new_name, to)) return kDosPathNotFound;
  // No MOVEFILE_REPLACE_EXISTING: an existing target is an error, and no
  // MOVEFILE_COPY_ALLOWED: another volume is "not same device", for the
  // caller to copy.
  if (::MoveFileExW(from.c_str(), to.c_str(), 0)) return kDosOk;
  const DWORD error = ::GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? kDosAccessDenied
                                                                     : LastError();
}

DosStatus WindowsDos::OpenWithChecks(const std::string& path, OpenMode mode, bool regular_only,
                                     DosHandle& handle) {
  handle = kNoHandle;
  std::wstring native;
  if (!ToSystem(path, native)) return kDosFileNotFound;
  const DWORD access = mode == OpenMode::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  DWORD flags = FILE_ATTRIBUTE_NORMAL | (regular_only ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  for (;;) {
    HANDLE file =
        ::CreateFileW(native.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    // The system refuses a directory and a read-only file opened for writing.
    if (file == INVALID_HANDLE_VALUE) return LastError();
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info)) {
      const DosStatus status = LastError();
      ::CloseHandle(file);
      return status;
    }
    const DWORD attributes = info.FileAttributes;
    if (regular_only && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        !IsLink(attributes, info.ReparseTag) && (flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) {
      // Not a link but a file some driver serves: opened through it.
      ::CloseHandle(file);
      flags &= ~static_cast<DWORD>(FILE_FLAG_OPEN_REPARSE_POINT);
      continue;
    }
    // Checked again on the handle, where the file system would let an
    // administrator write a read-only file.
    bool refused = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
                   (mode != OpenMode::kRead && (attributes & FILE_ATTRIBUTE_READONLY) != 0);
    if (regular_only)
      refused =
          refused || IsLink(attributes, info.ReparseTag) || ::GetFileType(file) != FILE_TYPE_DISK;
    if (refused) {
      ::CloseHandle(file);
      return kDosAccessDenied;
    }
    handle = Adopt(file, mode == OpenMode::kAppend);
    return kDosOk;
  }
}

DosStatus WindowsDos::OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) {
  return OpenWithChecks(path, mode, false, handle);
}

DosStatus WindowsDos::OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) {
  return OpenWithChecks(path, mode, true, handle);
}

DosStatus WindowsDos::ReadFile(DosHandle handle, void* buffer, std::size_t count,
                               std::size_t& got) {
  return ReadOpened(handle, nullptr, buffer, count, got);
}

DosStatus WindowsDos::ReadFileAt(DosHandle handle, std::int64_t offset, void* buffer,
                                 std::size_t count, std::size_t& got) {
  return ReadOpened(handle, &offset, buffer, count, got);
}

// The bytes are read into a buffer: a view of a mapped file would gain
// little where the speed goals are not measured.
DosStatus WindowsDos::ViewFileAt(DosHandle handle, std::int64_t offset, std::size_t count,
                                 const FileViewConsumer& use) {
  return ViewFileByReading(*this, handle, offset, count, use);
}

// Reads until count bytes or the end, at the file's position or, when
// offset is given, at that offset. The offset a read names leaves other
// threads' reads alone; on a handle opened for plain reads the system takes
// them one at a time.
DosStatus WindowsDos::ReadOpened(DosHandle handle, const std::int64_t* offset, void* buffer,
                                 std::size_t count, std::size_t& got) {
  got = 0;
  Open* file = Opened(handle);
  if (file == nullptr) return kDosInvalidHandle;
  char* data = static_cast<char*>(buffer);
  while (got < count) {
    OVERLAPPED position{};
    if (offset != nullptr) {
      const std::uint64_t at = static_cast<std::uint64_t>(*offset) + got;
      position.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
      position.OffsetHigh = static_cast<DWORD>(at >> 32);
    }
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(count - got, kMaxTransfer));
    if (!::ReadFile(file->handle, data + got, wanted, &read,
                    offset != nullptr ? &position : nullptr)) {
      if (::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_HANDLE_EOF) break;
      return LastError();
    }
    if (read == 0) break;
    got += read;
  }
  return kDosOk;
}

DosStatus WindowsDos::WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                                std::size_t& written) {
  written = 0;
  Open* file = Opened(handle);
  if (file == nullptr) return kDosInvalidHandle;
  const char* data = static_cast<const char*>(buffer);
  while (written < count) {
    // An offset of all ones writes at the file's end as it is at that moment,
    // whatever other writers added.
    OVERLAPPED at_end{};
    at_end.Offset = 0xFFFFFFFF;
    at_end.OffsetHigh = 0xFFFFFFFF;
    DWORD done = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(count - written, kMaxTransfer));
    if (!::WriteFile(file->handle, data + written, wanted, &done, file->append ? &at_end : nullptr))
      return LastError();
    if (done == 0) break;
    written += done;
  }
  return kDosOk;
}

DosStatus WindowsDos::SeekFile(DosHandle handle, std::int64_t position) {
  Open* file = Opened(handle);
  if (file == nullptr) return kDosInvalidHandle;
  LARGE_INTEGER to;
  to.QuadPart = position;
  return ::SetFilePointerEx(file->handle, to, nullptr, FILE_BEGIN) ? kDosOk : LastError();
}

DosStatus WindowsDos::FileSize(DosHandle handle, std::int64_t& size) {
  Open* file = Opened(handle);
  if (file == nullptr) return kDosInvalidHandle;
  LARGE_INTEGER value;
  if (!::GetFileSizeEx(file->handle, &value)) return LastError();
  size = value.QuadPart;
  return kDosOk;
}

DosStatus WindowsDos::TruncateFile(DosHandle handle, std::int64_t size) {
  Open* file = Opened(handle);
  if (file == nullptr) return kDosInvalidHandle;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  return ::SetFileInformationByHandle(file->handle, FileEndOfFileInfo, &end, sizeof end)
             ? kDosOk
             : LastError();
}

DosStatus WindowsDos::CommitFile(DosHandle handle) {
  Open* file = Opened(handle);
  if (file == nullptr) return kDosInvalidHandle;
  if (::FlushFileBuffers(file->handle)) return kDosOk;
  if (::GetLastError() != ERROR_ACCESS_DENIED) return LastError();
  // The system flushes only through a handle that may write: a file opened
  // for reading is flushed through a second one.
  HANDLE writable = ::ReOpenFile(file->handle, GENERIC_READ | GENERIC_WRITE, kShareAll, 0);
  if (writable == INVALID_HANDLE_VALUE) return LastError();
  const DosStatus status = ::FlushFileBuffers(writable) ? kDosOk : LastError();
  ::CloseHandle(writable);
  return status;
}

DosStatus WindowsDos::CloseFile(DosHandle handle) {
  auto opened = opened_.find(handle);
  if (opened == opened_.end()) return kDosInvalidHandle;
  const Open file = opened->second;
  opened_.erase(opened);
  if (!file.lock_name.empty()) GiveDirectoryLockUp(file.handle, file.lock_name);
  return ::CloseHandle(file.handle) ? kDosOk : LastError();
}

DosStatus WindowsDos::EraseFile(const std::string& path) {
  std::wstring native;
  if (!ToSystem(path, native)) return kDosFileNotFound;
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  const bool link = IsLinkAt(native, attributes);
  // Checked here too, where the file system would let an administrator
  // erase a read-only file.
  if (!link && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
    return kDosAccessDenied;
  // A link to a directory goes as a directory does; its target stays.
  const bool erased = link && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                          ? ::RemoveDirectoryW(native.c_str())
                          : ::DeleteFileW(native.c_str());
  return erased ? kDosOk : LastError();
}

DosStatus WindowsDos::EraseFileAsSpelled(const std::string& path) {
  std::wstring native;
  if (!ToSystem(path, native)) return kDosFileNotFound;
  // Letter case ignored, the name finds an entry spelled otherwise too:
  // that one is no entry of this spelling and stays.
  WIN32_FIND_DATAW data;
  HANDLE find =
      ::FindFirstFileExW(native.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return LastError();
  ::FindClose(find);
  if (LastComponent(native) != data.cFileName) return kDosFileNotFound;
  return EraseFile(path);
}

DosStatus WindowsDos::EraseOpenFile(DosHandle handle, const std::string& path) {
  // Closing costs no more than any close here, and an open file's name
  // would linger until its last handle goes.
  CloseFile(handle);
  return EraseFile(path);
}

DosStatus WindowsDos::GetFileAttributes(const std::string& path, std::uint16_t& attributes) {
  std::wstring native;
  if (!ToSystem(path, native)) return kDosFileNotFound;
  const DWORD system = ::GetFileAttributesW(native.c_str());
  if (system == INVALID_FILE_ATTRIBUTES) return LastError();
  std::uint16_t result = kAttrArchive;
  if (IsLinkAt(native, system))
    result = 0;
  else if ((system & FILE_ATTRIBUTE_DIRECTORY) != 0)
    result = kAttrDirectory;
  else if ((system & FILE_ATTRIBUTE_DEVICE) != 0)
    result = 0;
  if ((system & FILE_ATTRIBUTE_READONLY) != 0) result |= kAttrReadOnly;
  if (IsHidden(LastComponent(native), system)) result |= kAttrHidden;
  attributes = result;
  return kDosOk;
}

DosStatus WindowsDos::CreateNewFile(const std::string& path, DosHandle& handle) {
  handle = kNoHandle;
  std::wstring native;
  if (!ToSystem(path, native)) return kDosPathNotFound;
  // Taken for the name itself: a dangling link there counts as taken.
  HANDLE file =
      ::CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A directory of that name refuses access rather than saying it exists.
    if (error == ERROR_ACCESS_DENIED &&
        ::GetFileAttributesW(native.c_str()) != INVALID_FILE_ATTRIBUTES)
      return kDosFileExists;
    return DosStatusFromWin32Error(error);
  }
  handle = Adopt(file, false);
  return kDosOk;
}

DosStatus WindowsDos::LinkFile(const std::string& existing, const std::string& new_name) {
  std::wstring from, to;
  if (!ToSystem(existing, from)) return kDosFileNotFound;
  if (!ToSystem(new_name, to)) return kDosPathNotFound;
  if (::CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return kDosOk;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return kDosFileExists;
  // Another volume, or one without hard links (FAT): the caller copies.
  if (error == ERROR_NOT_SAME_DEVICE || error == ERROR_INVALID_FUNCTION ||
      error == ERROR_NOT_SUPPORTED)
    return kDosNotSameDevice;
  return DosStatusFromWin32Error(error);
}

DosStatus WindowsDos::ReplaceFile(const std::string& old_name, const std::string& new_name) {
  std::wstring from, to;
  if (!ToSystem(old_name, from)) return kDosFileNotFound;
  if (!ToSystem(new_name, to)) return kDosPathNotFound;
  const DWORD source = ::GetFileAttributesW(from.c_str());
  if (source == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((source & FILE_ATTRIBUTE_DIRECTORY) != 0 || IsLinkAt(from, source)) return kDosAccessDenied;
  const DWORD target = ::GetFileAttributesW(to.c_str());
  if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return kDosAccessDenied;
  // One rename on the volume: the old file is replaced, never erased first.
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? kDosOk : LastError();
}

DosStatus WindowsDos::ReplaceFileAsSpelled(const std::string& old_name,
                                           const std::string& new_name) {
  const DosStatus replaced = ReplaceFile(old_name, new_name);
  if (replaced != kDosOk) return replaced;
  // Letter case ignored, the replaced entry may keep its own spelling: a
  // rename from that spelling to the one asked for gives the name its case.
  std::wstring to;
  ToSystem(new_name, to);
  WIN32_FIND_DATAW data;
  HANDLE find =
      ::FindFirstFileExW(to.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return LastError();
  ::FindClose(find);
  const std::wstring_view wanted = LastComponent(to);
  if (wanted == data.cFileName) return kDosOk;
  const std::wstring spelled = to.substr(0, to.size() - wanted.size()) + data.cFileName;
  return ::MoveFileExW(spelled.c_str(), to.c_str(), 0) ? kDosOk : LastError();
}

DosStatus WindowsDos::LongRemoveDir(const std::string& path) {
  std::wstring native;
  if (!ToSystem(path, native)) return kDosPathNotFound;
  return ::RemoveDirectoryW(native.c_str()) ? kDosOk : LastError();
}

// The file system ignores letter case, so a name as spelled is the name.
DosStatus WindowsDos::MakeDirAsSpelled(const std::string& path) { return LongMakeDir(path); }

DosStatus WindowsDos::CreateNewFileAsSpelled(const std::string& path, DosHandle& handle) {
  return CreateNewFile(path, handle);
}

DosStatus WindowsDos::LinkFileAsSpelled(const std::string& existing, const std::string& new_name) {
  return LinkFile(existing, new_name);
}

DosStatus WindowsDos::CommitFilesAsSpelled(const std::vector<std::string>& paths) {
  // Flushing a whole volume takes an administrator: each file is flushed
  // on its own, then each directory that names one.
  std::vector<std::string> directories;
  for (const std::string& path : paths) {
    std::wstring native;
    if (!ToSystem(path, native)) return kDosPathNotFound;
    HANDLE file = ::CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    const DosStatus status = ::FlushFileBuffers(file) ? kDosOk : LastError();
    ::CloseHandle(file);
    if (status != kDosOk) return status;
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) directories.push_back(path.substr(0, slash + 1));
  }
  std::sort(directories.begin(), directories.end());
  directories.erase(std::unique(directories.begin(), directories.end()), directories.end());
  for (const std::string& directory : directories) {
    const DosStatus status = CommitDirectory(directory);
    if (status != kDosOk) return status;
  }
  return kDosOk;
}

DosStatus WindowsDos::CommitDirectory(const std::string& path) {
  std::wstring native;
  if (!ToSystem(path, native)) return kDosPathNotFound;
  // Flushing a directory needs a handle that may write to it.
  HANDLE directory = ::CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) {
    if (::GetLastError() != ERROR_ACCESS_DENIED) return LastError();
    // Not to be written by this user: nothing can be forced, only found.
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kDosOk : kDosPathNotFound;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  DosStatus status = kDosOk;
  if (!::GetFileInformationByHandle(directory, &info))
    status = LastError();
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    status = kDosPathNotFound;
  else if (!::FlushFileBuffers(directory)) {
    // A file system that cannot flush a directory keeps its entries in
    // order by itself (NTFS journals each change in turn), so that no later
    // erase outlives an earlier rename: that refusal is no failure.
    const DWORD error = ::GetLastError();
    if (error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED &&
        error != ERROR_ACCESS_DENIED)
      status = DosStatusFromWin32Error(error);
  }
  ::CloseHandle(directory);
  return status;
}

DosStatus WindowsDos::OpenOrCreateAppending(const std::string& path, DosHandle& handle) {
  handle = kNoHandle;
  std::wstring native;
  if (!ToSystem(path, native)) return kDosPathNotFound;
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
    return kDosAccessDenied;
  HANDLE file = ::CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  handle = Adopt(file, true);
  return kDosOk;
}

DosStatus WindowsDos::TryLockDirectory(const std::string& path, DosHandle& lock) {
  lock = kNoHandle;
  std::wstring native;
  if (!ToSystem(path, native)) return kDosPathNotFound;
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return kDosPathNotFound;
  std::string directory;
  const DosStatus found = LongGetShortPath(path, directory);
  if (found != kDosOk) return found;
  while (directory.size() > 1 && IsPathSeparator(directory.back())) directory.pop_back();
  void* mutex = nullptr;
  std::wstring name;
  const DosStatus status = TakeDirectoryLock(directory, mutex, name);
  if (status != kDosOk) return status;
  lock = Adopt(mutex, false);
  opened_[lock].lock_name = name;
  return kDosOk;
}

DosStatus WindowsDos::ExecuteCommand(const std::string& command, int& exit_code) {
  return RunThroughCmd(command, exit_code);
}

DosDateTime WindowsDos::Now() {
  SYSTEMTIME local;
  ::GetLocalTime(&local);
  return DosDateTime{local.wYear, local.wMonth,  local.wDay,
                     local.wHour, local.wMinute, local.wSecond};
}

std::int64_t WindowsDos::SecondsSince1970() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks;
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  // 100-nanosecond ticks since 1601.
  constexpr std::uint64_t kTicksPerSecond = 10000000;
  constexpr std::uint64_t kSeconds1601To1970 = 11644473600;
  return static_cast<std::int64_t>(ticks.QuadPart / kTicksPerSecond - kSeconds1601To1970);
}

void WindowsDos::Sleep(int milliseconds) { WaitUnlessStopped(milliseconds); }

std::uint64_t WindowsDos::LargestFreeBlock() { return MemoryTheProcessMayTake(); }

std::string WindowsDos::ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::string result;
  if (WideToCp866(PlainPath(path), result)) return result;
  // A directory named outside code page 866: its short name, when the volume
  // keeps short names.
  std::wstring short_path(path.size() + 1, L'\0');
  const DWORD length =
      ::GetShortPathNameW(path.c_str(), short_path.data(), static_cast<DWORD>(short_path.size()));
  if (length == 0 || length >= short_path.size()) return std::string();
  short_path.resize(length);
  return WideToCp866(PlainPath(short_path), result) ? result : std::string();
}

void WindowsDos::WriteConsoleLine(const std::string& text) {
  WriteConsoleText(ConsoleStream::kOutput, text);
}

void WindowsDos::WriteErrorLine(const std::string& text) {
  WriteConsoleText(ConsoleStream::kError, text);
}

// The node's files belong to whoever runs the service; Korven never refuses
// an administrator here.
bool WindowsDos::RunsAsSuperuser() { return false; }

std::string WindowsDos::OtherOwner(const std::string&) { return std::string(); }

std::string WindowsDos::UnreadableFileReason(const std::string& path) {
  std::wstring native;
  if (!ToSystem(path, native))
    return SystemMessage(path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME);
  HANDLE file = ::CreateFileW(native.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemMessage(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  std::string reason;
  if (!::GetFileInformationByHandle(file, &info))
    reason = SystemMessage(::GetLastError());
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    reason = "Is a directory";
  // A pipe or a device cannot be read again from its start, as the control
  // file is for each section.
  else if (::GetFileType(file) != FILE_TYPE_DISK)
    reason = "Not a regular file";
  ::CloseHandle(file);
  return reason;
}

void WindowsDos::DisableBreak() { CatchConsoleEvents(); }

bool WindowsDos::StopRequested() { return ConsoleStopRequested(); }
