/*
 * Keeps one run's entries both in the journal on disk and in memory. Start readies the files and
 * opens the journal, Add writes lines and then remembers them, AddEntriesOf looks them up by name,
 * and Finish hands the remembered lines over as a segment. After StartReading the same lookup
 * works on a journal left behind, and nothing is written.
 */
#include "record/record.h"

#include <span>
#include <utility>

#include "dos/text.h"

Record::Record(Dos& dos, const std::string& state_directory, int days)
    : dos_(dos), files_(dos, state_directory), days_(days) {}

// Closes without folding: if Finish was not reached, the journal stays on disk for the next Start.
Record::~Record() {
  if (journal_ != kNoHandle) dos_.CloseFile(journal_);
}

void Record::Start(SessionLog& log, const DosDateTime& now) {
  if (files_.Open(true) != RecordState::kUsable) {
    Stop(log, files_.Problem());
    return;
  }
  files_.Prune(now, days_);
  // Comes after Prune, which may create or erase the files noted here.
  files_.KnowFiles();
  // The old journal must be gone before this run appends, since Finish folds only the lines in
  // memory and then erases the whole file.
  if (!files_.FoldJournal()) {
    Stop(log, files_.JournalPath() + " cannot be written");
    return;
  }
  // A merge the host refuses is tried again by the next run; until then
  // the segments are read as they are.
  if (files_.SegmentsGrown()) files_.MergeSegments();
  files_.HoldSegments();
  if (dos_.OpenOrCreateAppending(files_.JournalPath(), journal_) != kDosOk) {
    Stop(log, files_.JournalPath() + " cannot be written");
    return;
  }
  kept_ = true;
  writing_ = true;
}

bool Record::StartReading() {
  kept_ = files_.Open(false) == RecordState::kUsable;
  if (!kept_) return false;
  std::vector<RecordEntry> journal;
  files_.ReadJournal(journal);
  for (const RecordEntry& entry : journal) Remember(RecordFiles::KeyOf(entry), EncodeEntry(entry));
  return true;
}

void Record::Remember(std::string_view key, std::string line) {
  // The size before the push is the index the new line will get.
  lines_of_[UpperCp866(key)].push_back(journal_lines_.size());
  journal_lines_.push_back({files_.SlotOf(key), std::move(line)});
}

void Record::Add(SessionLog& log, std::initializer_list<const RecordEntry*> entries) {
  std::vector<std::string> encoded;
  std::vector<Line> lines;
  // Lines hold views into these strings. Without the reserve, a growing vector could move them and
  // leave the views dangling.
  encoded.reserve(entries.size());
  for (const RecordEntry* entry : entries) {
    encoded.push_back(EncodeEntry(*entry));
    lines.push_back({RecordFiles::KeyOf(*entry), encoded.back()});
  }
  Write(log, lines);
}

void Record::Add(SessionLog& log, std::initializer_list<Line> lines) {
  Write(log, std::span<const Line>(lines.begin(), lines.size()));
}

void Record::Write(SessionLog& log, std::span<const Line> lines) {
  if (!kept_ || !writing_) return;
  std::string_view text;
  if (lines.size() == 1) {
    text = lines.front().text;
  } else {
    write_.clear();
    for (const Line& line : lines) write_ += line.text;
    text = write_;
  }
  std::size_t written = 0;
  const bool whole = dos_.WriteFile(journal_, text.data(), text.size(), written) == kDosOk &&
                     written == text.size();
  if (!whole) {
    // Cut off again, so that no half entry stays in front of a later one.
    std::int64_t end = 0;
    // With 40 bytes written and the file now 1000 long, it is cut back to 960.
    if (written > 0 && dos_.FileSize(journal_, end) == kDosOk)
      dos_.TruncateFile(journal_, end - static_cast<std::int64_t>(written));
    // writing_ stays true, so Finish still folds the entries written before the refusal.
    Stop(log, files_.JournalPath() + " cannot be written");
    return;
  }
  for (const Line& line : lines) Remember(line.key, std::string(line.text));
}

void Record::AddEntriesOf(std::string_view name, std::vector<RecordEntry>& entries) const {
  const auto found = lines_of_.find(UpperCp866(name));
  if (found == lines_of_.end()) return;
  for (const std::size_t at : found->second) {
    const std::string& line = journal_lines_[at].line;
    RecordEntry entry;
    if (DecodeEntry(std::string_view(line).substr(0, line.size() - 1), entry))
      entries.push_back(std::move(entry));
  }
}

void Record::Finish(SessionLog& log) {
  if (journal_ == kNoHandle) return;
  const bool closed = dos_.CloseFile(journal_) == kDosOk;
  journal_ = kNoHandle;
  if (!writing_) return;
  // A failed close skips the fold and so leaves the journal in place. The lines are moved away
  // here while lines_of_ keeps its indexes, so AddEntriesOf must not be called afterwards.
  if (!closed || !files_.FoldJournal(std::move(journal_lines_)))
    log.LogError("Record not kept: " + files_.JournalPath() +
                 " cannot be moved into the record; the next run does it.");
}

void Record::Stop(SessionLog& log, const std::string& problem) {
  kept_ = false;
  log.LogError("Record not kept: " + problem + ".");
}
