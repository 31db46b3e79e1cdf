/*
 * Looks a file's path up in a flow file and appends pairs of file and ticket lines to it. The
 * lookup reads line by line and compares whole names, and it reports a flow file it cannot read
 * apart from one that lacks the name. The append builds all its lines in memory and writes them
 * with one call, so that a failed write can be cut back to the size measured beforehand.
 */
#include "outbound/flow_file.h"

#include <cstdint>

#include "dos/dos_file.h"
#include "dos/text_file.h"

namespace {

// Flow files name paths of any length.
constexpr LineRules kFlowLines{4096, true};

// True also for an empty file and for one whose size or last byte cannot be read, so that no stray
// line end is put in front of the new lines.
bool EndsWithLineEnd(Dos& dos, DosHandle handle) {
  std::int64_t size = 0;
  if (dos.FileSize(handle, size) != kDosOk || size == 0) return true;
  char last = '\n';
  std::size_t got = 0;
  dos.ReadFileAt(handle, size - 1, &last, 1, got);
  return got != 1 || last == '\n' || last == '\r';
}

}  // namespace

FlowLookup FlowFileNames(Dos& dos, const std::string& flow_file, const std::string& file,
                         DosStatus* status) {
  DosFile flow(dos);
  const DosStatus opened = flow.Open(flow_file, OpenMode::kRead);
  // No flow file means nothing is queued yet; status is left as the caller set it.
  if (opened == kDosFileNotFound) return FlowLookup::kNotNamed;
  if (status != nullptr) *status = opened;
  if (opened != kDosOk) return FlowLookup::kUnreadable;
  TextReader reader(flow);
  std::string line;
  while (reader.ReadLine(line, kFlowLines)) {
    std::string_view name = line;
    if (!name.empty() && (name[0] == '^' || name[0] == '#' || name[0] == '~'))
      name.remove_prefix(1);
    if (name == file) return FlowLookup::kNamed;
  }
  // A read error ends the loop just as the end of the file does, so "not named" needs a clean
  // reader status.
  if (status != nullptr) *status = reader.status();
  return reader.status() == kDosOk ? FlowLookup::kNotNamed : FlowLookup::kUnreadable;
}

DosStatus AppendToFlowFile(Dos& dos, const std::string& flow_file, const std::string& file,
                           const std::string& ticket) {
  return AppendToFlowFile(dos, flow_file, std::vector<std::string>{file},
                          std::vector<std::string>{ticket});
}

DosStatus AppendToFlowFile(Dos& dos, const std::string& flow_file,
                           const std::vector<std::string>& files,
                           const std::vector<std::string>& tickets) {
  DosHandle handle = kNoHandle;
  const DosStatus opened = dos.OpenOrCreateAppending(flow_file, handle);
  if (opened != kDosOk) return opened;
  std::int64_t size = 0;
  DosStatus status = dos.FileSize(handle, size);
  std::string lines = EndsWithLineEnd(dos, handle) ? "" : "\r\n";
  for (std::size_t i = 0; i < files.size() && i < tickets.size(); ++i)
    lines += "^" + files[i] + "\r\n^" + tickets[i] + "\r\n";
  // Stays 0 when the size could not be read, which keeps the cut below from using an unset size.
  std::size_t written = 0;
  if (status == kDosOk) status = dos.WriteFile(handle, lines.data(), lines.size(), written);
  if (status == kDosOk && written != lines.size()) status = kDosDiskFull;
  // A file line without its ticket would be sent again by the next try.
  if (status != kDosOk && written != 0) dos.TruncateFile(handle, size);
  if (status == kDosOk) status = dos.CommitFile(handle);
  const DosStatus closed = dos.CloseFile(handle);
  return status != kDosOk ? status : closed;
}
