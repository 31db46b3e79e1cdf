// End-to-end runs on what real nodes receive: tickets and control files
// written on Unix hosts, directories spelled in more than one letter case,
// files the mailer stored under another name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_node.h"

namespace {

using Lines = std::vector<std::string>;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A ticket as hatchers on Unix hosts write one, LF alone ending each line.
Lines UnixTicket(const std::string& file, const std::string& bytes) {
  return {"Created by a Unix hatcher",
          "Area UNIXNEWS",
          "Areadesc Files hatched on Unix",
          "Origin 2:5020/1",
          "From 2:5020/10",
          "To 2:5020/999",
          "File " + file,
          "Desc Weekly news",
          "LDesc first long line",
          "LDesc second long line",
          "Size " + std::to_string(bytes.size()),
          "Crc " + TicketCrc(bytes),
          "Path 2:5020/1 1766000000 Sat Dec 19 12:00:00 2026 UTC",
          "Path 2:5020/10 1766000100 Sat Dec 19 12:01:40 2026 UTC",
          "Seenby 2:5020/1",
          "Seenby 2:5020/10",
          "Seenby 2:5020/999",
          "Pw SECRET"};
}

TEST(RealTicketsTest, UnixLineEndsInTicketAndControlFile) {
  TestNode node;
  WriteFileBytes(node.root() + "KORVEN.CTL", "; saved by vi\n[Paths]\nLogPath " + node.root() +
                                                 "\nFilesPath " + node.in() + "\nEchosPath " +
                                                 node.files() + "\n[Misc]\nSaveTICs OFF\n");
  node.AddFile("news.zip", "news bytes");
  node.AddTicket("unix0001.tic", UnixTicket("news.zip", "news bytes"), "\n");
  EXPECT_EQ(node.RunProgram(), 0);
  EXPECT_THAT(node.RunLines(),
              ElementsAre("Loading unix0001.tic:", ">>> File was hatched by 2:5020/1.",
                          ">>> File comes from 2:5020/10.", ">>> Creating new fileecho: UNIXNEWS",
                          ">>> Moving file NEWS.ZIP to fileecho UNIXNEWS."));
  EXPECT_THAT(ListDir(node.in()), IsEmpty());
  const std::string area = node.files() + "UNIXNEWS/";
  EXPECT_EQ(ReadFileBytes(area + "NEWS.ZIP"), "news bytes");
  const std::vector<std::string> list = CrLfLines(ReadFileBytes(area + "FILES.BBS"));
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back(), " >second long line");
  EXPECT_THAT(list, Contains("NEWS.ZIP Weekly news"));
}

TEST(RealTicketsTest, DirectoriesSpelledAsTheOperatorWroteThemWin) {
  if (kWindowsHost) GTEST_SKIP() << "Windows ignores letter case: In/ and in/ are one directory";
  TestNode node;
  for (const char* twin : {"In/", "Files/", "Logs/", "logs/"}) MakeDirs(node.root() + twin);
  WriteFileBytes(node.root() + "KORVEN.CTL", "[Paths]\r\nLogPath " + node.root() +
                                                 "logs\r\nFilesPath " + node.in() +
                                                 "\r\nEchosPath " + node.files() + "\r\n");
  node.AddFile("arc.zip", "archive");
  node.AddTicket("good.tic", UnixTicket("arc.zip", "archive"));
  WriteFileBytes(node.root() + "In/decoy.tic", "Area DECOY\r\nFile arc.zip\r\n");
  EXPECT_EQ(node.RunProgram(), 0);
  EXPECT_EQ(ReadFileBytes(node.files() + "UNIXNEWS/ARC.ZIP"), "archive");
  EXPECT_THAT(ListDir(node.root() + "Files/"), IsEmpty());
  EXPECT_THAT(ListDir(node.root() + "In/"), ElementsAre("decoy.tic"));
  EXPECT_THAT(ListDir(node.root() + "Logs/"), IsEmpty());
  EXPECT_THAT(ListDir(node.root() + "logs/"), ElementsAre("KORVEN.LOG"));
}

TEST(RealTicketsTest, FileTheMailerRenamedIsStoredUnderTheTicketsName) {
  TestNode node;
  node.WriteControlFile();
  // A second nodediff.z45 arrived while the first still lay in the inbound:
  // the mailer stored it as nodediff.z4$. Whichever ticket comes first in
  // the listing, both files end up stored, the second at the latest on the
  // next run.
  node.AddFile("nodediff.z45", "first");
  node.AddFile("nodediff.z4$", "second diff");
  Lines second = UnixTicket("nodediff.z45", "second diff");
  second[1] = "Area SECOND";
  node.AddTicket("diff0002.tic", second);
  node.AddTicket("diff0001.tic", UnixTicket("nodediff.z45", "first"));
  EXPECT_EQ(node.RunProgram(), 0);
  EXPECT_EQ(node.RunProgram(), 0);
  EXPECT_THAT(node.LogLines(), Contains(">>> Taking inbound file nodediff.z4$ as NODEDIFF.Z45 "
                                        "(same size and CRC)."));
  EXPECT_THAT(ListDir(node.in()), IsEmpty());
  EXPECT_EQ(ReadFileBytes(node.files() + "UNIXNEWS/NODEDIFF.Z45"), "first");
  EXPECT_EQ(ReadFileBytes(node.files() + "SECOND/NODEDIFF.Z45"), "second diff");
}

}  // namespace
