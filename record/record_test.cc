// The record's line format and its files in a state directory.
#include "record/record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "dos/forwarding_dos.h"
#include "record/json_text.h"
#include "record/record_entry.h"
#include "record/record_files.h"
#include "record/record_segment.h"
#include "record/story.h"
#include "testing/test_hosts.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A name may come more than once, as "log" does below; the fields keep the order of the list.
RecordEntry EntryOf(std::initializer_list<std::pair<const char*, std::string>> fields) {
  RecordEntry entry;
  for (const auto& [name, value] : fields) entry.Add(name, value);
  return entry;
}

TEST(RecordEntryTest, EveryByteComesBackAndEachLineIsOneLine) {
  std::string every_byte;
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  // Besides plain values these are the ones the format could mistake for its own: nothing at all,
  // separators and line ends, an escape cut short, and text that looks like the field that closes
  // a line.
  for (const std::string& value :
       {std::string(), std::string("NODELIST.Z45"), std::string("a=b\tc\\d\r\n"), every_byte,
        std::string("\\x4"), std::string("~12345678")}) {
    const RecordEntry entry = EntryOf({{"file", value}, {"log", value}, {"log", "second"}});
    const std::string line = EncodeEntry(entry);
    EXPECT_EQ(line.find('\n'), line.size() - 1) << value;
    RecordEntry read;
    // DecodeEntry takes the line without its line feed, so the last byte is cut off first.
    ASSERT_TRUE(DecodeEntry(std::string_view(line).substr(0, line.size() - 1), read)) << value;
    EXPECT_EQ(read.Get("file"), value);
    EXPECT_THAT(read.All("log"), ElementsAre(value, "second"));
  }
}

TEST(RecordEntryTest, AByteToEscapeIsFoundAtEveryPlaceOfALongValue) {
  for (const char special : {'\x00', '\x1f', '\x7f', '\\', '\t', '\n'}) {
    for (std::size_t at = 0; at < 20; ++at) {
      // The value is 20 bytes long, so the loop puts the special byte at each place in it. The two
      // bytes above 0x7F in the middle must not be taken for control bytes.
      std::string value = "ABCDEFGHIJ\x80\xffKLMNOPQR";
      value[at] = special;
      const std::string line = EncodeEntry(EntryOf({{"log", value}}));
      // The first raw control byte in the line must be the tab before the closing field, which
      // shows that the one in the value was escaped. The length 5 is given because the set begins
      // with a zero byte.
      EXPECT_EQ(line.find_first_of(std::string("\x00\x1f\x7f\t\n", 5)), line.rfind("\t~"))
          << int(special) << " at " << at;
      RecordEntry read;
      ASSERT_TRUE(DecodeEntry(std::string_view(line).substr(0, line.size() - 1), read));
      EXPECT_EQ(read.Get("log"), value) << int(special) << " at " << at;
    }
  }
}

TEST(RecordEntryTest, ALineWrittenInPlaceIsTheStoredFormatEachTimeItsBufferIsReused) {
  // A tab is written as \t, byte 1 as \x01 and a backslash as two; the closing field is "~" and
  // eight hex digits.
  const std::string expected = "k=ticket\tlog=a\\tb\\x01\\\\\t~a8054380\n";
  EntryLine line;
  // The second round would show anything that Clear left behind from the first.
  for (int round = 0; round < 2; ++round) {
    line.Clear();
    line.Add("k", "ticket");
    line.Add("log", std::string_view("a\tb\x01\\", 5));
    EXPECT_EQ(line.Finish(), expected) << round;
  }
  EXPECT_EQ(EncodeEntry(EntryOf({{"k", "ticket"}, {"log", std::string("a\tb\x01\\", 5)}})),
            expected);
}

TEST(RecordEntryTest, ALineCutOrChangedIsNoEntry) {
  const std::string line = EncodeEntry(EntryOf({{"k", "ticket"}, {"file", "GAMES.ZIP"}}));
  const std::string whole = line.substr(0, line.size() - 1);
  std::string changed = whole;
  changed[3] = 'T';
  // In turn: the last digit gone, a cut in the middle, one letter changed under an unchanged
  // closing field, nothing, no closing field, a wrong one, and one digit too many.
  for (const std::string& damaged :
       {whole.substr(0, whole.size() - 1), whole.substr(0, 10), changed, std::string(),
        std::string("k=ticket"), std::string("garbage\t~00000000"), whole + "0"}) {
    RecordEntry entry;
    EXPECT_FALSE(DecodeEntry(damaged, entry)) << damaged;
    // A failed decode must leave no fields behind that a caller could take for an entry.
    EXPECT_TRUE(entry.fields.empty()) << damaged;
  }
}

TEST(RecordSegmentTest, EachSlotsLinesComeBackInTheirOrderAndACutSegmentIsNone) {
  // The slots are given mixed and out of order, so both the sorting and the order within a slot
  // are tested.
  const std::string text =
      SegmentText({{0xFFF, "z1\n"}, {7, "a1\n"}, {0xFFF, "z2\n"}, {7, "a2\n"}});
  EXPECT_TRUE(text.starts_with("a1\na2\nz1\nz2\n")) << text;
  HeldSegment held;
  ASSERT_TRUE(ParseSegment(text, held));
  EXPECT_EQ(SlotLines(held, 7), "a1\na2\n");
  EXPECT_EQ(SlotLines(held, 0xFFF), "z1\nz2\n");
  EXPECT_EQ(SlotLines(held, 8), "");
  // A segment of no lines is the 20-byte trailer alone, and still a valid one.
  ASSERT_TRUE(ParseSegment(SegmentText({}), held));
  EXPECT_TRUE(held.index.empty());
  // Cut anywhere, or with its index pointing past itself, it is no segment.
  for (std::size_t size = 0; size < text.size(); ++size)
    EXPECT_FALSE(ParseSegment(text.substr(0, size), held)) << size;
  std::string wrong = text;
  // The lines take 12 bytes, so the index starts at 12; a length of 9 from offset 6 would end at
  // 15, inside the index. The replacement is as long as the original, so no other offset moves.
  wrong.replace(wrong.find("#FFF 6 6"), 8, "#FFF 6 9");
  EXPECT_FALSE(ParseSegment(wrong, held));
}

TEST(RecordSegmentTest, AReaderTakesOneSlotFromTheFile) {
  TempDir dir;
  HostDos host;
  const std::string path = dir / "1.SEG";
  WriteFileBytes(path, SegmentText({{1, "one\n"}, {2, "two\n"}}));
  std::string lines;
  bool missing = true;
  ASSERT_TRUE(ReadSlotOfSegment(host, path, 2, lines, missing));
  EXPECT_EQ(lines, "two\n");
  ASSERT_TRUE(ReadSlotOfSegment(host, path, 1, lines, missing));
  EXPECT_EQ(lines, "one\n");
  // A slot without lines is a success with empty text, unlike a segment that cannot be read.
  ASSERT_TRUE(ReadSlotOfSegment(host, path, 3, lines, missing));
  EXPECT_EQ(lines, "");
  EXPECT_FALSE(ReadSlotOfSegment(host, dir / "2.SEG", 2, lines, missing));
  EXPECT_TRUE(missing);
  // A file that is no segment, and an index line that points past the
  // entries, are no answer.
  WriteFileBytes(path, "one\ntwo\n");
  // Eight bytes are fewer than the trailer's 20, so the size alone rules the file out. It was
  // there and could be opened, so missing is false.
  EXPECT_FALSE(ReadSlotOfSegment(host, path, 2, lines, missing));
  EXPECT_FALSE(missing);
  std::string pointing_past = SegmentText({{1, "one\n"}, {2, "two\n"}});
  // The entries take 8 bytes, and 4 + 5 = 9 reaches past them. Slot 1 can still be read below,
  // because the reader parses the line of the slot it wants and no other; ParseSegment would
  // refuse the whole text.
  pointing_past.replace(pointing_past.find("#002 4 4"), 8, "#002 4 5");
  WriteFileBytes(path, pointing_past);
  EXPECT_FALSE(ReadSlotOfSegment(host, path, 2, lines, missing));
  EXPECT_TRUE(ReadSlotOfSegment(host, path, 1, lines, missing));
}

TEST(JsonTextTest, EveryByteIsEscapedToValidText) {
  // Bytes from 0x7F up are escaped one by one, not read as UTF-8, so any bytes give valid ASCII.
  EXPECT_EQ(JsonString("a\"b\\c\n\x01\x7f\x80\xff"),
            "\"a\\\"b\\\\c\\u000a\\u0001\\u007f\\u0080\\u00ff\"");
  // A name with several values becomes one array, at the place where the name first came; a single
  // value stays a plain string.
  EXPECT_EQ(JsonObject(EntryOf({{"file", "A"}, {"log", "one"}, {"log", "two"}, {"crc", "0"}})),
            "{\"file\":\"A\",\"log\":[\"one\",\"two\"],\"crc\":\"0\"}");
}

// The members depend on each other in this order. The state directory is not made here, so that a
// test can see it missing; the others call MakeDirs first.
struct RecordFilesTest : ::testing::Test {
  TempDir dir;
  HostDos host;
  std::string state = dir / "state/";
  std::string record = state + "record/";
};

TEST_F(RecordFilesTest, ARunMakesTheRecordAndAQueryFindsEachStateOfIt) {
  RecordFiles files(host, state);
  // Even when asked to make a record, Open does not make the state directory itself.
  EXPECT_EQ(files.Open(true), RecordState::kMissing);
  EXPECT_THAT(files.Problem(), HasSubstr(state));
  MakeDirs(state);
  EXPECT_EQ(files.Open(false), RecordState::kEmpty);
  EXPECT_FALSE(PathExists(record));
  EXPECT_EQ(files.Open(true), RecordState::kUsable);
  EXPECT_EQ(ReadFileBytes(record + "VERSION"), "Korven record 2\n");
  // Nothing but the record may be left, so the temporary name it was made under is gone.
  EXPECT_THAT(ListDir(state), ElementsAre("record"));

  struct Case {
    const char* version;
    RecordState state;
  };
  // 17 begins with the digit of an earlier version, so the whole number has to be read. The line
  // end may be CR LF, LF or missing.
  for (const Case& row : {Case{"Korven record 1\r\n", RecordState::kUsable},
                          Case{"Korven record 3\n", RecordState::kNewer},
                          Case{"Korven record 17", RecordState::kNewer},
                          Case{"PK\x03\x04 binary", RecordState::kGarbage},
                          Case{"Korven record one", RecordState::kGarbage}}) {
    WriteFileBytes(record + "VERSION", row.version);
    EXPECT_EQ(files.Open(true), row.state) << row.version;
    EXPECT_EQ(files.Open(false), row.state) << row.version;
  }
  // An earlier record, opened to be written, says it is of this version,
  // and its journal moves to where this version keeps it.
  WriteFileBytes(record + "VERSION", "Korven record 1\n");
  WriteFileBytes(record + "JOURNAL.TXT", "entries\n");
  // Opened for reading, an earlier record is usable as it is, and its VERSION stays unchanged.
  EXPECT_EQ(files.Open(false), RecordState::kUsable);
  EXPECT_EQ(ReadFileBytes(record + "VERSION"), "Korven record 1\n");
  EXPECT_EQ(files.Open(true), RecordState::kUsable);
  EXPECT_EQ(ReadFileBytes(record + "VERSION"), "Korven record 2\n");
  EXPECT_EQ(ReadFileBytes(files.JournalPath()), "entries\n");
  EXPECT_FALSE(PathExists(record + "JOURNAL.TXT"));
  std::filesystem::remove(files.JournalPath());
  std::filesystem::remove(record + "VERSION");
  // A record directory without VERSION is garbage, not an empty state: Open must not take it for a
  // place to make a new record.
  EXPECT_EQ(files.Open(false), RecordState::kGarbage);
  // The earlier version is put back so that Open(true) has something to write. In a read-only
  // directory that fails, while Open(false) writes nothing and still finds the record usable.
  WriteFileBytes(record + "VERSION", "Korven record 1\n");
  // A directory's read-only attribute does not stop writes on Windows.
  if (kWindowsHost) return;
  SetReadOnly(record, true);
  EXPECT_EQ(files.Open(true), RecordState::kUnwritable);
  EXPECT_EQ(files.Open(false), RecordState::kUsable);
  SetReadOnly(record, false);
}

TEST_F(RecordFilesTest, EntriesOfOneNameInAnyCaseShareOneFileOldestFirst) {
  MakeDirs(state);
  RecordFiles files(host, state);
  ASSERT_EQ(files.Open(true), RecordState::kUsable);
  EXPECT_EQ(files.FileOf("nodelist.z45"), files.FileOf("NODELIST.Z45"));
  // Names can share one of the 4096 files; these two are known to fall into different ones.
  EXPECT_NE(files.FileOf("NODELIST.Z45"), files.FileOf("NODELIST.Z46"));
  ASSERT_TRUE(files.Append("NODELIST.Z45", EntryOf({{"file", "NODELIST.Z45"}, {"n", "1"}})));
  ASSERT_TRUE(files.Append("nodelist.z45", EntryOf({{"file", "nodelist.z45"}, {"n", "2"}})));
  // Another name's entry in the same file, a line a kill or a full disk
  // cut short, then another run's entry.
  std::string other;
  // Tries OTHER0, OTHER1 and so on until one shares the file, which about one name in 4096 does.
  // The test for empty comes first so that at least one name is made.
  for (int i = 0; other.empty() || files.FileOf(other) != files.FileOf("NODELIST.Z45"); ++i)
    other = "OTHER" + std::to_string(i);
  ASSERT_TRUE(files.Append(other, EntryOf({{"file", other}, {"n", "other"}})));
  const std::string path = files.FileOf("NODELIST.Z45");
  // The line is whole but lacks its closing field. It holds the name asked for, so it counts as
  // damaged.
  WriteFileBytes(path, ReadFileBytes(path) + "k=ticket\tfile=NODELIST.Z45\n");
  ASSERT_TRUE(files.Append("NODELIST.Z45", EntryOf({{"file", "NodeList.z45"}, {"n", "3"}})));
  std::vector<RecordEntry> entries;
  std::size_t damaged = 0;
  ASSERT_TRUE(files.Read("Nodelist.Z45", entries, &damaged));
  // The other name's entry is passed over, and the damaged line does not hide the entry after it.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Get("n"), "1");
  EXPECT_EQ(entries[2].Get("n"), "3");
  EXPECT_EQ(damaged, 1u);
  // A name without a file is no failure, and Read empties the list of what the last call put
  // there.
  EXPECT_TRUE(files.Read("NOTHING", entries, &damaged));
  EXPECT_TRUE(entries.empty());
}

// Writes half of what it is given, as a disk that fills up does.
class HalfWriteDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                      std::size_t& written) override {
    // Half the bytes do reach the file and written says how many, so the caller has something to
    // cut off again.
    target_.WriteFile(handle, buffer, count / 2, written);
    return kDosDiskFull;
  }
};

// The time is one hour before kTestTime, so pruning at 90 days keeps these entries. Two calls with
// the same arguments give the same line, which the tests of repeated entries rely on.
RecordEntry TicketEntry(const std::string& file, const std::string& n) {
  return EntryOf({{"k", "ticket"}, {"t", "2026-12-20 11:00:00"}, {"file", file}, {"n", n}});
}

TEST_F(RecordFilesTest, AShortWriteLeavesNoHalfEntryAndTheRunSaysSoOnce) {
  MakeDirs(state);
  RecordFiles files(host, state);
  ASSERT_EQ(files.Open(true), RecordState::kUsable);
  ASSERT_TRUE(files.Append("A.ZIP", TicketEntry("A.ZIP", "1")));
  const std::string before = ReadFileBytes(files.FileOf("A.ZIP"));

  // The record alone writes through the full disk; the log uses the working host, or the error
  // could not be logged.
  HalfWriteDos full(host);
  SessionLog log(host);
  log.SetLogDirectory(dir.path());
  ASSERT_EQ(log.Open(), LogStatus::kOk);
  {
    Record kept(full, state, 90);
    kept.Start(log, kTestTime);
    ASSERT_TRUE(kept.Kept());
    const RecordEntry second = TicketEntry("A.ZIP", "2"), third = TicketEntry("A.ZIP", "3");
    kept.Add(log, {&second});
    // This add comes after the first has failed, and must not log a second error.
    kept.Add(log, {&third});
    EXPECT_FALSE(kept.Kept());
    kept.Finish(log);
  }
  log.Close();
  EXPECT_EQ(ReadFileBytes(files.FileOf("A.ZIP")), before);
  EXPECT_FALSE(PathExists(files.JournalPath()));
  // ElementsAre allows exactly this one line, so a repeated message would fail the test.
  EXPECT_THAT(
      CrLfLines(ReadFileBytes(dir / "KORVEN.LOG")),
      ElementsAre("!!! Error - Record not kept: " + files.JournalPath() + " cannot be written."));
}

// One run of the record that adds entries, as (file name, n) ticket entries.
void RunAdding(Dos& dos, const std::string& state,
               std::initializer_list<std::pair<const char*, const char*>> added) {
  SessionLog log(dos);
  Record run(dos, state, 90);
  run.Start(log, kTestTime);
  // A failure here returns from this helper only; the calling test goes on.
  ASSERT_TRUE(run.Kept());
  for (const auto& [file, n] : added) {
    const RecordEntry entry = TicketEntry(file, n);
    run.Add(log, {&entry});
  }
  run.Finish(log);
}

// The n of each entry shows which ones FindStory returns and in what order, wherever they are
// stored at the time.
std::vector<std::string> NsOf(RecordFiles& files, const std::string& name) {
  std::vector<std::string> ns;
  for (const RecordEntry& entry : FindStory(files, name).entries) ns.push_back(entry.Get("n"));
  return ns;
}

TEST_F(RecordFilesTest, TheJournalIsReadUntilMovedAndAKilledMoveCountsOnce) {
  MakeDirs(state);
  RecordFiles files(host, state);
  ASSERT_EQ(files.Open(true), RecordState::kUsable);
  SessionLog log(host);
  {
    Record run(host, state, 90);
    run.Start(log, kTestTime);
    RecordEntry entry = TicketEntry("A.ZIP", "1");
    entry.Add("tic", "T1.TIC");
    // The pointer line is kept under the ticket's name and names the file, so a question about
    // T1.TIC can lead to the entry of A.ZIP.
    const RecordEntry pointer = EntryOf({{"k", "tic"}, {"tic", "T1.TIC"}, {"file", "A.ZIP"}});
    run.Add(log, {&entry, &pointer});
    std::vector<RecordEntry> seen;
    // The run is not finished, so these three answers come from the journal. The pointer also
    // names A.ZIP but is not counted as an entry of it.
    run.AddEntriesOf("a.zip", seen);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(FindStory(files, "A.ZIP").entries.size(), 1u);
    EXPECT_EQ(FindStory(files, "T1.TIC").entries.size(), 1u);
    run.Finish(log);
  }
  // The run's entries are one segment now, not files of their own.
  EXPECT_FALSE(PathExists(files.JournalPath()));
  EXPECT_FALSE(PathExists(files.FileOf("A.ZIP")));
  EXPECT_THAT(ListDir(record + "SEGMENTS"), ElementsAre("00000001.SEG"));
  EXPECT_EQ(NsOf(files, "a.zip"), std::vector<std::string>{"1"});
  EXPECT_EQ(NsOf(files, "T1.TIC"), std::vector<std::string>{"1"});

  // A run killed after it named its segment and before it erased its
  // journal: the entry is in both; the next run moves it again, and it
  // reads once.
  RecordEntry again = TicketEntry("A.ZIP", "1");
  // With this field the entry has the same fields in the same order as the first one, so both are
  // the same line.
  again.Add("tic", "T1.TIC");
  WriteFileBytes(files.JournalPath(), EncodeEntry(again));
  EXPECT_EQ(NsOf(files, "A.ZIP"), std::vector<std::string>{"1"});
  {
    Record next(host, state, 90);
    next.Start(log, kTestTime);
    EXPECT_TRUE(next.Kept());
    next.Finish(log);
  }
  EXPECT_FALSE(PathExists(files.JournalPath()));
  // The second run adds nothing itself; its segment comes from the journal that was left, and
  // takes the next number.
  EXPECT_THAT(ListDir(record + "SEGMENTS"), ElementsAre("00000001.SEG", "00000002.SEG"));
  EXPECT_EQ(NsOf(files, "A.ZIP"), std::vector<std::string>{"1"});
}

TEST_F(RecordFilesTest, SegmentsAreMergedIntoTheFilesOnceTheyHaveGrown) {
  MakeDirs(state);
  RecordFiles files(host, state);
  ASSERT_EQ(files.Open(true), RecordState::kUsable);
  const std::vector<std::string> names = {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP",
                                          "E.ZIP", "F.ZIP", "G.ZIP", "H.ZIP"};
  // Eight runs leave eight segments; the ninth merges them first, and its
  // own is the only one then.
  for (const std::string& name : names)
    RunAdding(host, state, {{name.c_str(), "1"}, {"A.ZIP", name.c_str()}});
  EXPECT_EQ(ListDir(record + "SEGMENTS").size(), 8u);
  // The first run adds two entries for A.ZIP and the other seven add one each, nine in all. They
  // come from eight segments, in the order of the runs.
  EXPECT_EQ(NsOf(files, "A.ZIP"), (std::vector<std::string>{"1", "A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP",
                                                            "E.ZIP", "F.ZIP", "G.ZIP", "H.ZIP"}));
  RunAdding(host, state, {{"A.ZIP", "last"}});
  // The numbers start at 1 again once the merge has emptied the directory.
  EXPECT_EQ(ListDir(record + "SEGMENTS"), std::vector<std::string>{"00000001.SEG"});
  std::vector<RecordEntry> in_file;
  // The listing has to be made after the merge: the files were written through another object, and
  // one listed earlier would lack them.
  files.KnowFiles();
  ASSERT_TRUE(files.Read("H.ZIP", in_file));
  // The one segment left holds A.ZIP alone, so this entry can only come from the file the merge
  // wrote.
  EXPECT_EQ(in_file.size(), 1u);
  EXPECT_TRUE(PathExists(files.FileOf("H.ZIP")));
  const std::vector<std::string> expected = {"1",     "A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP",
                                             "E.ZIP", "F.ZIP", "G.ZIP", "H.ZIP", "last"};
  // The file is read before the segments, so "last", still in a segment, comes at the end.
  EXPECT_EQ(NsOf(files, "A.ZIP"), expected);

  // A merge killed after it appended and before it erased: the segment's
  // lines are in the file twice, and read once.
  const std::string segment = record + "SEGMENTS/00000001.SEG";
  // Copied before the merge erases it, to be put back as if the erase had not happened.
  const std::string copy = ReadFileBytes(segment);
  ASSERT_TRUE(files.MergeSegments());
  WriteFileBytes(segment, copy);
  EXPECT_EQ(NsOf(files, "A.ZIP"), expected);
  // This merge appends the same lines to the file once more, and they still read once.
  ASSERT_TRUE(files.MergeSegments());
  EXPECT_TRUE(ListDir(record + "SEGMENTS").empty());
  EXPECT_EQ(NsOf(files, "A.ZIP"), expected);
}

// Fails the erase of the nth segment the merge meets, as a host that
// refuses it would.
class SegmentEraseFails : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus EraseFileAsSpelled(const std::string& path) override {
    // Every segment is refused; other files, such as the journal a run erases at its end, go
    // through.
    if (path.ends_with(".SEG")) return kDosAccessDenied;
    return target_.EraseFileAsSpelled(path);
  }
};

TEST_F(RecordFilesTest, AMergeTheHostRefusesKeepsEverySegmentAndTheRunGoesOn) {
  MakeDirs(state);
  // Eight segments are enough for the next run to try a merge.
  for (int run = 0; run < 8; ++run) RunAdding(host, state, {{"A.ZIP", "1"}});
  SegmentEraseFails refusing(host);
  RunAdding(refusing, state, {{"B.ZIP", "2"}});
  RecordFiles files(host, state);
  ASSERT_EQ(files.Open(false), RecordState::kUsable);
  // The eight that could not be erased stay, and the ninth run still adds its own.
  EXPECT_EQ(ListDir(record + "SEGMENTS").size(), 9u);
  EXPECT_EQ(NsOf(files, "A.ZIP").size(), 1u);  // the same line each run
  EXPECT_EQ(NsOf(files, "B.ZIP"), std::vector<std::string>{"2"});
}

TEST_F(RecordFilesTest, PruningDropsOldEntriesOnceADay) {
  MakeDirs(state);
  RecordFiles files(host, state);
  ASSERT_EQ(files.Open(true), RecordState::kUsable);
  // Ninety days before 2026-12-20 is 2026-09-21. An entry of that date is kept; the one a second
  // earlier has the date before, 91 days back, and is dropped.
  for (const char* time : {"2026-09-20 23:59:59", "2026-09-21 00:00:00", "2026-12-20 11:00:00"})
    ASSERT_TRUE(files.Append("A.ZIP", EntryOf({{"file", "A.ZIP"}, {"t", time}})));
  ASSERT_TRUE(files.Append("B.ZIP", EntryOf({{"file", "B.ZIP"}, {"t", "2025-01-01 00:00:00"}})));
  files.Prune(kTestTime, 90);
  std::vector<RecordEntry> entries;
  ASSERT_TRUE(files.Read("A.ZIP", entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Get("t"), "2026-09-21 00:00:00");
  // Its one entry was too old, and a file left without entries is removed, not kept empty.
  EXPECT_FALSE(PathExists(files.FileOf("B.ZIP")));
  EXPECT_EQ(ReadFileBytes(record + "PRUNED"), "2026-12-20\n");
  // The same day again: nothing is read or dropped.
  ASSERT_TRUE(files.Append("B.ZIP", EntryOf({{"t", "2025-01-01 00:00:00"}})));
  files.Prune(kTestTime, 90);
  // PRUNED already holds today's date, so even this old entry stays until another day.
  EXPECT_TRUE(PathExists(files.FileOf("B.ZIP")));
  EXPECT_THAT(ListDir(record), ::testing::Not(::testing::Contains(HasSubstr("korven-tmp"))));
}

TEST(RecordTimeTest, DaysCountFromTheDate) {
  EXPECT_EQ(RecordTime(kTestTime), "2026-12-20 12:00:00");
  EXPECT_EQ(RecordDay("1970-01-01 00:00:00"), 0);
  // The time of day does not count: noon less midnight is still 90 whole days.
  EXPECT_EQ(RecordDay("2026-12-20 12:00:00") - RecordDay("2026-09-21 00:00:00"), 90);
  // None, a month of 13, a date without dashes, and a letter among the digits. The result -1
  // cannot be confused with 1970-01-01, which is 0.
  for (const char* bad : {"", "2026-13-01", "20261201", "2026-1a-01"})
    EXPECT_EQ(RecordDay(bad), -1);
}

}  // namespace
