/*
 * Checks the purge rules at two levels: FilesToPurge alone, on made-up file lists with a fixed
 * time, and PurgeAreas on a directory with its FILES.BBS. The first level compares the returned
 * names, in order, and the notes. The second fills one area in the fixture, purges it through a
 * run over a fixed clock, then compares what is left of the directory and the list with what was
 * logged and shown. Ages count back from fixed times, so the day the tests run on does not matter.
 */
#include "bbs/purge.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr DosDateTime kNow{2026, 12, 20, 12, 0, 0};

// A file modified days before kNow (within December).
AreaFile Aged(const std::string& name, int days) {
  DosDateTime modified = kNow;
  // Only the day field moves, with no borrow from the month. The same day times 86400 gives a
  // count of seconds that orders these files among themselves but is no time since an epoch.
  modified.day -= days;
  return AreaFile{name, 0, static_cast<std::int64_t>(modified.day) * 86400, modified};
}

// A zero for keep or days stands for a bound the rule does not set.
PurgeRule Rule(const std::string& area, const std::string& mask, int keep, int days) {
  return PurgeRule{area, mask, keep, days, 1};
}

TEST(FilesToPurgeTest, RulesChooseTheOldFiles) {
  struct Case {
    const char* label;
    std::vector<PurgeRule> rules;
    std::vector<AreaFile> files;
    std::vector<std::string> purged;  // oldest first
  };
  const std::vector<AreaFile> nodelists{Aged("NODELIST.Z01", 15), Aged("NODELIST.Z02", 10),
                                        Aged("NODELIST.Z03", 5), Aged("NODELIST.Z04", 1),
                                        Aged("README.TXT", 19)};
  // With both bounds, a file must fail both: under keep 3 and 7 days NODELIST.Z02 is 10 days old
  // but third newest, so only NODELIST.Z01 goes. With two rules together, README.TXT is the newest
  // *.TXT and that rule spares it, yet the 14-day rule for "*" still takes it at 19 days: staying
  // under one mask is no shield against another rule.
  const Case cases[] = {
      {"keep the newest two",
       {Rule("NODELIST", "NODELIST.*", 2, 0)},
       nodelists,
       {"NODELIST.Z01", "NODELIST.Z02"}},
      {"older than seven days",
       {Rule("NODELIST", "NODELIST.*", 0, 7)},
       nodelists,
       {"NODELIST.Z01", "NODELIST.Z02"}},
      {"both: beyond the newest three and old",
       {Rule("NODELIST", "NODELIST.*", 3, 7)},
       nodelists,
       {"NODELIST.Z01"}},
      {"every area", {Rule("*", "*.Z0?", 3, 0)}, nodelists, {"NODELIST.Z01"}},
      {"another area's rule", {Rule("NODEDIFF", "*", 1, 0)}, nodelists, {}},
      {"two rules together",
       {Rule("NODELIST", "NODELIST.*", 3, 0), Rule("*", "*.TXT", 0, 1), Rule("*", "*", 0, 14)},
       nodelists,
       {"README.TXT", "NODELIST.Z01"}},
      {"letter case ignored",
       {Rule("NODELIST", "nodelist.z0*", 3, 0)},
       {Aged("nodelist.z01", 2), Aged("NodeList.Z02", 1), Aged("x", 1), Aged("NODELIST.Z03", 3),
        Aged("NODELIST.Z04", 0)},
       {"NODELIST.Z03"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> notes;
    // The area is passed as NodeList while the rules say NODELIST, so area names must match in
    // either case too. The order counts: README.TXT at 19 days comes before NODELIST.Z01 at 15.
    EXPECT_THAT(FilesToPurge(c.rules, "NodeList", c.files, kNow, notes), ElementsAreArray(c.purged))
        << c.label;
  }
}

// An age bound that would remove every file a mask names keeps the newest
// and says so.
TEST(FilesToPurgeTest, NewestFileOfAMaskAlwaysStays) {
  std::vector<std::string> notes;
  // At 30, 20 and 40 days all three are past the bound of 10. B.ZIP is the youngest and stays, and
  // the other two come back oldest first.
  const std::vector<AreaFile> files{Aged("A.ZIP", 30), Aged("B.ZIP", 20), Aged("C.ZIP", 40)};
  EXPECT_THAT(FilesToPurge({Rule("*", "*.ZIP", 0, 10)}, "FILES", files, kNow, notes),
              ElementsAre("C.ZIP", "A.ZIP"));
  EXPECT_THAT(notes,
              ElementsAre(">>> Purge keeps B.ZIP, the newest file *.ZIP names in fileecho FILES."));
}

class PurgeAreasTest : public ::testing::Test {
 protected:
  // The members are initialised in the order they are declared: the clock needs node_.host and the
  // run needs the clock, so node_ must stay first and run_ last.
  PurgeAreasTest() : clock_(node_.host, kTestTime), run_(node_.RunOver(clock_)) {
    MakeDirs(node_.Area("NODELIST"));
    const std::string area = node_.Area("NODELIST");
    std::string list = "ECHOINFO.TXT about the area\r\n";
    for (int k = 1; k <= 4; ++k) {
      const std::string name = "NODELIST.Z0" + std::to_string(k);
      WriteFileBytes(area + name, name);
      // Gives ages of 9, 8, 7 and 6 days for Z01 to Z04. The time is set after the write, since
      // writing would make the file new again.
      Age(area + name, 10 - k);
      list += name + " Nodelist " + std::to_string(k) + "\r\n >continued\r\n";
    }
    WriteFileBytes(area + "ECHOINFO.TXT", "about");
    WriteFileBytes(area + "README.TXT", "read me");
    WriteFileBytes(area + "FILES.BBS", list);
    // At 400 days these three are past the 365-day rule for "*". README.TXT has to go, while
    // ECHOINFO.TXT and FILES.BBS stay only because they are the area's own files.
    Age(area + "ECHOINFO.TXT", 400);
    Age(area + "README.TXT", 400);
    Age(area + "FILES.BBS", 400);
    node_.settings.PurgeRules = {Rule("*", "*", 0, 365), Rule("NODELIST", "NODELIST.*", 2, 0)};
  }
  // The file's time set days before the test clock's.
  static void Age(const std::string& path, int days) {
    std::tm fields{};
    fields.tm_year = kTestTime.year - 1900;
    fields.tm_mon = kTestTime.month - 1;
    // May fall to zero or below, as with 400 days; mktime then carries it back into earlier months
    // and years.
    fields.tm_mday = kTestTime.day - days;
    fields.tm_hour = kTestTime.hour;
    // A negative value lets mktime work out whether summer time applied on that day.
    fields.tm_isdst = -1;
    const auto system = std::chrono::system_clock::from_time_t(std::mktime(&fields));
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(system));
  }

  SessionNode node_;
  FixedClockDos clock_;
  RunContext run_;
};

TEST_F(PurgeAreasTest, RemovesFilesAndEntriesTogether) {
  // Three files go: README.TXT by age, and Z01 and Z02 as beyond the newest two of their mask.
  EXPECT_EQ(PurgeAreas(run_, false), 3);
  EXPECT_THAT(ListDir(node_.Area("NODELIST")),
              ElementsAre("ECHOINFO.TXT", "FILES.BBS", "NODELIST.Z03", "NODELIST.Z04"));
  // A removed entry takes its continuation line along. README.TXT never had an entry, which does
  // not keep it from being erased.
  EXPECT_EQ(ReadFileBytes(node_.Area("NODELIST") + "FILES.BBS"),
            "ECHOINFO.TXT about the area\r\nNODELIST.Z03 Nodelist 3\r\n >continued\r\n"
            "NODELIST.Z04 Nodelist 4\r\n >continued\r\n");
  EXPECT_THAT(node_.LogLines(),
              ElementsAre(">>> Purging fileecho NODELIST: 3 old files.", ">>> Deleting README.TXT.",
                          ">>> Deleting NODELIST.Z01.", ">>> Deleting NODELIST.Z02."));
  EXPECT_THAT(clock_.console, IsEmpty());
}

TEST_F(PurgeAreasTest, DryRunOnlySaysWhatWouldGo) {
  // Taken before the call, so that the comparison shows that neither a file nor the list changed.
  const std::vector<std::string> before = ListDir(node_.Area("NODELIST"));
  const std::string list = ReadFileBytes(node_.Area("NODELIST") + "FILES.BBS");
  EXPECT_EQ(PurgeAreas(run_, true), 3);
  EXPECT_EQ(ListDir(node_.Area("NODELIST")), before);
  EXPECT_EQ(ReadFileBytes(node_.Area("NODELIST") + "FILES.BBS"), list);
  EXPECT_THAT(clock_.console, ElementsAre(">>> Would delete README.TXT from fileecho NODELIST.",
                                          ">>> Would delete NODELIST.Z01 from fileecho NODELIST.",
                                          ">>> Would delete NODELIST.Z02 from fileecho NODELIST."));
  EXPECT_EQ(node_.LogLines(), clock_.console);
}

// A list that cannot be changed keeps the area whole: no file outlives
// nor loses its entry.
TEST_F(PurgeAreasTest, AreaWhoseListCannotChangeKeepsEveryFile) {
  const std::string list_path = node_.Area("NODELIST") + "FILES.BBS";
  // Without the owner's write bit an ordinary user cannot open the list for writing. Root is not
  // bound by that bit, so the test counts on running as an ordinary user.
  std::filesystem::permissions(list_path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const std::vector<std::string> before = ListDir(node_.Area("NODELIST"));
  PurgeAreas(run_, false);
  EXPECT_EQ(ListDir(node_.Area("NODELIST")), before);
  EXPECT_THAT(node_.LogLines(), Contains("!!! Error - Cannot modify FILES.BBS file !"));
}

}  // namespace
