// The record's line format and its files in a state directory.
#include "record/record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "dos/forwarding_dos.h"
#include "record/json_text.h"
#include "record/record_entry.h"
#include "record/record_files.h"
#include "record/story.h"
#include "testing/test_hosts.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

RecordEntry EntryOf(std::initializer_list<std::pair<const char*, std::string>> fields) {
  RecordEntry entry;
  for (const auto& [name, value] : fields) entry.Add(name, value);
  return entry;
}

TEST(RecordEntryTest, EveryByteComesBackAndEachLineIsOneLine) {
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  for (const std::string& value :
       {std::string(), std::string("NODELIST.Z45"), std::string("a=b\tc\\d\r\n"), every_byte,
        std::string("\\x4"), std::string("~12345678")}) {
    const RecordEntry entry = EntryOf({{"file", value}, {"log", value}, {"log", "second"}});
    const std::string line = EncodeEntry(entry);
    EXPECT_EQ(line.find('\n'), line.size() - 1) << value;
    RecordEntry read;
    ASSERT_TRUE(DecodeEntry(std::string_view(line).substr(0, line.size() - 1), read)) << value;
    EXPECT_EQ(read.Get("file"), value);
    EXPECT_THAT(read.All("log"), ElementsAre(value, "second"));
  }
}

TEST(RecordEntryTest, ALineCutOrChangedIsNoEntry) {
  const std::string line = EncodeEntry(EntryOf({{"k", "ticket"}, {"file", "GAMES.ZIP"}}));
  const std::string whole = line.substr(0, line.size() - 1);
  std::string changed = whole;
  changed[3] = 'T';
  for (const std::string& damaged :
       {whole.substr(0, whole.size() - 1), whole.substr(0, 10), changed, std::string(),
        std::string("k=ticket"), std::string("garbage\t~00000000"), whole + "0"}) {
    RecordEntry entry;
    EXPECT_FALSE(DecodeEntry(damaged, entry)) << damaged;
    EXPECT_TRUE(entry.fields.empty()) << damaged;
  }
}

TEST(JsonTextTest, EveryByteIsEscapedToValidText) {
  EXPECT_EQ(JsonString("a\"b\\c\n\x01\x7f\x80\xff"),
            "\"a\\\"b\\\\c\\u000a\\u0001\\u007f\\u0080\\u00ff\"");
  EXPECT_EQ(JsonObject(EntryOf({{"file", "A"}, {"log", "one"}, {"log", "two"}, {"crc", "0"}})),
            "{\"file\":\"A\",\"log\":[\"one\",\"two\"],\"crc\":\"0\"}");
}

struct RecordFilesTest : ::testing::Test {
  TempDir dir;
  HostDos host;
  std::string state = dir / "state/";
  std::string record = state + "record/";
};

TEST_F(RecordFilesTest, ARunMakesTheRecordAndAQueryFindsEachStateOfIt) {
  RecordFiles files(host, state);
  EXPECT_EQ(files.Open(true), RecordState::kMissing);
  EXPECT_THAT(files.Problem(), HasSubstr(state));
  MakeDirs(state);
  EXPECT_EQ(files.Open(false), RecordState::kEmpty);
  EXPECT_FALSE(PathExists(record));
  EXPECT_EQ(files.Open(true), RecordState::kUsable);
  EXPECT_EQ(ReadFileBytes(record + "VERSION"), "Korven record 1\n");
  EXPECT_THAT(ListDir(state), ElementsAre("record"));

  struct Case {
    const char* version;
    RecordState state;
  };
  for (const Case& row : {Case{"Korven record 1\r\n", RecordState::kUsable},
                          Case{"Korven record 2\n", RecordState::kNewer},
                          Case{"Korven record 17", RecordState::kNewer},
                          Case{"PK\x03\x04 binary", RecordState::kGarbage},
                          Case{"Korven record one", RecordState::kGarbage}}) {
    WriteFileBytes(record + "VERSION", row.version);
    EXPECT_EQ(files.Open(true), row.state) << row.version;
    EXPECT_EQ(files.Open(false), row.state) << row.version;
  }
  std::filesystem::remove(record + "VERSION");
  EXPECT_EQ(files.Open(false), RecordState::kGarbage);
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
  EXPECT_NE(files.FileOf("NODELIST.Z45"), files.FileOf("NODELIST.Z46"));
  ASSERT_TRUE(files.Append("NODELIST.Z45", EntryOf({{"n", "1"}})));
  ASSERT_TRUE(files.Append("nodelist.z45", EntryOf({{"n", "2"}})));
  // A line a kill or a full disk cut short, then another run's entry.
  const std::string path = files.FileOf("NODELIST.Z45");
  WriteFileBytes(path, ReadFileBytes(path) + "k=ticket\tfile=NODE\n");
  ASSERT_TRUE(files.Append("NODELIST.Z45", EntryOf({{"n", "3"}})));
  std::vector<RecordEntry> entries;
  std::size_t damaged = 0;
  ASSERT_TRUE(files.Read("Nodelist.Z45", entries, &damaged));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Get("n"), "1");
  EXPECT_EQ(entries[2].Get("n"), "3");
  EXPECT_EQ(damaged, 1u);
  EXPECT_TRUE(files.Read("NOTHING", entries, &damaged));
  EXPECT_TRUE(entries.empty());
}

// Writes half of what it is given, as a disk that fills up does.
class HalfWriteDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                      std::size_t& written) override {
    target_.WriteFile(handle, buffer, count / 2, written);
    return kDosDiskFull;
  }
};

RecordEntry TicketEntry(const std::string& file, const std::string& n) {
  return EntryOf({{"k", "ticket"}, {"t", "2026-12-20 11:00:00"}, {"file", file}, {"n", n}});
}

TEST_F(RecordFilesTest, AShortWriteLeavesNoHalfEntryAndTheRunSaysSoOnce) {
  MakeDirs(state);
  RecordFiles files(host, state);
  ASSERT_EQ(files.Open(true), RecordState::kUsable);
  ASSERT_TRUE(files.Append("A.ZIP", TicketEntry("A.ZIP", "1")));
  const std::string before = ReadFileBytes(files.FileOf("A.ZIP"));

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
    kept.Add(log, {&third});
    EXPECT_FALSE(kept.Kept());
    kept.Finish(log);
  }
  log.Close();
  EXPECT_EQ(ReadFileBytes(files.FileOf("A.ZIP")), before);
  EXPECT_FALSE(PathExists(files.JournalPath()));
  EXPECT_THAT(
      CrLfLines(ReadFileBytes(dir / "KORVEN.LOG")),
      ElementsAre("!!! Error - Record not kept: " + files.JournalPath() + " cannot be written."));
}

TEST_F(RecordFilesTest, TheJournalIsReadUntilMovedAndAKilledMoveCountsOnce) {
  MakeDirs(state);
  RecordFiles files(host, state);
  ASSERT_EQ(files.Open(true), RecordState::kUsable);
  SessionLog log(host);
  {
    Record run(host, state, 90);
    run.Start(log, kTestTime);
    const RecordEntry entry = TicketEntry("A.ZIP", "1");
    const RecordEntry pointer = EntryOf({{"k", "tic"}, {"tic", "T1.TIC"}, {"file", "A.ZIP"}});
    run.Add(log, {&entry, &pointer});
    EXPECT_FALSE(PathExists(files.FileOf("A.ZIP")));
    std::vector<RecordEntry> seen;
    run.AddEntriesOf("a.zip", seen);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(FindStory(files, "A.ZIP").entries.size(), 1u);
    run.Finish(log);
  }
  EXPECT_FALSE(PathExists(files.JournalPath()));
  ASSERT_TRUE(PathExists(files.FileOf("A.ZIP")));
  ASSERT_TRUE(PathExists(files.FileOf("T1.TIC")));

  // A run killed while it moved its journal: the entry is in its file and
  // still in the journal; the next run moves it again, and it reads once.
  WriteFileBytes(files.JournalPath(), ReadFileBytes(files.FileOf("A.ZIP")));
  EXPECT_EQ(FindStory(files, "A.ZIP").entries.size(), 1u);
  {
    Record next(host, state, 90);
    next.Start(log, kTestTime);
    EXPECT_TRUE(next.Kept());
    next.Finish(log);
  }
  EXPECT_FALSE(PathExists(files.JournalPath()));
  EXPECT_EQ(FindStory(files, "A.ZIP").entries.size(), 1u);
}

TEST_F(RecordFilesTest, PruningDropsOldEntriesOnceADay) {
  MakeDirs(state);
  RecordFiles files(host, state);
  ASSERT_EQ(files.Open(true), RecordState::kUsable);
  for (const char* time : {"2026-09-20 23:59:59", "2026-09-21 00:00:00", "2026-12-20 11:00:00"})
    ASSERT_TRUE(files.Append("A.ZIP", EntryOf({{"t", time}})));
  ASSERT_TRUE(files.Append("B.ZIP", EntryOf({{"t", "2025-01-01 00:00:00"}})));
  files.Prune(kTestTime, 90);
  std::vector<RecordEntry> entries;
  ASSERT_TRUE(files.Read("A.ZIP", entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Get("t"), "2026-09-21 00:00:00");
  EXPECT_FALSE(PathExists(files.FileOf("B.ZIP")));
  EXPECT_EQ(ReadFileBytes(record + "PRUNED"), "2026-12-20\n");
  // The same day again: nothing is read or dropped.
  ASSERT_TRUE(files.Append("B.ZIP", EntryOf({{"t", "2025-01-01 00:00:00"}})));
  files.Prune(kTestTime, 90);
  EXPECT_TRUE(PathExists(files.FileOf("B.ZIP")));
  EXPECT_THAT(ListDir(record), ::testing::Not(::testing::Contains(HasSubstr("korven-tmp"))));
}

TEST(RecordTimeTest, DaysCountFromTheDate) {
  EXPECT_EQ(RecordTime(kTestTime), "2026-12-20 12:00:00");
  EXPECT_EQ(RecordDay("1970-01-01 00:00:00"), 0);
  EXPECT_EQ(RecordDay("2026-12-20 12:00:00") - RecordDay("2026-09-21 00:00:00"), 90);
  for (const char* bad : {"", "2026-13-01", "20261201", "2026-1a-01"})
    EXPECT_EQ(RecordDay(bad), -1);
}

}  // namespace
