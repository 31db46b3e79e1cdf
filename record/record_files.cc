#include "record/record_files.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "dos/calendar.h"
#include "dos/dos_file.h"
#include "dos/text.h"
#include "dos/text_file.h"

namespace {

constexpr char kRecordDirectory[] = "record/";
constexpr char kVersionName[] = "VERSION";
constexpr char kPrunedName[] = "PRUNED";
constexpr char kVersionPrefix[] = "Korven record ";
constexpr char kMadeName[] = ".korven-tmp.record";
constexpr char kRewriteName[] = ".korven-tmp.prune";
constexpr char kSegmentsDirectory[] = "SEGMENTS/";
constexpr char kEarlierJournalName[] = "JOURNAL.TXT";  // in a version 1 record
constexpr char kSegmentMadeName[] = ".korven-tmp.segment";
constexpr char kSegmentExtension[] = ".SEG";
constexpr std::size_t kSegmentNumberDigits = 8;
constexpr std::uint32_t kFileCount = 4096;
// Segments are merged into the files before a query would read more than
// this many of them, or a run hold more than this many bytes of them.
constexpr std::size_t kMergeSegments = 8;
constexpr std::int64_t kMergeBytes = 32 << 20;

// The number of a segment's name "NNNNNNNN.SEG"; -1 for any other name.
long long SegmentNumber(const std::string& name) {
  if (name.size() != kSegmentNumberDigits + sizeof kSegmentExtension - 1 ||
      !name.ends_with(kSegmentExtension))
    return -1;
  long long number = 0;
  for (std::size_t i = 0; i < kSegmentNumberDigits; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

std::string TwoDigits(int value) { return PadLeftZero(IntToText(value), 2); }

// FNV-1a over the name in upper case: names that differ only in letter
// case share their file, as they share their place in an area.
std::uint32_t NameHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (char ch : name) {
    hash ^= UpperCp866(static_cast<unsigned char>(ch));
    hash *= 16777619u;
  }
  return hash;
}

// The version a VERSION text names; 0 when it names none.
int VersionOf(const std::string& text) {
  if (!text.starts_with(kVersionPrefix)) return 0;
  int version = 0;
  for (std::size_t i = sizeof kVersionPrefix - 1; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r' || ch == '\n') break;
    if (ch < '0' || ch > '9' || version > 99999) return 0;
    version = version * 10 + (ch - '0');
  }
  return version;
}

// Whether name is written in the record as it is: no byte of it escaped.
bool WrittenAsIs(std::string_view name) {
  for (char ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7f || ch == '\\') return false;
  }
  return !name.empty();
}

// Every whole entry of text, in order; damaged counts the lines passed over.
// With a name, only the lines that hold it in some letter case are read:
// the others are the entries of other names that share the file.
void ParseLines(const std::string& text, std::vector<RecordEntry>& entries, std::size_t* damaged,
                std::string_view name = std::string_view()) {
  std::string upper_text, upper_name;
  if (WrittenAsIs(name)) {
    upper_text = UpperCp866(text);
    upper_name = UpperCp866(name);
  }
  std::size_t start = 0;
  RecordEntry entry;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without its line feed was cut short.
    const bool whole = end != std::string::npos;
    if (!whole) end = text.size();
    if (!upper_name.empty()) {
      const std::size_t held = upper_text.find(upper_name, start);
      if (held == std::string::npos) break;
      if (held > end) {
        start = upper_text.rfind('\n', held) + 1;
        continue;
      }
    }
    if (whole && DecodeEntry(std::string_view(text).substr(start, end - start), entry))
      entries.push_back(std::move(entry));
    else if (damaged != nullptr)
      ++*damaged;
    start = end + 1;
  }
}

bool WriteFileText(Dos& dos, const std::string& path, const std::string& text) {
  DosFile file(dos);
  if (file.CreateNew(path) != kDosOk) return false;
  const bool written =
      WriteAll(file, text.data(), text.size()) == kDosOk && dos.CommitFile(file.handle()) == kDosOk;
  return file.Close() == kDosOk && written;
}

}  // namespace

std::string RecordTime(const DosDateTime& time) {
  return PadLeftZero(IntToText(time.year), 4) + "-" + TwoDigits(time.month) + "-" +
         TwoDigits(time.day) + " " + TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" +
         TwoDigits(time.second);
}

long long RecordDay(std::string_view time) {
  if (time.size() < 10 || time[4] != '-' || time[7] != '-') return -1;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (int k = 0; k < 3; ++k) {
    for (std::size_t i = 0; i < lengths[k]; ++i) {
      const char ch = time[starts[k] + i];
      if (ch < '0' || ch > '9') return -1;
      parts[k] = parts[k] * 10 + (ch - '0');
    }
  }
  if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) return -1;
  return DaysFromCivil(parts[0], parts[1], parts[2]);
}

RecordFiles::RecordFiles(Dos& dos, const std::string& state_directory)
    : dos_(dos),
      state_directory_(state_directory),
      directory_(state_directory + kRecordDirectory),
      segments_(directory_ + kSegmentsDirectory) {}

RecordState RecordFiles::Open(bool make) {
  std::uint16_t attributes = 0;
  if (dos_.GetFileAttributes(state_directory_, attributes) != kDosOk ||
      (attributes & kAttrDirectory) == 0)
    return state_ = RecordState::kMissing;
  const bool state_read_only = (attributes & kAttrReadOnly) != 0;
  std::string version;
  bool missing = false;
  if (!ReadWhole(directory_ + kVersionName, version, missing) && !missing)
    return state_ = RecordState::kUnwritable;
  if (missing) {
    if (dos_.GetFileAttributes(directory_, attributes) == kDosOk)
      return state_ = RecordState::kGarbage;
    if (!make) return state_ = RecordState::kEmpty;
    // Korven's read-only rule is the owner's write bit, for root too.
    if (state_read_only) return state_ = RecordState::kUnwritable;
    // Made whole under a temporary name, so that no reader or later run
    // ever meets a record without its VERSION.
    const std::string made = state_directory_ + kMadeName + "/";
    dos_.EraseFile(made + kVersionName);
    dos_.LongRemoveDir(made);
    if (dos_.LongMakeDir(made) != kDosOk ||
        !WriteFileText(dos_, made + kVersionName,
                       kVersionPrefix + IntToText(kRecordVersion) + "\n") ||
        dos_.Rename(made, directory_) != kDosOk)
      return state_ = RecordState::kUnwritable;
    return state_ = RecordState::kUsable;
  }
  const int found = VersionOf(version);
  if (found == 0) return state_ = RecordState::kGarbage;
  if (found > kRecordVersion) return state_ = RecordState::kNewer;
  if (make && (dos_.GetFileAttributes(directory_, attributes) != kDosOk ||
               (attributes & kAttrReadOnly) != 0))
    return state_ = RecordState::kUnwritable;
  // An earlier record is one of this version without segments, its
  // journal beside the files; saying so keeps an earlier Korven from
  // missing the entries in segments.
  if (make && found < kRecordVersion) {
    dos_.LongMakeDir(segments_);
    dos_.Rename(directory_ + kEarlierJournalName, JournalPath());
    if (!WriteAnew(directory_ + kVersionName, kVersionPrefix + IntToText(kRecordVersion) + "\n"))
      return state_ = RecordState::kUnwritable;
  }
  return state_ = RecordState::kUsable;
}

std::string RecordFiles::Problem() const {
  switch (state_) {
    case RecordState::kUsable:
      return std::string();
    case RecordState::kMissing:
      return state_directory_ + " is no existing directory";
    case RecordState::kEmpty:
      return "no record in " + state_directory_ + " yet";
    case RecordState::kUnwritable:
      return "the record in " + directory_ + " cannot be written";
    case RecordState::kGarbage:
      return directory_ + " holds no Korven record";
    case RecordState::kNewer:
      return "the record in " + directory_ + " is of a newer Korven";
  }
  return std::string();
}

std::uint32_t RecordFiles::SlotOf(std::string_view name) const {
  return NameHash(name) % kFileCount;
}

void RecordFiles::KnowFiles() {
  present_.assign(kFileCount, false);
  LongFindData find;
  for (DosStatus status = dos_.LongFindFirst(directory_ + "*.TXT", FindScope::kEveryEntry, find);
       status == kDosOk; status = dos_.LongFindNext(find)) {
    const std::string& name = find.LongName;
    std::uint32_t slot = 0;
    bool hex = name.size() == 7;
    for (std::size_t i = 0; hex && i < 3; ++i) {
      const std::size_t digit = std::string_view("0123456789ABCDEF").find(name[i]);
      hex = digit != std::string_view::npos;
      slot = slot * 16 + static_cast<std::uint32_t>(digit);
    }
    // Any other name, in any letter case, might be one of them.
    if (!hex) {
      present_.assign(kFileCount, true);
      break;
    }
    present_[slot] = true;
  }
  dos_.LongFindClose(find);
}

std::string RecordFiles::FileOf(std::string_view name) const { return FileOfSlot(SlotOf(name)); }

std::string RecordFiles::FileOfSlot(std::uint32_t slot) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string file = directory_;
  file += kHex[(slot >> 8) & 15];
  file += kHex[(slot >> 4) & 15];
  file += kHex[slot & 15];
  return file + ".TXT";
}

bool RecordFiles::Append(std::string_view name, const RecordEntry& entry) {
  return AppendLines(name, EncodeEntry(entry));
}

bool RecordFiles::AppendLines(std::string_view name, const std::string& lines) {
  if (!AppendToFile(FileOf(name), lines, false)) return false;
  if (!present_.empty()) present_[SlotOf(name)] = true;
  return true;
}

const std::string& RecordFiles::KeyOf(const RecordEntry& entry) {
  if (entry.Get("k") == "ticket" && !entry.Get("file").empty()) return entry.Get("file");
  return entry.Get("tic");
}

void RecordFiles::ReadJournal(std::vector<RecordEntry>& entries, std::size_t* damaged) {
  entries.clear();
  std::string text;
  bool missing = false;
  if (ReadWhole(JournalPath(), text, missing)) ParseLines(text, entries, damaged);
}

bool RecordFiles::FoldJournal() {
  std::string text;
  bool missing = false;
  if (!ReadWhole(JournalPath(), text, missing)) return missing;
  std::vector<RecordEntry> entries;
  ParseLines(text, entries, nullptr);
  std::vector<SegmentLine> lines;
  for (const RecordEntry& entry : entries)
    lines.push_back({SlotOf(KeyOf(entry)), EncodeEntry(entry)});
  return FoldJournal(std::move(lines));
}

bool RecordFiles::FoldJournal(std::vector<SegmentLine> lines) {
  if (!lines.empty() && !WriteSegment(SegmentText(std::move(lines)))) return false;
  const DosStatus erased = dos_.EraseFileAsSpelled(JournalPath());
  return erased == kDosOk || erased == kDosFileNotFound;
}

std::vector<std::string> RecordFiles::SegmentNames(std::int64_t* bytes) {
  std::vector<std::pair<long long, std::string>> found;
  if (bytes != nullptr) *bytes = 0;
  LongFindData find;
  for (DosStatus status =
           dos_.LongFindFirst(segments_ + "*" + kSegmentExtension, FindScope::kOrdinaryFiles, find);
       status == kDosOk; status = dos_.LongFindNext(find)) {
    const long long number = SegmentNumber(find.LongName);
    if (number < 0) continue;
    found.emplace_back(number, find.LongName);
    if (bytes != nullptr) *bytes += find.FileSize;
  }
  dos_.LongFindClose(find);
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& [number, name] : found) names.push_back(std::move(name));
  return names;
}

bool RecordFiles::WriteSegment(const std::string& text) {
  dos_.LongMakeDir(segments_);  // there already but for a record's first segment
  const std::vector<std::string> names = SegmentNames();
  const long long next = names.empty() ? 1 : SegmentNumber(names.back()) + 1;
  const std::string made = segments_ + kSegmentMadeName;
  dos_.EraseFileAsSpelled(made);  // left by a run killed while writing it
  // Committed before it is named, so that after a power loss the name
  // never stands for a segment whose bytes did not reach the disk.
  if (!WriteFileText(dos_, made, text) ||
      dos_.Rename(made, segments_ + PadLeftZero(std::to_string(next), kSegmentNumberDigits) +
                            kSegmentExtension) != kDosOk) {
    dos_.EraseFileAsSpelled(made);
    return false;
  }
  return true;
}

bool RecordFiles::SegmentsGrown() {
  std::int64_t bytes = 0;
  return SegmentNames(&bytes).size() >= kMergeSegments || bytes >= kMergeBytes;
}

bool RecordFiles::MergeSegments() {
  const std::vector<std::string> names = SegmentNames();
  std::map<std::uint32_t, std::string> files;
  for (const std::string& name : names) {
    std::string text;
    bool missing = false;
    if (!ReadWhole(segments_ + name, text, missing)) return false;
    // A segment that is no whole one holds nothing a reader could use.
    HeldSegment segment;
    if (!ParseSegment(std::move(text), segment)) continue;
    for (const auto& [slot, range] : segment.index) files[slot] += SlotLines(segment, slot);
  }
  for (const auto& [slot, text] : files) {
    if (!AppendToFile(FileOfSlot(slot), text, true)) return false;
    if (!present_.empty()) present_[slot] = true;
  }
  for (const std::string& name : names)
    if (dos_.EraseFileAsSpelled(segments_ + name) != kDosOk) return false;
  held_.clear();
  return true;
}

void RecordFiles::HoldSegments() {
  holding_ = true;
  held_.clear();
  dos_.LongMakeDir(segments_);  // there already but for a record's first run
  dos_.EraseFileAsSpelled(segments_ + kSegmentMadeName);  // left by a killed run
  for (const std::string& name : SegmentNames()) {
    std::string text;
    bool missing = false;
    HeldSegment segment;
    if (ReadWhole(segments_ + name, text, missing) && ParseSegment(std::move(text), segment))
      held_.push_back(std::move(segment));
  }
}

bool RecordFiles::AppendToFile(const std::string& path, const std::string& line, bool commit) {
  DosHandle handle = kNoHandle;
  if (dos_.OpenOrCreateAppending(path, handle) != kDosOk) return false;
  std::size_t written = 0;
  bool whole =
      dos_.WriteFile(handle, line.data(), line.size(), written) == kDosOk && written == line.size();
  // The bytes a short write left are the file's last: this run holds the
  // node's lock, and no one else writes the record.
  std::int64_t end = 0;
  if (!whole && written > 0 && dos_.FileSize(handle, end) == kDosOk)
    dos_.TruncateFile(handle, end - static_cast<std::int64_t>(written));
  if (whole && commit && dos_.CommitFile(handle) != kDosOk) whole = false;
  if (dos_.CloseFile(handle) != kDosOk) whole = false;
  return whole;
}

bool RecordFiles::ReadWhole(const std::string& path, std::string& text, bool& missing) {
  text.clear();
  DosFile file(dos_);
  const DosStatus opened = file.OpenRegular(path, OpenMode::kRead);
  missing = opened == kDosFileNotFound || opened == kDosPathNotFound;
  if (opened != kDosOk) return false;
  std::int64_t size = 0;
  if (dos_.FileSize(file.handle(), size) != kDosOk) return false;
  text.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  if (size > 0 &&
      (dos_.ReadFile(file.handle(), text.data(), text.size(), got) != kDosOk || got != text.size()))
    return false;
  return file.Close() == kDosOk;
}

bool RecordFiles::Read(std::string_view name, std::vector<RecordEntry>& entries,
                       std::size_t* damaged) {
  entries.clear();
  if (damaged != nullptr) *damaged = 0;
  const std::uint32_t slot = SlotOf(name);
  // The segments are read before the file: a merge meanwhile appends their
  // lines to the file before it erases them, so none is missed.
  std::string later;
  if (holding_) {
    for (const HeldSegment& segment : held_) later += SlotLines(segment, slot);
  } else {
    for (const std::string& segment : SegmentNames()) {
      std::string lines;
      bool missing = false;
      if (ReadSlotOfSegment(dos_, segments_ + segment, slot, lines, missing))
        later += lines;
      else if (!missing && damaged != nullptr)
        ++*damaged;
    }
  }
  std::string text;
  bool missing = false;
  if ((present_.empty() || present_[slot]) && !ReadWhole(FileOfSlot(slot), text, missing) &&
      !missing)
    return false;
  ParseLines(text, entries, damaged, name);
  ParseLines(later, entries, damaged, name);
  return true;
}

bool RecordFiles::WriteAnew(const std::string& path, const std::string& text) {
  const std::string rewrite = directory_ + kRewriteName;
  dos_.EraseFile(rewrite);  // left by a run that ended halfway
  if (text.empty()) return dos_.EraseFile(path) == kDosOk;
  if (!WriteFileText(dos_, rewrite, text)) {
    dos_.EraseFile(rewrite);
    return false;
  }
  return dos_.ReplaceFile(rewrite, path) == kDosOk;
}

void RecordFiles::Prune(const DosDateTime& now, int days) {
  const std::string today = RecordTime(now).substr(0, 10);
  std::string pruned;
  bool missing = false;
  ReadWhole(directory_ + kPrunedName, pruned, missing);
  if (pruned.starts_with(today)) return;
  // Old entries in the segments are pruned once they are in the files.
  MergeSegments();
  const long long oldest = RecordDay(today) - days;
  std::vector<std::string> names;
  LongFindData find;
  for (DosStatus status = dos_.LongFindFirst(directory_ + "*.TXT", FindScope::kOrdinaryFiles, find);
       status == kDosOk; status = dos_.LongFindNext(find))
    names.push_back(find.LongName);
  dos_.LongFindClose(find);
  for (const std::string& name : names) {
    std::string text;
    if (!ReadWhole(directory_ + name, text, missing)) continue;
    std::string kept;
    bool dropped = false;
    std::size_t start = 0;
    RecordEntry entry;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string_view line = std::string_view(text).substr(start, end - start);
      if (end < text.size() && DecodeEntry(line, entry) && RecordDay(entry.Get("t")) >= oldest) {
        kept += line;
        kept += '\n';
      } else {
        dropped = true;
      }
      start = end + 1;
    }
    if (dropped) WriteAnew(directory_ + name, kept);
  }
  WriteAnew(directory_ + kPrunedName, today + "\n");
}
