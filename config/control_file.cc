#include "config/control_file.h"

namespace {

constexpr char kCommentStart = ';';

bool IsSkippedBeforeLine(int ch) { return ch >= 0 && ch <= ' ' && ch != kCtrlZ; }

}  // namespace

ControlFile::ControlFile(Dos& dos, const std::string& path) : path_(path), file_(dos) {
  if (dos.LargestFreeBlock() < kControlTableBytes) {
    Status = kCtlMemoryAllocationError;
    return;
  }
  entries_ = std::make_unique<ControlEntries>();
  if (!Reopen()) Status = kCtlFileNotFound;
}

bool ControlFile::Reopen() {
  reader_.reset();
  if (file_.Open(path_, OpenMode::kRead) != kDosOk) {
    file_.Close();
    return false;
  }
  reader_.emplace(file_);
  return true;
}

std::string ControlFile::Folded(const std::string& text) const {
  return FoldCase ? UpperCp866(text) : text;
}

bool ControlFile::NextLine(std::string& line) {
  TextReader& reader = *reader_;
  // Blank lines and leading control characters never count.
  while (IsSkippedBeforeLine(reader.Peek())) reader.Get();
  // Only the first 255 characters of a line count. A file saved by a Unix
  // editor ends its lines with LF alone.
  bool got = reader.ReadLine(line, LineRules{kShortStringMax, true});
  if (reader.status() != kDosOk) {
    // The file stays where the failed read left it; a fresh reader lets the
    // next search go on from there.
    reader_.emplace(file_);
    Status = kCtlReadError;
    return false;
  }
  if (!got) return false;
  std::size_t comment = line.find(kCommentStart);
  if (comment != std::string::npos) line.erase(comment);
  line = Trim(line);
  return true;
}

void ControlFile::FindSection(const std::string& name) {
  if (!IsOpen()) {
    Status = kCtlFileNotFound;
    return;
  }
  Status = kCtlOk;
  const std::string header = "[" + Folded(name) + "]";
  std::string line;
  while (NextLine(line)) {
    if (Folded(line) == header) {
      LoadSection();
      Reopen();
      return;
    }
  }
  // A read error leaves the file where it stopped; the next search goes on
  // from there.
  if (Status == kCtlReadError) return;
  Reopen();
  Status = kCtlSectionNotFound;
}

void ControlFile::LoadSection() {
  ControlEntries& entries = *entries_;
  entries.fill(ControlEntry{});
  std::size_t count = 0;
  std::string line;
  // The section runs to the end of the file; lines past the table's room are
  // read and dropped.
  while (NextLine(line)) {
    if (line.empty() || count == kMaxEntries) continue;
    ControlEntry& entry = entries[count++];
    std::size_t space = line.find(' ');
    if (space == std::string::npos) {
      entry.Value = line;
    } else {
      entry.Name = line.substr(0, space);
      entry.Value = Trim(std::string_view(line).substr(space + 1));
    }
  }
}

std::string ControlFile::GetVariable(const std::string& name) {
  return Folded(GetValueAsWritten(name));
}

std::string ControlFile::GetValueAsWritten(const std::string& name) {
  Status = kCtlVariableNotFound;
  if (!entries_) return std::string();
  const std::string wanted = Folded(name);
  for (const ControlEntry& entry : *entries_) {
    if (Folded(entry.Name) == wanted) {
      Status = kCtlOk;
      return entry.Value;
    }
  }
  return std::string();
}

std::string ControlFile::StatusText(std::int16_t code) {
  Status = kCtlOk;
  switch (code) {
    case kCtlOk: return "Ok";
    case kCtlMemoryAllocationError: return "Memory Allocation Error";
    case kCtlFileNotFound: return "File Not Found";
    case kCtlReadError: return "Read Error";
    case kCtlSectionNotFound: return "Section Not Found";
    case kCtlVariableNotFound: return "Variable Not Found";
    case kCtlParameterNotFound: return "Parameter Not Found";
    case kCtlInvalidValue: return "Invalid value";
    default: return "Unknown Error";
  }
}
