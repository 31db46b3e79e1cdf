#include "store/files_bbs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "dos/dos_file.h"
#include "dos/text_file.h"
#include "store/area_cache.h"
#include "store/host_refusal.h"
#include "store/list_scan.h"
#include "store/staged_file.h"
#include "store/store_journal.h"

namespace {

// "ECHOINFO.TXT Инфоpмация о " in code page 866 (with a Latin "p").
constexpr char kHeaderPrefix[] =
    "ECHOINFO.TXT \x88\xAD\xE4\xAE"
    "p\xAC\xA0\xE6\xA8\xEF \xAE ";
constexpr char kCannotModify[] = "Cannot modify FILES.BBS file !";

// A rewrite streams the whole list: it goes to the disk in blocks, not lines.
constexpr std::size_t kListWriteBuffer = 64 * 1024;

enum class ListState { kMissing, kWritable, kUnchangeable, kUnknown };

ListState StateOf(const StoreContext& store, const std::string& list_path) {
  std::uint16_t attributes = 0;
  const DosStatus status = store.dos.GetFileAttributes(list_path, attributes);
  if (status == kDosFileNotFound || status == kDosPathNotFound) return ListState::kMissing;
  if (status != kDosOk) return ListState::kUnknown;
  // A directory, a link or a device of that name is no list to write.
  if ((attributes & kAttrArchive) == 0 || (attributes & kAttrReadOnly) != 0)
    return ListState::kUnchangeable;
  return ListState::kWritable;
}

// The entry's lines, each with line_end; a file without a description is
// listed by its name alone.
std::string EntryText(const std::string& file_name, const ListEntry& entry, const char* line_end) {
  std::string text = entry.desc.empty() ? file_name : Cut(file_name + " " + entry.desc);
  text += line_end;
  for (const std::string& line : entry.ldesc) {
    if (!line.empty()) text += " >" + line + line_end;
  }
  return text;
}

// Gathers the new list's bytes and writes them in blocks.
class BlockWriter {
 public:
  explicit BlockWriter(DosFile& file) : file_(file) {}
  bool Write(std::string_view bytes) {
    pending_.append(bytes);
    written_ += static_cast<std::int64_t>(bytes.size());
    return pending_.size() < kListWriteBuffer || Flush();
  }
  bool Flush() {
    status_ = WriteAll(file_, pending_.data(), pending_.size());
    pending_.clear();
    return status_ == kDosOk;
  }
  std::int64_t written() const { return written_; }
  // The failed write's status; kDosOk while none failed.
  DosStatus status() const { return status_; }

 private:
  DosFile& file_;
  std::string pending_;
  std::int64_t written_ = 0;
  DosStatus status_ = kDosOk;
};

// Copies the old list's lines to writer, in the list's line-end style,
// without the entries of the names in dropped (upper-cased) and their
// continuation lines; index receives the names kept. False when a read or
// a write failed: what was not read would be lost. read_status: the failed
// read's status.
bool CopyWithoutEntries(Dos& dos, DosFile& old_list, BlockWriter& writer,
                        const std::unordered_set<std::string>& dropped, ListIndex& index,
                        DosStatus& read_status) {
  const std::string line_end = index.LineEnd();
  bool dropping = false;
  ListLineSplitter splitter([&](std::string_view line) {
    const std::string_view word = FirstWord(line);
    if (!word.empty()) {
      dropping = dropped.count(UpperCp866(word)) != 0;
      if (!dropping) index.keys.Insert(NameKey(word));
    }
    if (dropping) return true;
    return writer.Write(line) && writer.Write(line_end);
  });
  std::string block(kListWriteBuffer, '\0');
  for (std::int64_t offset = 0; !splitter.ended();) {
    std::size_t got = 0;
    read_status = dos.ReadFileAt(old_list.handle(), offset, block.data(), block.size(), got);
    if (read_status != kDosOk) return false;
    if (got == 0) break;
    offset += static_cast<std::int64_t>(got);
    if (!splitter.Take(std::string_view(block.data(), got))) return false;
  }
  return splitter.Finish();
}

// Rewrites the list without the entries of dropped, with the new entry (if
// any) at its end, under a temporary name that replaces the list once on
// disk. index describes the list as read and, on success, as written.
bool RewriteList(const StoreContext& store, const StoreTarget& target, const std::string& list_path,
                 const std::unordered_set<std::string>& dropped, const ListEntry* entry,
                 ListIndex& index, HostRefusal& refusal) {
  DosFile old_list(store.dos);
  StagedFile new_list(store, target.directory, kListTemporary);
  if (!refusal.Check(list_path, old_list.OpenRegular(list_path, OpenMode::kRead)) ||
      !refusal.Check(new_list.path(), new_list.Create()))
    return false;
  ListIndex written;
  written.lf_only = index.lf_only;
  BlockWriter writer(new_list.file());
  DosStatus read_status = kDosOk;
  if (!CopyWithoutEntries(store.dos, old_list, writer, dropped, written, read_status) ||
      (entry != nullptr && !writer.Write(EntryText(target.file_name, *entry, written.LineEnd()))) ||
      !writer.Flush()) {
    if (refusal.Check(list_path, read_status)) refusal.Check(new_list.path(), writer.status());
    return false;
  }
  old_list.Close();
  if (!refusal.Check(new_list.path(), new_list.Commit()) ||
      !refusal.Check(list_path, new_list.Install(list_path, InstallMode::kReplace)))
    return false;
  if (entry != nullptr) written.Added(target.file_name);
  written.size = writer.written();
  index = std::move(written);
  return true;
}

// After an append that failed with written bytes of it in the list, which
// ended at end before: those bytes are cut off again, but only while they
// are the list's last. Nothing was written, or another writer appended
// around them: then nothing is cut, since that would cut the other
// writer's lines too.
void CutFailedAppend(const StoreContext& store, DosFile& list, std::int64_t end,
                     std::size_t written) {
  std::int64_t size = 0;
  if (written == 0 || store.dos.FileSize(list.handle(), size) != kDosOk ||
      size != end + static_cast<std::int64_t>(written))
    return;
  store.dos.TruncateFile(list.handle(), end);
}

// Appends the entry in one write to list, open for appending and in the
// form a rewrite writes: a last line without its line end gets one first.
// What a failed write left of it is cut off again, so the list ends as it
// was.
bool AppendEntry(const StoreContext& store, DosFile& list, const std::string& list_path,
                 const std::string& file_name, const ListEntry& entry, ListIndex& index,
                 HostRefusal& refusal) {
  std::string text = index.last_line_open ? index.LineEnd() : "";
  text += EntryText(file_name, entry, index.LineEnd());
  std::size_t written = 0;
  DosStatus status = store.dos.WriteFile(list.handle(), text.data(), text.size(), written);
  if (status == kDosOk && written != text.size()) status = kDosDiskFull;
  if (!refusal.Check(list_path, status)) {
    CutFailedAppend(store, list, index.size, written);
    return false;
  }
  NoteFileChanged(store, list_path);
  index.size += static_cast<std::int64_t>(text.size());
  index.last_line_open = false;
  index.Added(file_name);
  return refusal.Check(list_path, list.Close());
}

// Opens the list for appending; what the open meets tells the list's state.
// A list that does not open is looked at again, for the exact reason.
ListState OpenList(const StoreContext& store, const std::string& list_path, DosFile& list,
                   HostRefusal& refusal) {
  if (refusal.Check(list_path, list.OpenRegular(list_path, OpenMode::kAppend)))
    return ListState::kWritable;
  const ListState state = StateOf(store, list_path);
  return state == ListState::kWritable ? ListState::kUnknown : state;
}

// Makes a new list, with the area's header first when asked for.
bool CreateList(const StoreContext& store, const StoreTarget& target, const std::string& list_path,
                const ListEntry& entry, ListIndex& index, HostRefusal& refusal) {
  StagedFile list(store, target.directory, kListTemporary);
  if (!refusal.Check(list.path(), list.Create())) return false;
  index = ListIndex();
  BlockWriter writer(list.file());
  if (store.create_echo_info) {
    const std::string header = Cut(kHeaderPrefix + target.area);
    index.Added(FirstWord(header));
    if (!writer.Write(header + index.LineEnd())) {
      refusal.Check(list.path(), writer.status());
      return false;
    }
  }
  if (!writer.Write(EntryText(target.file_name, entry, index.LineEnd())) || !writer.Flush()) {
    refusal.Check(list.path(), writer.status());
    return false;
  }
  if (!refusal.Check(list_path, list.Install(list_path, InstallMode::kNew))) return false;
  NoteFileChanged(store, list_path);
  index.Added(target.file_name);
  index.size = writer.written();
  return true;
}

StoreStatus Fail(const StoreContext& store, StoreStatus status, const char* message) {
  store.log.LogError(message);
  return status;
}

// The list could not be made or changed for a fault of the node: the
// ticket waits, with the refused path and the host's reason.
StoreStatus WaitForList(const StoreContext& store, const char* message,
                        const HostRefusal& refusal) {
  store.log.LogError(message);
  LogHostRefusal(store.log, refusal);
  return StoreStatus::kUnfinished;
}

// The index of the list open as list: the one this run keeps, while the
// list still has the size this run left it at, else read now into the
// run's (or, without a run's session, into local). Null when the list
// could not be read.
ListIndex* IndexOf(const StoreContext& store, const std::string& list_path, DosFile& list,
                   ListIndex& local, HostRefusal& refusal) {
  std::int64_t size = 0;
  if (!refusal.Check(list_path, store.dos.FileSize(list.handle(), size))) return nullptr;
  ListIndex* kept = store.areas != nullptr ? store.areas->ListIndexOf(list_path) : nullptr;
  if (kept != nullptr && kept->size == size) return kept;
  ListIndex& index = store.areas != nullptr ? store.areas->NewListIndex(list_path) : local;
  if (ScanList(store.dos, list.handle(), size, index)) return &index;
  refusal.Check(list_path, kDosReadFault);
  return nullptr;
}

ListIndex& IndexToFill(const StoreContext& store, const std::string& list_path, ListIndex& local) {
  return store.areas != nullptr ? store.areas->NewListIndex(list_path) : local;
}

// Changes the list open as list for appending: the entry is appended, or
// the list rewritten when it may hold an entry to drop or is not in the
// form a rewrite writes. False, with refusal filled, when that failed.
bool ChangeList(const StoreContext& store, const StoreTarget& target, const std::string& list_path,
                DosFile& list, const ListEntry& entry, const std::vector<std::string>& replaced,
                ListIndex& local, HostRefusal& refusal) {
  ListIndex* index = IndexOf(store, list_path, list, local, refusal);
  if (index == nullptr) return false;
  std::unordered_set<std::string> dropped{UpperCp866(target.file_name)};
  for (const std::string& name : replaced) dropped.insert(UpperCp866(name));
  bool rewrite = !index->rewritten_form;
  for (const std::string& name : dropped) rewrite = rewrite || index->MayList(name);
  // A list with nothing to drop, in the form a rewrite writes, only grows.
  if (!rewrite)
    return AppendEntry(store, list, list_path, target.file_name, entry, *index, refusal);
  list.Close();
  return RewriteList(store, target, list_path, dropped, &entry, *index, refusal);
}

}  // namespace

StoreStatus UpdateFilesBbs(const StoreContext& store, const StoreTarget& target,
                           const ListEntry& entry, const std::vector<std::string>& replaced) {
  const std::string list_path = target.directory + "/FILES.BBS";
  DosFile list(store.dos);
  ListIndex local;
  HostRefusal refusal;
  switch (OpenList(store, list_path, list, refusal)) {
    case ListState::kMissing:
      if (CreateList(store, target, list_path, entry, IndexToFill(store, list_path, local),
                     refusal))
        return StoreStatus::kDone;
      if (store.areas != nullptr) store.areas->DropListIndex(list_path);
      return WaitForList(store, "Cannot create FILES.BBS file !", refusal);
    case ListState::kUnchangeable:
      return Fail(store, StoreStatus::kFailed, kCannotModify);
    case ListState::kUnknown:
      return WaitForList(store, kCannotModify, refusal);
    case ListState::kWritable:
      break;
  }
  const bool written = ChangeList(store, target, list_path, list, entry, replaced, local, refusal);
  if (written) return StoreStatus::kDone;
  // What the run knew of the list may be wrong now: the next ticket reads it.
  if (store.areas != nullptr) store.areas->DropListIndex(list_path);
  return WaitForList(store, kCannotModify, refusal);
}

StoreStatus RemoveListEntries(const StoreContext& store, const StoreTarget& target,
                              const std::vector<std::string>& names) {
  const std::string list_path = target.directory + "/FILES.BBS";
  DosFile list(store.dos);
  ListIndex local;
  HostRefusal refusal;
  switch (OpenList(store, list_path, list, refusal)) {
    case ListState::kMissing:
      return StoreStatus::kDone;
    case ListState::kUnchangeable:
      return Fail(store, StoreStatus::kFailed, kCannotModify);
    case ListState::kUnknown:
      return WaitForList(store, kCannotModify, refusal);
    case ListState::kWritable:
      break;
  }
  ListIndex* index = IndexOf(store, list_path, list, local, refusal);
  std::unordered_set<std::string> dropped;
  for (const std::string& name : names) dropped.insert(UpperCp866(name));
  if (index != nullptr) {
    list.Close();
    if (RewriteList(store, target, list_path, dropped, nullptr, *index, refusal))
      return StoreStatus::kDone;
  }
  if (store.areas != nullptr) store.areas->DropListIndex(list_path);
  return WaitForList(store, kCannotModify, refusal);
}
