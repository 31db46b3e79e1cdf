// Runs that keep the node's record, and the questions asked of it:
// every story a ticket can have, told by "explain --json".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "driver/arguments.h"
#include "driver/queries.h"
#include "driver/testing_run.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

namespace {

using Lines = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr char kLinks[] = "2:5020/10 UPPW\r\n2:5020/20 OTHERPW\r\n";

struct RecordNode : TestNode {
  explicit RecordNode(const std::string& misc = "") {
    MakeDirs(state());
    WriteControl(misc);
  }
  std::string state() const { return root() + "state/"; }

  // KORVEN.CTL with the state directory in [Paths].
  void WriteControl(const std::string& misc = "") {
    WriteControlFile(misc, "", kLinks);
    std::string text = ReadFileBytes(root() + "KORVEN.CTL");
    text.insert(text.find("[Misc]"), "StatePath " + state() + "\r\n");
    WriteFileBytes(root() + "KORVEN.CTL", text);
  }

  void Ticket(const std::string& ticket, const std::string& file, const std::string& from,
              const std::string& bytes, const Lines& extra = {}) {
    const bool from_up = from == "2:5020/10";
    Lines lines = {"Area NODELIST",
                   "Origin 2:5020/1",
                   "From " + from,
                   "File " + file,
                   "Desc About " + file,
                   "Crc " + TicketCrc(bytes),
                   std::string("Pw ") + (from_up ? "UPPW" : "OTHERPW")};
    lines.insert(lines.end(), extra.begin(), extra.end());
    AddTicket(ticket, lines);
  }

  int Run() { return RunInProcess(*this); }

  int Ask(Action action, const std::string& subject = "", bool json = true, bool dry_run = false) {
    console.clear();
    errors.clear();
    Arguments arguments;
    arguments.action = action;
    arguments.subject = subject;
    arguments.json = json;
    arguments.dry_run = dry_run;
    return RunInProcess(*this, arguments);
  }

  // The values of one field of every entry explain gives, oldest first.
  Lines Explained(const std::string& name, const std::string& field = "result") {
    EXPECT_EQ(Ask(Action::kExplain, name), 0) << name << errors;
    Lines values;
    const std::regex value("\"" + field + "\":\"([^\"]*)\"");
    for (std::sregex_iterator it(console.begin(), console.end(), value), end; it != end; ++it)
      values.push_back((*it)[1]);
    return values;
  }
};

TEST(RecordStoryTest, EachStoryIsToldByExplainOldestFirst) {
  struct Story {
    const char* label;
    void (*make)(RecordNode& node);
    const char* name;
    Lines results;
    const char* told;  // a text the story's JSON holds
  };
  const Story stories[] = {
      {"stored",
       [](RecordNode& node) {
         node.AddFile("A.ZIP", "a");
         node.Ticket("T1.TIC", "A.ZIP", "2:5020/10", "a");
         node.Run();
       },
       "A.ZIP",
       {"stored"},
       "\"disposal\":\"erased\""},
      {"found by its ticket's name",
       [](RecordNode& node) {
         node.AddFile("A.ZIP", "a");
         node.Ticket("T1.TIC", "A.ZIP", "2:5020/10", "a");
         node.Run();
       },
       "t1.tic",
       {"stored"},
       "\"desc\":\"About A.ZIP\""},
      {"waited, once however many runs, then stored",
       [](RecordNode& node) {
         node.Ticket("T1.TIC", "A.ZIP", "2:5020/10", "a");
         node.Run();
         node.Run();
         node.AddFile("A.ZIP", "a");
         node.Run();
       },
       "A.ZIP",
       {"waiting", "stored"},
       "Cannot find file A.ZIP, that described in TIC file."},
      {"set aside for its CRC",
       [](RecordNode& node) {
         node.AddFile("A.ZIP", "other bytes");
         node.Ticket("T1.TIC", "A.ZIP", "2:5020/10", "a");
         node.Run();
       },
       "A.ZIP",
       {"set-aside"},
       "\"disposal\":\"saved as T1.TI!\""},
      {"set aside from an unknown link",
       [](RecordNode& node) {
         node.AddFile("A.ZIP", "a");
         node.Ticket("T1.TIC", "A.ZIP", "2:5020/99", "a");
         node.Run();
       },
       "A.ZIP",
       {"set-aside"},
       "unknown link"},
      {"set aside without a file, found by its ticket",
       [](RecordNode& node) {
         node.AddTicket("T1.TIC", {"Area NODELIST", "From 2:5020/10", "Pw UPPW"});
         node.Run();
       },
       "T1.TIC",
       {"set-aside"},
       "Critical value not found"},
      {"set aside after its wait",
       [](RecordNode& node) {
         node.WriteControl("FileWaitHours 1\r\n");
         node.Ticket("T1.TIC", "A.ZIP", "2:5020/10", "a");
         std::filesystem::last_write_time(
             node.in() + "T1.TIC",
             std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
         node.Run();
       },
       "A.ZIP",
       {"waiting", "set-aside"},
       "has not come within 1 hours"},
      {"a duplicate from the other link",
       [](RecordNode& node) {
         node.AddFile("A.ZIP", "a");
         node.Ticket("T1.TIC", "A.ZIP", "2:5020/10", "a");
         node.Run();
         node.AddFile("A.ZIP", "a");
         node.Ticket("T2.TIC", "A.ZIP", "2:5020/20", "a");
         node.Run();
       },
       "A.ZIP",
       {"stored", "duplicate"},
       "\"first-tic\":\"T1.TIC\""},
      {"re-sent with other contents",
       [](RecordNode& node) {
         node.AddFile("A.ZIP", "a");
         node.Ticket("T1.TIC", "A.ZIP", "2:5020/10", "a");
         node.Run();
         node.AddFile("A.ZIP", "b");
         node.Ticket("T2.TIC", "A.ZIP", "2:5020/20", "b");
         node.Run();
       },
       "A.ZIP",
       {"stored", "stored"},
       "\"from\":\"2:5020/20\""},
  };
  for (const Story& story : stories) {
    RecordNode node;
    story.make(node);
    EXPECT_EQ(node.Explained(story.name), story.results) << story.label;
    EXPECT_THAT(node.console, HasSubstr(story.told)) << story.label;
  }
}

TEST(RecordStoryTest, ADuplicateIsNeitherStoredNorListedAgainAndItsLineNamesTheFirst) {
  RecordNode node;
  node.AddFile("A.ZIP", "a");
  node.Ticket("T1.TIC", "A.ZIP", "2:5020/10", "a");
  node.Run();
  const std::string list = ReadFileBytes(node.Area("NODELIST") + "FILES.BBS");
  node.AddFile("a.zip", "a");
  node.Ticket("T2.TIC", "A.ZIP", "2:5020/20", "a");
  node.Run();
  EXPECT_THAT(ListDir(node.in()), IsEmpty());
  EXPECT_EQ(ReadFileBytes(node.Area("NODELIST") + "FILES.BBS"), list);
  EXPECT_THAT(node.RunLines(),
              testing::Contains(
                  ">>> Duplicate of A.ZIP received 2026-12-20 12:00:00 from 2:5020/10 in T1.TIC, "
                  "file and ticket removed."));
}

TEST(RecordStoryTest, AnUnusableRecordStoresAsEverWithOneLineAndQueriesSayWhy) {
  struct Case {
    const char* label;
    void (*spoil)(const std::string& state);
    const char* line;
  };
  const Case cases[] = {
      {"missing", [](const std::string& state) { std::filesystem::remove(state); },
       "is no existing directory"},
      {"garbage",
       [](const std::string& state) {
         MakeDirs(state + "record");
         WriteFileBytes(state + "record/VERSION",
                        "\x7f"
                        "ELF");
       },
       "holds no Korven record"},
      {"newer",
       [](const std::string& state) {
         MakeDirs(state + "record");
         WriteFileBytes(state + "record/VERSION", "Korven record 9\n");
       },
       "is of a newer Korven"},
      {"read-only", [](const std::string& state) { SetReadOnly(state, true); },
       "cannot be written"},
  };
  for (const Case& row : cases) {
    // A directory's read-only attribute does not stop writes on Windows.
    if (kWindowsHost && std::string(row.label) == "read-only") continue;
    RecordNode node;
    row.spoil(node.state());
    node.AddFile("A.ZIP", "a");
    node.Ticket("T1.TIC", "A.ZIP", "2:5020/10", "a");
    EXPECT_EQ(node.Run(), 0) << row.label;
    EXPECT_EQ(ReadFileBytes(node.Area("NODELIST") + "A.ZIP"), "a") << row.label;
    Lines record_lines;
    for (const std::string& line : node.RunLines())
      if (line.find("Record") != std::string::npos) record_lines.push_back(line);
    ASSERT_EQ(record_lines.size(), 1u) << row.label;
    EXPECT_THAT(record_lines[0], HasSubstr(row.line)) << row.label;
    if (std::string(row.label) == "read-only") {  // readable all the same
      SetReadOnly(node.state(), false);
      continue;
    }
    EXPECT_EQ(node.Ask(Action::kExplain, "A.ZIP"), kExitRecordUnreadable) << row.label;
    EXPECT_THAT(node.errors, HasSubstr(row.line)) << row.label;
  }
}

TEST(RecordQueryTest, StatusTellsWhatEachTicketWaitsForAndWhyOneWasSetAside) {
  RecordNode node;
  node.Ticket("T1.TIC", "LATER.ZIP", "2:5020/10", "later");
  node.AddFile("BAD.ZIP", "bad");
  node.Ticket("T2.TIC", "BAD.ZIP", "2:5020/10", "good");
  node.AddTicket("T3.TIC", {"Area NODELIST", "File NEW.ZIP"});
  node.Run();
  node.AddTicket("T4.TIC", {"Area NODELIST", "File NEW.ZIP"});
  EXPECT_EQ(node.Ask(Action::kStatus), 0);
  EXPECT_THAT(node.console, HasSubstr("\"ticket\":\"T1.TIC\",\"state\":\"waiting\","
                                      "\"file\":\"LATER.ZIP\""));
  EXPECT_THAT(node.console,
              HasSubstr("\"reason\":\"Cannot find file LATER.ZIP, that described in TIC file.\""));
  EXPECT_THAT(node.console, HasSubstr("\"ticket\":\"T2.TI!\",\"state\":\"set-aside\""));
  EXPECT_THAT(node.console, HasSubstr("CRC described in TIC file does not match"));
  EXPECT_THAT(node.console, HasSubstr("\"ticket\":\"T4.TIC\",\"state\":\"waiting\"}"));
  EXPECT_EQ(node.Ask(Action::kStatus, "", false), 0);
  EXPECT_THAT(node.console, HasSubstr("Waiting tickets: 2\n"));
  EXPECT_THAT(node.console, HasSubstr("T3.TI! (NEW.ZIP in NODELIST): TIC file comes from unknown"));
  EXPECT_THAT(node.console, HasSubstr("T4.TIC: not handled by a run that kept the record yet"));

  EXPECT_EQ(node.Ask(Action::kExplain, "NOTHING.ZIP"), kExitNothingRecorded);
  EXPECT_THAT(node.console, HasSubstr("\"entries\":[]"));
  EXPECT_EQ(node.Ask(Action::kPending, "2:5020/10"), 0);
  EXPECT_EQ(node.Ask(Action::kPending, "2:5020/77"), kExitNothingRecorded);
  EXPECT_EQ(node.Ask(Action::kPending, "no address"), kExitNothingRecorded);
}

TEST(RecordQueryTest, ADryRunSaysWhatARunWouldDoAndTouchesNothing) {
  RecordNode node;
  node.AddFile("A.ZIP", "a");
  node.Ticket("T1.TIC", "A.ZIP", "2:5020/10", "a");
  node.Run();
  node.AddFile("A.ZIP", "a");
  node.Ticket("T2.TIC", "A.ZIP", "2:5020/20", "a");
  node.AddFile("B.ZIP", "b");
  node.Ticket("T3.TIC", "B.ZIP", "2:5020/10", "b", {"Area NEWS"});
  node.Ticket("T4.TIC", "C.ZIP", "2:5020/10", "c");
  node.AddFile("D.ZIP", "d");
  node.Ticket("T5.TIC", "D.ZIP", "2:5020/99", "d");
  auto snapshot = [&node] {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(node.root()))
      all += entry.path().string() + "=" +
             (entry.is_regular_file() ? ReadFileBytes(entry.path().string()) : "") + "\n";
    return all;
  };
  const std::string before = snapshot();
  EXPECT_EQ(node.Ask(Action::kRun, "", false, true), 0);
  EXPECT_EQ(snapshot(), before);
  for (const char* told :
       {">>> Duplicate of A.ZIP received 2026-12-20 12:00:00 from 2:5020/10 in T1.TIC, file and "
        "ticket would be removed.",
        ">>> Would create new fileecho: NEWS", ">>> Would move file B.ZIP to fileecho NEWS.",
        ">>> Would wait for its file.", "Errors have been found - would save T5.TIC as T5.TI!."})
    EXPECT_THAT(node.console, HasSubstr(told)) << told;
}

}  // namespace
