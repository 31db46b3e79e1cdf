#include "config/control_file.h"

namespace {

constexpr char kCommentStart = ';';
// Editors on other systems start a UTF-8 file with this mark.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// A control file is a few kilobytes: a small block keeps each read cheap
// and fits when memory is short.
constexpr std::size_t kReadBlock = 4096;
// The largest file kept in memory between searches; a larger one is read
// again for every section.
constexpr std::size_t kKeptTextMax = 64 * 1024;

bool IsSkippedBeforeLine(int ch) { return ch >= 0 && ch <= ' ' && ch != kCtrlZ; }

// A content line as an entry: the name before the first space, the rest
// trimmed; a line of one word is a value alone.
ControlEntry EntryOf(const std::string& line, std::size_t line_number) {
  ControlEntry entry;
  entry.Line = line_number;
  const std::size_t space = line.find(' ');
  if (space == std::string::npos) {
    entry.Value = line;
  } else {
    entry.Name = line.substr(0, space);
    entry.Value = Trim(std::string_view(line).substr(space + 1));
  }
  return entry;
}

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
  line_number_ = 1;
  if (text_kept_) {
    reader_.emplace(text_);
    return true;
  }
  if (file_.Open(path_, OpenMode::kRead) != kDosOk) {
    file_.Close();
    return false;
  }
  reader_.emplace(file_, kReadBlock);
  text_.clear();
  reader_->CopyInto(text_, kKeptTextMax);
  // A search that stopped at a read error saw only part of the headers.
  if (!headers_complete_) headers_.clear();
  return true;
}

std::string ControlFile::Folded(const std::string& text) const {
  return FoldCase ? UpperCp866(text) : text;
}

bool ControlFile::NextLine(std::string& line, std::size_t& line_number) {
  TextReader& reader = *reader_;
  const bool at_file_start = line_number_ == 1;
  // Blank lines and leading control characters never count. A CR LF pair
  // ends one line, as do a CR or an LF alone.
  bool skipped = false;
  for (int ch = reader.Peek(); IsSkippedBeforeLine(ch); ch = reader.Peek()) {
    reader.Get();
    skipped = true;
    if (ch == '\n' || (ch == '\r' && reader.Peek() != '\n')) ++line_number_;
  }
  line_number = line_number_;
  // Only the first 255 characters of a line count. A file saved by a Unix
  // editor ends its lines with LF alone.
  bool got = reader.ReadLine(line, LineRules{kShortStringMax, true});
  if (reader.status() != kDosOk) {
    // The file stays where the failed read left it; a fresh reader lets the
    // next search go on from there.
    reader_.emplace(file_, kReadBlock);
    Status = kCtlReadError;
    return false;
  }
  if (!got) return false;
  ++line_number_;
  if (at_file_start && !skipped && line.starts_with(kByteOrderMark))
    line.erase(0, sizeof kByteOrderMark - 1);
  std::size_t comment = line.find(kCommentStart);
  if (comment != std::string::npos) line.erase(comment);
  // A tab separates words as a space does, wherever it stands.
  for (char& ch : line)
    if (ch == '\t') ch = ' ';
  line = Trim(line);
  if (!headers_complete_ && line.starts_with('['))
    headers_.push_back(ControlHeader{line, line_number});
  return true;
}

void ControlFile::CloseUntilNextSearch() {
  // A reader made afresh after a read error copies nothing.
  if (!text_kept_ && reader_->Copying() && reader_->status() == kDosOk) text_kept_ = true;
  reader_.reset();
  file_.Close();
  reopen_at_next_search_ = true;
}

template <typename Load>
void ControlFile::Search(const std::string& name, Load load) {
  if (reopen_at_next_search_) {
    reopen_at_next_search_ = false;
    Reopen();
  }
  if (!IsOpen()) {
    Status = kCtlFileNotFound;
    return;
  }
  Status = kCtlOk;
  const std::string header = "[" + Folded(name) + "]";
  std::string line;
  std::size_t line_number = 0;
  while (NextLine(line, line_number)) {
    if (Folded(line) == header) {
      load();
      // The section runs to the end of the file: every line was read.
      if (Status == kCtlOk) headers_complete_ = true;
      CloseUntilNextSearch();
      return;
    }
  }
  // A read error leaves the file where it stopped; the next search goes on
  // from there.
  if (Status == kCtlReadError) return;
  headers_complete_ = true;
  CloseUntilNextSearch();
  Status = kCtlSectionNotFound;
}

void ControlFile::FindSection(const std::string& name) {
  Search(name, [this] { LoadSection(); });
}

void ControlFile::FindSectionRows(const std::string& name, std::vector<ControlEntry>& rows) {
  rows.clear();
  Search(name, [this, &rows] {
    std::string line;
    std::size_t line_number = 0;
    bool in_section = true;
    // Read to the end all the same, so that every header is known.
    while (NextLine(line, line_number)) {
      if (line.starts_with('[')) in_section = false;
      if (line.empty() || !in_section) continue;
      rows.push_back(EntryOf(line, line_number));
    }
  });
}

void ControlFile::LoadSection() {
  ControlEntries& entries = *entries_;
  entries.fill(ControlEntry{});
  std::size_t count = 0;
  std::string line;
  std::size_t line_number = 0;
  // The section runs to the end of the file; lines past the table's room are
  // read and dropped.
  while (NextLine(line, line_number)) {
    if (line.empty() || count == kMaxEntries) continue;
    entries[count++] = EntryOf(line, line_number);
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
      found_line_ = entry.Line;
      return entry.Value;
    }
  }
  return std::string();
}

std::string ControlFile::StatusText(std::int16_t code) {
  Status = kCtlOk;
  switch (code) {
    case kCtlOk:
      return "Ok";
    case kCtlMemoryAllocationError:
      return "Memory Allocation Error";
    case kCtlFileNotFound:
      return "File Not Found";
    case kCtlReadError:
      return "Read Error";
    case kCtlSectionNotFound:
      return "Section Not Found";
    case kCtlVariableNotFound:
      return "Variable Not Found";
    case kCtlParameterNotFound:
      return "Parameter Not Found";
    case kCtlInvalidValue:
      return "Invalid value";
    default:
      return "Unknown Error";
  }
}
