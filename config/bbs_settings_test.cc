/*
 * Runs the readers of FileIdDiz and [Purge] rows on small control files and checks both the
 * settings they fill and the lines they log. Load writes the text to a temporary KORVEN.CTL, finds
 * the section with a real ControlFile, hands its entries to the reader under test and returns what
 * KORVEN.LOG then holds. The results land in diz_ and rules_, where the tests look at them.
 */
#include "config/bbs_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_hosts.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Strings = std::vector<std::string>;

class BbsSettingsTest : public ::testing::Test {
 protected:
  BbsSettingsTest() {
    log_.SetLogDirectory(dir_.path());
    log_.Open();
  }

  // Loads section from text and hands its rows to read; the log's lines.
  template <typename Read>
  Strings Load(const std::string& section, const std::string& text, Read read) {
    WriteFileBytes(dir_ / "KORVEN.CTL", text);
    ControlFile control(host_, dir_ / "KORVEN.CTL");
    control.FindSection(section);
    if (control.Status == kCtlOk) read(*control.Entries());
    return CrLfLines(ReadFileBytes(dir_ / "KORVEN.LOG"));
  }
  Strings ReadDiz(const std::string& text) {
    return Load("Misc", text, [&](const ControlEntries& entries) {
      ReadFileIdDiz(entries, "KORVEN.CTL", log_, diz_);
    });
  }
  Strings ReadPurge(const std::string& text) {
    return Load("Purge", text, [&](const ControlEntries& entries) {
      ReadPurgeRules(entries, "KORVEN.CTL", log_, rules_);
    });
  }

  // dir_ comes first so that it is destroyed last, after the log that writes into it; log_ is
  // built on host_ and so follows it.
  TempDir dir_;
  HostDos host_;
  SessionLog log_{host_};
  DizSettings diz_;
  std::vector<PurgeRule> rules_;
};

TEST_F(BbsSettingsTest, FileIdDizRowsForAllAndForAreas) {
  // The last row stands under [Links] and must not count: if it did, NEWS would get First instead
  // of Missing. GAMES is named twice, in different letter case, and the later OFF row wins.
  const Strings log = ReadDiz(
      "[Misc]\r\nSaveTICs OFF\r\nFileIdDiz Missing\r\nFileIdDiz first Nodelist GAMES\r\n"
      "FileIdDiz OFF games\r\n[Links]\r\nFileIdDiz First\r\n");
  EXPECT_THAT(log, IsEmpty());
  EXPECT_EQ(DizUseFor(diz_, "NEWS"), DizUse::kMissing);
  EXPECT_EQ(DizUseFor(diz_, "nodelist"), DizUse::kFirst);
  EXPECT_EQ(DizUseFor(diz_, "GAMES"), DizUse::kOff);
  EXPECT_EQ(DizUseFor(DizSettings{}, "NEWS"), DizUse::kOff);
}

TEST_F(BbsSettingsTest, FileIdDizThatDoesNotReadIsLoggedAndNotUsed) {
  const Strings log = ReadDiz("[Misc]\r\nFileIdDiz Always\r\nFileIdDiz\r\n");
  EXPECT_EQ(DizUseFor(diz_, "NEWS"), DizUse::kOff);
  EXPECT_THAT(log, ElementsAre("!!! Error - CtlFile: Invalid Value",
                               ">>> Error occured while reading variable \"FileIdDiz\".",
                               ">>> KORVEN.CTL, line 2: FileIdDiz is Off, First or Missing, then "
                               "the areas it is for"));
}

TEST_F(BbsSettingsTest, PurgeRows) {
  // The row after [Misc] would read as a valid rule, so a count of two shows that reading stops at
  // the header.
  const Strings log = ReadPurge(
      "[Purge]\r\n; area mask bounds\r\nNODELIST nodelist.* Keep 3\r\n"
      "*\t*.*  days 365 KEEP 10\r\n[Misc]\r\nA B Keep 1\r\n");
  EXPECT_THAT(log, IsEmpty());
  ASSERT_EQ(rules_.size(), 2u);
  EXPECT_EQ(rules_[0].Area, "NODELIST");
  EXPECT_EQ(rules_[0].Mask, "NODELIST.*");
  EXPECT_EQ(rules_[0].Keep, 3);
  EXPECT_EQ(rules_[0].Days, 0);
  EXPECT_EQ(rules_[1].Area, "*");
  EXPECT_EQ(rules_[1].Keep, 10);
  EXPECT_EQ(rules_[1].Days, 365);
}

TEST_F(BbsSettingsTest, PurgeRowsThatDoNotReadAreLoggedAndNotUsed) {
  struct Case {
    const char* row;
    const char* what;
  };
  const Case cases[] = {
      {"NODELIST", "a row reads AREA MASK [Keep N] [Days D]"},
      {"NODELIST *.*", "a row needs Keep N, Days D or both"},
      {"NODELIST *.* Keep", "a row reads AREA MASK [Keep N] [Days D]"},
      {"NODELIST *.* Keep x", "a row reads AREA MASK [Keep N] [Days D]"},
      {"NODELIST *.* Keep 1 Keep 2", "a row reads AREA MASK [Keep N] [Days D]"},
      {"NODELIST *.* Size 10", "a row reads AREA MASK [Keep N] [Days D]"},
      {"NODELIST *.* Keep 0", "Keep 0 would remove every file the mask names: the row is not used"},
      {"NODELIST *.* Days 0", "Days is at least 1"},
      {"NODELIST ABCDEFGHIJKLM Days 1", "a mask has at most 12 characters"},
  };
  for (const Case& c : cases) {
    // ElementsAre wants exactly this row's two lines, so the log starts afresh for each case;
    // rules_ needs no reset, as ReadPurgeRules clears it.
    std::filesystem::remove(dir_ / "KORVEN.LOG");
    log_.Close();
    log_.Open();
    const Strings log = ReadPurge(std::string("[Purge]\r\n") + c.row + "\r\n");
    EXPECT_THAT(rules_, IsEmpty()) << c.row;
    EXPECT_THAT(log, ElementsAre("!!! Error - CtlFile: [Purge] Invalid row",
                                 std::string(">>> KORVEN.CTL, line 2: ") + c.what))
        << c.row;
  }
}

}  // namespace
