/*
 * ListText settles its source once, in the constructor: diz_ is filled when the setting asks for
 * the DIZ and the archive gives text, and stays empty otherwise. Entry then needs only to see
 * whether diz_ is empty. ReadDizDescription does the reading, and turns a failure that is worth a
 * mention into one log line.
 */
#include "bbs/list_text.h"

#include <span>

#include "bbs/diz_text.h"
#include "bbs/zip_diz.h"
#include "dos/dos_file.h"
#include "store/area_paths.h"

namespace {

// A ticket with an empty Desc still has text when one line of its LDesc is filled.
bool HasOwnText(const Ticket& ticket) {
  if (!ticket.Desc.empty()) return true;
  for (const std::string& line : ticket.LDesc)
    if (!line.empty()) return true;
  return false;
}

bool NamesZip(const std::string& file_name) {
  return file_name.size() > 4 && UpperCp866(file_name.substr(file_name.size() - 4)) == ".ZIP";
}

// Why the archive gave no description, for the log; empty when it is no
// refusal but a file without one.
std::string RefusalReason(DizStatus status, const std::string& file_name) {
  switch (status) {
    case DizStatus::kNotAZip:
      // The name decides: plain text called D.ZIP is reported, the same bytes called NODEDIFF.A45
      // are not.
      return NamesZip(file_name) ? "it is no ZIP archive" : "";
    case DizStatus::kNoDiz:
    case DizStatus::kFound:
      return "";
    case DizStatus::kDamaged:
      return "the archive is damaged";
    case DizStatus::kEncrypted:
      return "it is encrypted";
    case DizStatus::kUnsupported:
      return "its compression or layout is not read";
    case DizStatus::kTooLarge:
      return "it is too large";
    case DizStatus::kUnreadable:
      return "the archive cannot be read";
  }
  return "";
}

}  // namespace

std::vector<std::string> ReadDizDescription(RunContext& run, const std::string& path,
                                            const std::string& file_name) {
  DosFile file(run.dos);
  std::int64_t size = 0;
  DizRead read;
  // Stands when the file cannot be opened or its size read, so that this is logged as well.
  read.status = DizStatus::kUnreadable;
  if (file.OpenRegular(path, OpenMode::kRead) == kDosOk &&
      run.dos.FileSize(file.handle(), size) == kDosOk) {
    const DosHandle handle = file.handle();
    read = ReadZipDiz(
        [&](std::int64_t offset, void* buffer, std::size_t count) -> std::int64_t {
          // Minus one reports a failed read; a short read gives the count that came.
          std::size_t got = 0;
          if (run.dos.ReadFileAt(handle, offset, buffer, count, got) != kDosOk) return -1;
          return static_cast<std::int64_t>(got);
        },
        size);
  }
  file.Close();
  std::vector<std::string> lines;
  if (read.status == DizStatus::kFound) lines = DizLines(read.text);
  std::string reason = RefusalReason(read.status, file_name);
  // A DIZ with only blanks or control bytes is found but gives no lines, and needs its own reason.
  if (read.status == DizStatus::kFound && lines.empty()) reason = "it holds no text";
  if (!reason.empty())
    run.log.LogLine(">>> FILE_ID.DIZ of " + file_name + " not used: " + reason +
                    "; the ticket's description is listed.");
  return lines;
}

ListText::ListText(RunContext& run, const Ticket& ticket) : ticket_(ticket) {
  const DizUse use = DizUseFor(run.settings.FileIdDiz, ticket.Area);
  if (use == DizUse::kOff || (use == DizUse::kMissing && HasOwnText(ticket))) return;
  const std::string path =
      ticket.FileStored ? AreaDirectory(run.settings.EchosPath, ticket.Area) + "/" + ticket.FileName
                        : ticket.FilePath;
  diz_ = ReadDizDescription(run, path, ticket.FileName);
  if (!diz_.empty())
    run.log.LogLine(">>> Description of " + ticket.FileName + " taken from its FILE_ID.DIZ.");
}

ListEntry ListText::Entry() const {
  // The spans point into the ticket and into diz_, so both must outlive the entry. With a single
  // DIZ line subspan(1) is empty.
  if (diz_.empty()) return ListEntry{ticket_.Desc, std::span<const std::string>(ticket_.LDesc)};
  return ListEntry{diz_.front(), std::span<const std::string>(diz_).subspan(1)};
}
