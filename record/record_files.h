// The record's files in the node's state directory: "record/VERSION" says
// whose record it is, and each name's entries go to one of 4096 files,
// "record/XYZ.TXT", chosen by a hash of the name in upper case, so that a
// question about one name reads one small file, whatever the record's
// size. Entries are appended, one line in one write, and only ever removed
// by the daily pruning, which writes a file anew under a temporary name and
// puts it in place by one rename: a reader sees every file whole. A run
// gathers its entries in a journal first and at its end writes them as one
// segment ("record/SEGMENTS/NNNNNNNN.SEG", sorted by file, with an index),
// so that it touches one file instead of thousands; once the segments are
// many or large, or before the daily pruning, they are merged into the
// files.
#ifndef KORVEN_RECORD_RECORD_FILES_H_
#define KORVEN_RECORD_RECORD_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "record/record_entry.h"
#include "record/record_segment.h"

enum class RecordState {
  kUsable,
  kMissing,     // the state directory is not there
  kEmpty,       // the state directory holds no record yet
  kUnwritable,  // the host refused to make or write it
  kGarbage,     // VERSION is not a Korven record's
  kNewer,       // the record of a later Korven, whose entries this one may misread
};

// The version this Korven writes and reads.
constexpr int kRecordVersion = 2;

class RecordFiles {
 public:
  // state_directory: StatePath, ending with a separator.
  RecordFiles(Dos& dos, const std::string& state_directory);

  // Checks the record; make: a state directory without a record gets a new
  // one (made under a temporary name, VERSION inside, and renamed), and a
  // record of an earlier version says it is of this one. The state, kept
  // for Problem.
  RecordState Open(bool make);
  RecordState State() const { return state_; }
  // What is wrong, in one line that names the path; empty when usable.
  std::string Problem() const;

  // The file that holds name's entries.
  std::string FileOf(std::string_view name) const;

  // Adds entry to the end of name's file. False when the host refused: what
  // a short write left is cut off again, so no half entry stays behind the
  // next.
  bool Append(std::string_view name, const RecordEntry& entry);
  // The same for whole lines already written as entries.
  bool AppendLines(std::string_view name, const std::string& lines);

  // The name whose file keeps entry: a ticket entry's file (its ticket
  // when it names none), the ticket of a ticket-name line.
  static const std::string& KeyOf(const RecordEntry& entry);

  // The journal of the run under way, or of one that was killed:
  // "record/SEGMENTS/JOURNAL.TXT", whose entries a run makes a segment of
  // at its end; beside the few segments, not among the thousands of files,
  // so that looking for it costs little. Every whole entry in it, oldest
  // first; none when there is none.
  std::string JournalPath() const { return segments_ + "JOURNAL.TXT"; }
  void ReadJournal(std::vector<RecordEntry>& entries, std::size_t* damaged = nullptr);
  // Writes the journal's entries as a new segment, committed to the disk
  // before it takes its name, and erases the journal. False, with the
  // journal kept, when the host refused; an entry moved twice by a run
  // killed halfway is read once.
  bool FoldJournal();
  // The same for the journal's lines already at hand, each with its slot.
  bool FoldJournal(std::vector<SegmentLine> lines);
  // The slot (of 4096) of name's file.
  std::uint32_t SlotOf(std::string_view name) const;

  // True when the segments are many or large enough to be merged.
  bool SegmentsGrown();
  // Appends every segment's lines to their files, oldest segment first,
  // each file committed to the disk, then erases the segments. False, with
  // the segments kept, when the host refused; lines a merge killed halfway
  // appended twice are read once.
  bool MergeSegments();
  // Reads every segment once, for a run that holds the node: a later Read
  // takes their lines from memory (not those of segments written later).
  // The held segments are the size SegmentsGrown keeps them under.
  void HoldSegments();

  // Every whole entry of name's file and then of its lines in the
  // segments that holds name (in any letter case), oldest first: the
  // entries of other names that share the file are passed over unread.
  // damaged counts the lines holding name (and the segments) passed over. False when the file is
  // there but cannot be read; a file not there yet holds no entry.
  bool Read(std::string_view name, std::vector<RecordEntry>& entries,
            std::size_t* damaged = nullptr);

  // Lists the record's files once, so that a later Read of a name whose
  // file is not there costs no call to the host; files this object makes
  // are added. Only for a writer that holds the node: another run's new
  // files would be missed.
  void KnowFiles();

  // Once a day (the date of the last pruning is kept in "record/PRUNED"),
  // drops from every file the entries whose time is more than days before
  // today. A file that cannot be rewritten keeps its entries.
  void Prune(const DosDateTime& now, int days);

 private:
  bool ReadWhole(const std::string& path, std::string& text, bool& missing);
  bool AppendToFile(const std::string& path, const std::string& text, bool commit);
  std::string FileOfSlot(std::uint32_t slot) const;
  // The segments' names, oldest first, and their bytes in all.
  std::vector<std::string> SegmentNames(std::int64_t* bytes = nullptr);
  bool WriteSegment(const std::string& text);
  bool WriteAnew(const std::string& path, const std::string& text);

  Dos& dos_;
  std::string state_directory_;
  std::string directory_;  // state_directory_ + "record/"
  std::string segments_;   // directory_ + "SEGMENTS/"
  RecordState state_ = RecordState::kMissing;
  // After KnowFiles: which of the 4096 files are there.
  std::vector<bool> present_;
  // After HoldSegments: every segment, oldest first.
  bool holding_ = false;
  std::vector<HeldSegment> held_;
};

// The record's time of a moment: "YYYY-MM-DD HH:MM:SS", local time.
std::string RecordTime(const DosDateTime& time);
// Days since 1970 of a record time's date; -1 when it is none.
long long RecordDay(std::string_view time);

#endif  // KORVEN_RECORD_RECORD_FILES_H_
