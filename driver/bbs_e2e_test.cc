// A BBS node end to end through the built program: archives listed with
// their FILE_ID.DIZ, `korven purge` with and without --dry-run, and
// `korven filelist`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "testing/test_node.h"
#include "testing/zip_archive.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Gives each test a fresh node with its own control file and a way to put dated archives into the
// NEWS area.
class BbsNodeTest : public ::testing::Test {
 protected:
  BbsNodeTest() {
    // Written before any program run, since the paths, the DIZ setting and the one purge rule all
    // come from this file.
    WriteFileBytes(node_.root() + "KORVEN.CTL",
                   "[Paths]\r\nLogPath " + node_.root() + "\r\nFilesPath " + node_.in() +
                       "\r\nEchosPath " + node_.files() + "\r\nFileList " + node_.root() +
                       "/ALLFILES.TXT\r\n[Misc]\r\nFileIdDiz First\r\n"
                       "[Purge]\r\nNEWS *.ZIP Keep 1\r\n");
  }
  // Stores an archive with a DIZ through a ticket and a run, dated
  // hours_ago.
  void Store(const std::string& name, const std::string& diz, int hours_ago) {
    // The DIZ text differs from the ticket's Desc, so the area's list shows which of the two was
    // used.
    const std::string archive = BuildZip({{"FILE_ID.DIZ", diz}, {"PROGRAM.EXE", "MZ..."}});
    node_.AddFile(name, archive);
    node_.AddTicket(name + ".TIC", {"Area NEWS", "File " + name, "Desc From the ticket",
                                    "Crc " + TicketCrc(archive)});
    // A failed ASSERT leaves only Store, not the test that called it; the test goes on to its next
    // line.
    ASSERT_EQ(node_.RunProgram(), 0);
    // The date can be set only after the run, which is what puts the file into the area.
    std::filesystem::last_write_time(
        node_.Area("NEWS") + name,
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours_ago));
  }

  TestNode node_;
};

// The counts and rules are compared as one block, so their order in the output matters too.
TEST_F(BbsNodeTest, CheckShowsTheSettings) {
  EXPECT_EQ(node_.RunProgram("--check"), 0);
  EXPECT_THAT(node_.console, HasSubstr("FileIdDiz: First\nPurge: 1\n  NEWS *.ZIP Keep 1\n"
                                       "FileList: " +
                                       node_.root() + "/ALLFILES.TXT\n"));
}

// The steps build on each other: the stored files feed the dry purge, which must leave them for
// the real one, and the file list is written from what that leaves.
TEST_F(BbsNodeTest, DizListedOldFilesPurgedAndTheFileListWritten) {
  // At 48 hours and 1 hour the two files fall on either side of the rule "Keep 1": OLD.ZIP goes
  // and NEW.ZIP stays.
  Store("OLD.ZIP", "Old program\r\nversion 1\r\n", 48);
  Store("NEW.ZIP", "New program\r\nversion 2\r\n", 1);
  const std::string list = ReadFileBytes(node_.Area("NEWS") + "FILES.BBS");
  EXPECT_THAT(list, HasSubstr("OLD.ZIP Old program\r\n >version 1\r\n"));
  EXPECT_THAT(list, HasSubstr("NEW.ZIP New program\r\n >version 2\r\n"));
  EXPECT_THAT(list, Not(HasSubstr("From the ticket")));

  EXPECT_EQ(node_.RunProgram("purge --dry-run"), 0);
  EXPECT_THAT(node_.console, HasSubstr(">>> Would delete OLD.ZIP from fileecho NEWS.\n"));
  EXPECT_THAT(node_.console, HasSubstr("1 files would be purged."));
  // Byte for byte the list read before the dry run, so naming a file for deletion has not touched
  // its entry.
  EXPECT_EQ(ReadFileBytes(node_.Area("NEWS") + "FILES.BBS"), list);

  EXPECT_EQ(node_.RunProgram("purge"), 0);
  EXPECT_THAT(node_.RunLines(), ElementsAre(">>> Purging fileecho NEWS: 1 old files.",
                                            ">>> Deleting OLD.ZIP.", ">>> Purge removed 1 files."));
  EXPECT_THAT(ListDir(node_.Area("NEWS")), ElementsAre("ECHOINFO.TXT", "FILES.BBS", "NEW.ZIP"));
  EXPECT_THAT(ReadFileBytes(node_.Area("NEWS") + "FILES.BBS"), Not(HasSubstr("OLD.ZIP")));

  EXPECT_EQ(node_.RunProgram("filelist"), 0);
  const std::string all_files = ReadFileBytes(node_.root() + "/ALLFILES.TXT");
  EXPECT_THAT(all_files, HasSubstr("Area NEWS: 1 files, "));
  EXPECT_THAT(all_files, HasSubstr("New program\r\n"));
  EXPECT_THAT(all_files, Not(HasSubstr("OLD.ZIP")));
  // Nothing has changed since the first filelist, so the second must report the list as up to
  // date.
  EXPECT_EQ(node_.RunProgram("filelist"), 0);
  EXPECT_THAT(node_.RunLines(), Contains(HasSubstr("is up to date.")));
}

}  // namespace
