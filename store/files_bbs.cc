#include "store/files_bbs.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dos_file.h"
#include "dos/text_file.h"
#include "store/list_scan.h"
#include "store/staged_file.h"
#include "store/store_session.h"

namespace {

// "ECHOINFO.TXT Инфоpмация о " in code page 866 (with a Latin "p").
constexpr char kHeaderPrefix[] =
    "ECHOINFO.TXT \x88\xAD\xE4\xAE" "p\xAC\xA0\xE6\xA8\xEF \xAE ";
constexpr char kCannotModify[] = "Cannot modify FILES.BBS file !";

// Lines of a list are kept whole, and a list written by Unix tools, with
// LF alone, still reads as lines.
constexpr LineRules kListLines{0, true};
// A rewrite streams the whole list: it goes to the disk in blocks, not lines.
constexpr std::size_t kListWriteBuffer = 64 * 1024;

enum class ListState { kMissing, kWritable, kUnchangeable, kUnknown };

ListState StateOf(RunContext& run, const std::string& list_path) {
  std::uint16_t attributes = 0;
  const DosStatus status = run.dos.GetFileAttributes(list_path, attributes);
  if (status == kDosFileNotFound || status == kDosPathNotFound) return ListState::kMissing;
  if (status != kDosOk) return ListState::kUnknown;
  // A directory, a link or a device of that name is no list to write.
  if ((attributes & kAttrArchive) == 0 || (attributes & kAttrReadOnly) != 0)
    return ListState::kUnchangeable;
  return ListState::kWritable;
}

// Copies the lines of old_list to writer without the entry of name and the
// continuation lines that belong to it. False when a read or write failed.
bool CopyWithoutEntry(DosFile& old_list, TextWriter& writer, const std::string& name) {
  const std::string wanted = UpperCp866(name);
  TextReader reader(old_list);
  bool dropping = false;
  std::string line;
  while (reader.ReadLine(line, kListLines)) {
    std::string rest = line;
    const std::string word = TakeFirstWord(rest);
    if (dropping && word.empty()) continue;
    // The first entry after a dropped one is kept without a comparison.
    if (!dropping && UpperCp866(word) == wanted) {
      dropping = true;
      continue;
    }
    dropping = false;
    if (writer.WriteLine(line) != kDosOk) return false;
  }
  // A read error is no end of the list: what was not read would be lost.
  return reader.status() == kDosOk;
}

// The entry's lines, each with its line end.
std::string EntryText(const std::string& file_name, const ListEntry& entry) {
  std::string text = Cut(file_name + " " + entry.desc) + "\r\n";
  for (const std::string& line : entry.ldesc) {
    if (!line.empty()) text += " >" + line + "\r\n";
  }
  return text;
}

// Writes the entry; false when a write failed.
bool WriteEntry(TextWriter& writer, const std::string& file_name, const ListEntry& entry) {
  const std::string text = EntryText(file_name, entry);
  // The text's last line end is the writer's own.
  return writer.WriteLine(text.substr(0, text.size() - 2)) == kDosOk;
}

// Rewrites the list without the entry of name, with new_entry (when given)
// at its end, under a temporary name that replaces the list once on disk.
bool RewriteList(RunContext& run, const std::string& directory, const std::string& list_path,
                 const std::string& name, const ListEntry* new_entry) {
  DosFile old_list(run.dos);
  StagedFile new_list(run, directory, kListTemporary);
  if (old_list.OpenRegular(list_path, OpenMode::kRead) != kDosOk ||
      new_list.Create() != kDosOk)
    return false;
  TextWriter writer(new_list.file(), kListWriteBuffer);
  if (!CopyWithoutEntry(old_list, writer, name)) return false;
  if (new_entry != nullptr && !WriteEntry(writer, name, *new_entry)) return false;
  old_list.Close();
  return writer.Flush() == kDosOk && new_list.Commit() == kDosOk &&
         new_list.Install(list_path, true) == kDosOk;
}

// After an append that failed with written bytes of it in the list, which
// ended at end before: those bytes are cut off again, but only while they
// are the list's last. Nothing was written, or another writer appended
// around them: then nothing is cut, since that would cut the other
// writer's lines too.
void CutFailedAppend(RunContext& run, DosFile& list, std::int64_t end, std::size_t written) {
  std::int64_t size = 0;
  if (written == 0 || run.dos.FileSize(list.handle(), size) != kDosOk ||
      size != end + static_cast<std::int64_t>(written))
    return;
  run.dos.TruncateFile(list.handle(), end);
}

// Appends the entry in one write to list, opened for appending when it is
// not open; what a failed write left of the entry is cut off again, so the
// list ends as it was. The end is remembered, so that the next append to
// the list in this run need not look for a Ctrl-Z again.
bool AppendEntry(RunContext& run, DosFile& list, const std::string& list_path,
                 const std::string& file_name, const ListEntry& entry) {
  if (!list.IsOpen() && list.OpenRegular(list_path, OpenMode::kAppend) != kDosOk) return false;
  const std::int64_t known_end = run.store != nullptr ? run.store->ListEnd(list_path) : -1;
  std::int64_t end = 0;
  if (list.CutEndOfText(known_end, end) != kDosOk) return false;
  const std::string text = EntryText(file_name, entry);
  std::size_t written = 0;
  const DosStatus status = run.dos.WriteFile(list.handle(), text.data(), text.size(), written);
  if (status != kDosOk || written != text.size()) {
    CutFailedAppend(run, list, end, written);
    return false;
  }
  NoteFileChanged(run, list_path);
  if (run.store != nullptr)
    run.store->SetListEnd(list_path, end + static_cast<std::int64_t>(text.size()));
  return list.Close() == kDosOk;
}

// Opens the list for appending; what the open meets tells the list's state.
// A list that does not open is looked at again, for the exact reason.
ListState OpenList(RunContext& run, const std::string& list_path, DosFile& list) {
  if (list.OpenRegular(list_path, OpenMode::kAppend) == kDosOk) return ListState::kWritable;
  const ListState state = StateOf(run, list_path);
  return state == ListState::kWritable ? ListState::kUnknown : state;
}

// Makes a new list, with the area's header first when asked for.
bool CreateList(RunContext& run, const StoreTarget& target, const std::string& list_path,
                const ListEntry& entry) {
  StagedFile list(run, target.directory, kListTemporary);
  if (list.Create() != kDosOk) return false;
  TextWriter writer(list.file(), kListWriteBuffer);
  if (run.settings.CreateEchoInfo && writer.WriteLine(Cut(kHeaderPrefix + target.area)) != kDosOk)
    return false;
  if (!WriteEntry(writer, target.file_name, entry) || writer.Flush() != kDosOk) return false;
  if (list.Install(list_path, false) != kDosOk) return false;
  NoteFileChanged(run, list_path);
  return true;
}

StoreStatus Fail(RunContext& run, StoreStatus status, const char* message) {
  run.log.LogError(message);
  return status;
}

}  // namespace

bool RemoveListEntry(RunContext& run, const std::string& directory, const std::string& name) {
  const std::string list_path = directory + "/FILES.BBS";
  // A list without the entry, in the form the rewrite writes, would come out
  // of it byte for byte: it is left alone, and no rewrite of a long list is
  // spent on a file that was never listed.
  const ListState state = StateOf(run, list_path);
  if (state == ListState::kWritable && !RewriteWouldChangeList(run.dos, list_path, name))
    return true;
  if (state != ListState::kWritable ||
      !RewriteList(run, directory, list_path, name, nullptr)) {
    run.log.LogError(kCannotModify);
    return false;
  }
  return true;
}

StoreStatus UpdateFilesBbs(RunContext& run, const StoreTarget& target, const ListEntry& entry,
                           PriorEntry prior) {
  if (entry.desc.empty()) return StoreStatus::kDone;
  const std::string list_path = target.directory + "/FILES.BBS";
  DosFile list(run.dos);
  switch (OpenList(run, list_path, list)) {
    case ListState::kMissing:
      if (CreateList(run, target, list_path, entry)) return StoreStatus::kDone;
      return Fail(run, StoreStatus::kUnfinished, "Cannot create FILES.BBS file !");
    case ListState::kUnchangeable:
      return Fail(run, StoreStatus::kFailed, kCannotModify);
    case ListState::kUnknown:
      return Fail(run, StoreStatus::kUnfinished, kCannotModify);
    case ListState::kWritable:
      break;
  }
  // An older entry of the file's name goes (when the file is in the area, as
  // it is once placed); the new entry joins the list's end in the same step.
  // A lookup that fails is no absent file: the entry would be doubled.
  bool rewrite = false;
  if (prior == PriorEntry::kPossible) {
    list.Close();
    std::uint16_t attributes = 0;
    const DosStatus file_found =
        run.dos.GetFileAttributes(target.directory + "/" + target.file_name, attributes);
    if (file_found != kDosOk && file_found != kDosFileNotFound)
      return Fail(run, StoreStatus::kUnfinished, kCannotModify);
    rewrite = file_found == kDosOk && RewriteWouldChangeList(run.dos, list_path, target.file_name);
  }
  const bool written = rewrite
                           ? RewriteList(run, target.directory, list_path, target.file_name, &entry)
                           : AppendEntry(run, list, list_path, target.file_name, entry);
  if (written) return StoreStatus::kDone;
  return Fail(run, StoreStatus::kUnfinished, kCannotModify);
}
