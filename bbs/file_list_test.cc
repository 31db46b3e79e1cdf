/*
 * One test gives ReadListDescriptions a text directly; the others run WriteFileList over a test
 * node with two areas and check the outcome, the list's text and the log. The fixture makes the
 * areas anew for each test, so a test may add files freely.
 */
#include "bbs/file_list.h"

#include <filesystem>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(ReadListDescriptionsTest, EntriesWithTheirContinuationLines) {
  // The text mixes CR LF, LF and CR line ends, both continuation marks and an entry with no
  // description. The entry after the Ctrl-Z must not appear.
  const std::vector<ListedFile> listed = ReadListDescriptions(
      "ECHOINFO.TXT about\r\nnodelist.z45 Nodelist  \r\n >of day 45\r\n  | zone 2\n\r\n"
      "BARE.ZIP\rOTHER.ZIP x\x1Alost.zip y");
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[1].name, "NODELIST.Z45");
  EXPECT_THAT(listed[1].lines, ElementsAre("Nodelist", "of day 45", "zone 2"));
  EXPECT_EQ(listed[2].name, "BARE.ZIP");
  EXPECT_THAT(listed[2].lines, testing::IsEmpty());
  EXPECT_EQ(listed[3].name, "OTHER.ZIP");
}

class FileListTest : public ::testing::Test {
 protected:
  // GONE.ZIP has an entry but no file, and ECHOINFO.TXT is a file that listings leave out, so
  // neither may reach the list.
  FileListTest() {
    node_.settings.FileList = node_.root() + "/FILES.TXT";
    MakeDirs(node_.Area("NODELIST"));
    MakeDirs(node_.Area("GAMES"));
    WriteFileBytes(node_.Area("NODELIST") + "NODELIST.Z45", "12345");
    WriteFileBytes(node_.Area("NODELIST") + "FILES.BBS",
                   "NODELIST.Z45 Nodelist\r\n >of day 45\r\nGONE.ZIP not here\r\n");
    WriteFileBytes(node_.Area("GAMES") + "TETRIS.ZIP", "1");
    WriteFileBytes(node_.Area("GAMES") + "ECHOINFO.TXT", "about");
  }
  std::string List() const { return ReadFileBytes(node_.settings.FileList); }

  SessionNode node_;
};

TEST_F(FileListTest, EveryAreaWithSizesAndDescriptions) {
  EXPECT_EQ(WriteFileList(node_.run, {}), FileListOutcome::kWritten);
  const std::string list = List();
  EXPECT_THAT(list, HasSubstr("Area GAMES: 1 files, 1 bytes\r\n"));
  EXPECT_THAT(list, HasSubstr("Area NODELIST: 1 files, 5 bytes\r\n"));
  EXPECT_LT(list.find("Area GAMES"), list.find("Area NODELIST"));
  // The name takes 13 columns and the size is right-aligned in ten, which puts ten spaces before
  // the 5.
  EXPECT_THAT(list, HasSubstr("NODELIST.Z45          5 "));
  EXPECT_THAT(list, HasSubstr("  Nodelist\r\n" + std::string(35, ' ') + "of day 45\r\n"));
  EXPECT_THAT(list, Not(HasSubstr("GONE.ZIP")));
  EXPECT_THAT(list, Not(HasSubstr("ECHOINFO.TXT")));
  // A temporary file must not remain beside the list once it is installed.
  EXPECT_THAT(ListDir(node_.root()), Not(testing::Contains(testing::HasSubstr("korven-tmp"))));
}

TEST_F(FileListTest, RewrittenOnlyWhenAnAreaChanged) {
  ASSERT_EQ(WriteFileList(node_.run, {}), FileListOutcome::kWritten);
  // The file time shows that the second run did not even rewrite the same bytes.
  const std::filesystem::file_time_type written =
      std::filesystem::last_write_time(node_.settings.FileList);
  EXPECT_EQ(WriteFileList(node_.run, {}), FileListOutcome::kUnchanged);
  EXPECT_EQ(std::filesystem::last_write_time(node_.settings.FileList), written);
  WriteFileBytes(node_.Area("GAMES") + "DOOM.ZIP", "22");
  EXPECT_EQ(WriteFileList(node_.run, {}), FileListOutcome::kWritten);
  EXPECT_THAT(List(), HasSubstr("DOOM.ZIP"));
}

TEST_F(FileListTest, AreasNamedOnly) {
  // An unknown area costs a log line but does not fail the run, and the lower-case name still
  // finds GAMES.
  EXPECT_EQ(WriteFileList(node_.run, {"games", "NOSUCH"}), FileListOutcome::kWritten);
  EXPECT_THAT(List(), HasSubstr("Area GAMES"));
  EXPECT_THAT(List(), Not(HasSubstr("Area NODELIST")));
  EXPECT_THAT(node_.LogLines(), testing::Contains("!!! Error - No fileecho NOSUCH to list."));
}

TEST_F(FileListTest, UnwritableDirectoryKeepsTheOldList) {
  ASSERT_EQ(WriteFileList(node_.run, {}), FileListOutcome::kWritten);
  const std::string old_list = List();
  // Without a new file the text would be the same and the run would end as kUnchanged before it
  // tried to write.
  WriteFileBytes(node_.Area("GAMES") + "DOOM.ZIP", "22");
  FaultyDos failing(node_.host, 1, kDosAccessDenied, true, FaultScope::kWrites);
  RunContext run = node_.RunOver(failing);
  EXPECT_EQ(WriteFileList(run, {}), FileListOutcome::kRefused);
  EXPECT_EQ(List(), old_list);
  EXPECT_THAT(node_.LogLines(), testing::Contains("!!! Error - Cannot write file list " +
                                                  node_.settings.FileList + " !"));
  node_.settings.FileList.clear();
  EXPECT_EQ(WriteFileList(node_.run, {}), FileListOutcome::kNotNamed);
}

}  // namespace
