// The record as a run keeps it: opened once the run holds the node, each
// ticket's entries added to the run's journal as its handling ends, in one
// write each, and written as one segment of the record at the run's end. A record
// that cannot be kept is said in the log once, and the run stores files
// as ever without it.
#ifndef KORVEN_RECORD_RECORD_H_
#define KORVEN_RECORD_RECORD_H_

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "log/session_log.h"
#include "record/record_files.h"

class Record {
 public:
  // state_directory: StatePath with its separator; days: RecordDays.
  Record(Dos& dos, const std::string& state_directory, int days);
  ~Record();
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  // Opens the record, making it in a state directory that has none, prunes
  // it once a day, makes a segment of what a killed run's journal holds,
  // merges the segments into the files once they have grown, and opens
  // this run's journal. One line in the log when it cannot be
  // kept.
  void Start(SessionLog& log, const DosDateTime& now);
  // Opens the record to read only, for a run that changes nothing: Add
  // then adds nothing. False when it cannot be read, with Problem saying why.
  bool StartReading();
  bool Kept() const { return kept_; }
  int Days() const { return days_; }
  RecordFiles& Files() { return files_; }

  // Adds the entries to the journal, in one write. The host's first
  // refusal (a full disk) is logged, and the run keeps no more entries.
  void Add(SessionLog& log, std::initializer_list<const RecordEntry*> entries);
  // The same for entries already written as lines, each with the name
  // whose file keeps it (RecordFiles::KeyOf).
  struct Line {
    std::string_view key;
    std::string_view text;  // one encoded entry, with its line feed
  };
  void Add(SessionLog& log, std::initializer_list<Line> lines);
  // Adds to entries those of this run (and, read only, of a killed run's
  // journal) that name's file will hold, oldest first.
  void AddEntriesOf(std::string_view name, std::vector<RecordEntry>& entries) const;
  // At the run's end: the journal's entries go into a new segment, and the
  // journal goes. A refusal is logged; the entries wait in the journal for
  // the next run.
  void Finish(SessionLog& log);

 private:
  void Stop(SessionLog& log, const std::string& problem);
  void Write(SessionLog& log, std::span<const Line> lines);
  void Remember(std::string_view key, std::string line);

  Dos& dos_;
  RecordFiles files_;
  int days_;
  bool kept_ = false;
  bool writing_ = false;
  DosHandle journal_ = kNoHandle;
  // This run's journal as written, each line with the slot of its file.
  std::vector<SegmentLine> journal_lines_;
  // Where in journal_lines_ the entries of each name's file are, by the
  // name in upper case.
  std::unordered_map<std::string, std::vector<std::size_t>> lines_of_;
  std::string write_;  // the lines of one Add, kept for the next
};

#endif  // KORVEN_RECORD_RECORD_H_
