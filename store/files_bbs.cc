#include "store/files_bbs.h"

#include <cstddef>
#include <string>

#include "dos/dos_file.h"
#include "dos/paths.h"
#include "dos/text.h"
#include "dos/text_file.h"
#include "store/area_paths.h"
#include "store/list_scan.h"

namespace {

// "ECHOINFO.TXT Инфоpмация о " in code page 866 (with a Latin "p").
constexpr char kHeaderPrefix[] =
    "ECHOINFO.TXT \x88\xAD\xE4\xAE" "p\xAC\xA0\xE6\xA8\xEF \xAE ";

// Lines of a list are kept whole, and a list written by Unix tools, with
// LF alone, still reads as lines.
constexpr LineRules kListLines{0, true};
// A rewrite streams the whole list: it goes to the disk in blocks, not lines.
constexpr std::size_t kListWriteBuffer = 64 * 1024;

enum class CopyOutcome { kCopied, kFailed };

// Copies the lines of old_list to new_list without the entry of name and
// the continuation lines that belong to it.
CopyOutcome CopyWithoutEntry(DosFile& old_list, DosFile& new_list, const std::string& name) {
  const std::string wanted = UpperCp866(name);
  TextReader reader(old_list);
  TextWriter writer(new_list, kListWriteBuffer);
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
    if (writer.WriteLine(line) != kDosOk) return CopyOutcome::kFailed;
  }
  // A read error is no end of the list: what was not read would be lost.
  if (reader.status() != kDosOk) return CopyOutcome::kFailed;
  if (writer.Flush() != kDosOk) return CopyOutcome::kFailed;
  if (new_list.dos().CommitFile(new_list.handle()) != kDosOk) return CopyOutcome::kFailed;
  if (new_list.Close() != kDosOk) return CopyOutcome::kFailed;
  return CopyOutcome::kCopied;
}

void WriteEntry(DosFile& list, const Ticket& ticket, bool with_header) {
  TextWriter writer(list);
  // Failed writes are not reported: the entry is as complete as the disk
  // allowed.
  if (with_header) writer.WriteLine(Cut(kHeaderPrefix + ticket.Area));
  writer.WriteLine(Cut(ticket.FileName + " " + ticket.Desc));
  for (const ShortString& text : ticket.LDesc) {
    if (!text.empty()) writer.WriteLine(" >" + text);
  }
}

void Fail(RunContext& run, Ticket& ticket, const std::string& message) {
  run.log.LogError(message);
  ticket.ErrorFlag = true;
}

}  // namespace

bool RemoveListEntry(RunContext& run, const std::string& directory, const std::string& name) {
  const std::string list_path = directory + "/FILES.BBS";
  const std::string backup_path = directory + "/FILES.BAK";
  // A list without the entry, in the form the rewrite writes, would come out
  // of it byte for byte: it is left alone, and no rewrite of a long list is
  // spent on a file that was never listed. A FILES.BAK left over from a failed
  // rewrite is still reported.
  if (!directory.empty() && !RewriteWouldChangeList(run.dos, list_path, name) &&
      !LongPathExists(run.dos, backup_path))
    return true;
  // An empty directory would name the lists at the file system's root.
  if (directory.empty() || run.dos.RenameFile(list_path, backup_path) != kDosOk) {
    run.log.LogError("Cannot modify FILES.BBS file !");
    return false;
  }
  DosFile old_list(run.dos);
  DosFile new_list(run.dos);
  if (old_list.Open(backup_path, OpenMode::kRead) != kDosOk ||
      new_list.Create(list_path) != kDosOk ||
      CopyWithoutEntry(old_list, new_list, name) != CopyOutcome::kCopied) {
    // FILES.BAK keeps the old list.
    run.log.LogError("Cannot modify FILES.BBS file !");
    return false;
  }
  old_list.Close();
  run.dos.EraseFile(backup_path);
  return true;
}

void UpdateFilesBbs(RunContext& run, Ticket& ticket) {
  if (ticket.Desc.empty()) return;
  if (!IsPlainName(ticket.Area) || !IsPlainName(ticket.FileName)) {
    Fail(run, ticket, "Cannot modify FILES.BBS file !");
    return;
  }
  const std::string area = AreaDirectory(run.settings, ticket.Area);
  const std::string list_path = area + "/FILES.BBS";
  const ShortString short_area = ShortPathName(run.dos, area);
  DosFile list(run.dos);
  ShortString short_list = ShortPathName(run.dos, list_path);
  if (!short_list.empty()) {
    if (LongPathExists(run.dos, area + "/" + ticket.FileName)) {
      if (!RemoveListEntry(run, short_area, ticket.FileName)) {
        ticket.ErrorFlag = true;
        return;
      }
      // A rewritten list bears the name as Korven spells it.
      short_list = ShortPathName(run.dos, list_path);
    }
    if (list.OpenForAppend(short_list) != kDosOk) {
      Fail(run, ticket, "Cannot modify FILES.BBS file !");
      return;
    }
    WriteEntry(list, ticket, false);
    return;
  }
  if (short_area.empty() || list.Create(short_area + "/FILES.BBS") != kDosOk) {
    Fail(run, ticket, "Cannot create FILES.BBS file !");
    return;
  }
  WriteEntry(list, ticket, run.settings.CreateEchoInfo);
}
