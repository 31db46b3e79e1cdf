// The record as a run keeps it: opened once the run holds the node, each
// ticket's entries added as its handling ends. A record that cannot be
// kept is said in the log once, and the run stores files as ever without
// it.
#ifndef KORVEN_RECORD_RECORD_H_
#define KORVEN_RECORD_RECORD_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "log/session_log.h"
#include "record/record_files.h"

class Record {
 public:
  // state_directory: StatePath with its separator; days: RecordDays.
  Record(Dos& dos, const std::string& state_directory, int days);

  // Opens the record, making it in a state directory that has none, and
  // prunes it once a day. One line in the log when it cannot be kept.
  void Start(SessionLog& log, const DosDateTime& now);
  // Opens the record to read only, for a run that changes nothing: Add
  // then adds nothing. False when it cannot be read, with Problem saying why.
  bool StartReading();
  bool Kept() const { return kept_; }
  int Days() const { return days_; }
  RecordFiles& Files() { return files_; }

  // Adds entry to the file of each name given. The host's first refusal
  // (a full disk) is logged, and the run keeps no more entries.
  void Add(SessionLog& log, std::initializer_list<std::string_view> names,
           const RecordEntry& entry);

 private:
  void Stop(SessionLog& log, const std::string& problem);

  RecordFiles files_;
  int days_;
  bool kept_ = false;
  bool writing_ = false;
};

#endif  // KORVEN_RECORD_RECORD_H_
