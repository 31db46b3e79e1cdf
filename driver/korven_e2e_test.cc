// End-to-end runs of the built program on temporary node trees.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "testing/test_node.h"

namespace {

using Lines = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Names as the host tells them apart, sorted: on Windows an older copy
// replaced by a file spelled otherwise may keep its spelling (wine keeps it).
Lines AsHostKeepsNames(Lines names) {
  for (std::string& name : names) name = AsHostCompares(name);
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kHeader = "ECHOINFO.TXT \x88\xAD\xE4\xAEp\xAC\xA0\xE6\xA8\xEF \xAE ";

// A ticket for file, with the CRC of bytes, written as hatchers write one.
void AddGoodTicket(TestNode& node, const std::string& ticket, const std::string& area,
                   const std::string& file, const std::string& bytes,
                   const std::string& disk_name = "", const Lines& extra = {}) {
  node.AddFile(disk_name.empty() ? file : disk_name, bytes);
  Lines lines = {"Area " + area,  "Areadesc Test area", "Origin 2:5020/1",   "From 2:5020/10",
                 "To 2:5020/999", "File " + file,       "Desc About " + file};
  lines.insert(lines.end(), extra.begin(), extra.end());
  lines.push_back("Crc " + TicketCrc(bytes));
  lines.push_back("Size " + std::to_string(bytes.size()));
  lines.push_back("Path 2:5020/1 1766000000");
  lines.push_back("Seenby 2:5020/10");
  lines.push_back("Pw SECRET");
  node.AddTicket(ticket, lines);
}

class KorvenRunTest : public ::testing::Test {
 protected:
  void AddGoodTicket(const std::string& ticket, const std::string& area, const std::string& file,
                     const std::string& bytes, const std::string& disk_name = "",
                     const Lines& extra = {}) {
    ::AddGoodTicket(*node, ticket, area, file, bytes, disk_name, extra);
  }
  std::string Area(const std::string& area) { return node->files() + area + "/"; }
  // Starts again on a fresh node->
  void FreshNode() { node = std::make_unique<TestNode>(); }

  std::unique_ptr<TestNode> node = std::make_unique<TestNode>();
};

TEST_F(KorvenRunTest, GoodTicketIsStoredInANewAreaAndListed) {
  node->WriteControlFile();
  AddGoodTicket("GOOD0001.TIC", "news", "ARC.ZIP", "archive bytes", "arc.zip",
                {"Ldesc first line", "Ldesc second line"});
  EXPECT_EQ(node->RunProgram(), 0);
  EXPECT_THAT(node->RunLines(),
              ElementsAre("Loading GOOD0001.TIC:", ">>> File was hatched by 2:5020/1.",
                          ">>> File comes from 2:5020/10.", ">>> Creating new fileecho: NEWS",
                          ">>> Moving file ARC.ZIP to fileecho NEWS."));
  EXPECT_THAT(ListDir(node->in()), IsEmpty());
  EXPECT_THAT(ListDir(Area("NEWS")), ElementsAre("ARC.ZIP", "ECHOINFO.TXT", "FILES.BBS"));
  EXPECT_EQ(ReadFileBytes(Area("NEWS") + "ARC.ZIP"), "archive bytes");
  EXPECT_EQ(ReadFileBytes(Area("NEWS") + "FILES.BBS"),
            kHeader + "NEWS\r\nARC.ZIP About ARC.ZIP\r\n >first line\r\n >second line\r\n");
  EXPECT_EQ(ReadFileBytes(Area("NEWS") + "ECHOINFO.TXT"),
            "Fileecho:NEWS\r\nDescription: Test area\r\nFile created by Korven v2.03.\r\n"
            "You can modify this file as you want (add comments, for example).\r\n");
}

TEST_F(KorvenRunTest, ResentFileReplacesItsOlderCopyAndEntry) {
  node->WriteControlFile();
  MakeDirs(Area("news"));
  WriteFileBytes(Area("news") + "arc.zip", "old");
  WriteFileBytes(Area("news") + "FILES.BBS",
                 "arc.zip Old description\r\n >old continuation\r\nOTHER.ZIP Other\r\n");
  AddGoodTicket("RESEND01.TIC", "NEWS", "ARC.ZIP", "new bytes");
  EXPECT_EQ(node->RunProgram(), 0);
  EXPECT_THAT(
      node->RunLines(),
      ElementsAre("Loading RESEND01.TIC:", ">>> File was hatched by 2:5020/1.",
                  ">>> File comes from 2:5020/10.", ">>> Moving file ARC.ZIP to fileecho NEWS.",
                  ">>> Fileecho NEWS already has file ARC.ZIP - overwriting."));
  // The file and its entry are spelled alike; the older copy is gone.
  EXPECT_EQ(AsHostKeepsNames(ListDir(Area("news"))), AsHostKeepsNames({"ARC.ZIP", "FILES.BBS"}));
  EXPECT_EQ(ReadFileBytes(Area("news") + "ARC.ZIP"), "new bytes");
  EXPECT_EQ(ReadFileBytes(Area("news") + "FILES.BBS"),
            "OTHER.ZIP Other\r\nARC.ZIP About ARC.ZIP\r\n");
}

TEST_F(KorvenRunTest, OlderCopySpelledOtherwiseGivesWayToTheStoredSpelling) {
  struct Case {
    const char* name;
    bool listed;
    Lines extra;
    bool stored_before = false;  // a run stopped before the older copy went
  };
  const Case cases[] = {
      {"listed", true, {}},
      {"unlisted", false, {}},
      {"listed, replaces", true, {"Replaces arc.zip"}},
      {"unlisted, replaces", false, {"Replaces ARC.*"}},
      {"resumed", true, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshNode();
    node->WriteControlFile("ReplacesAllowed ON\r\n");
    MakeDirs(Area("news"));
    WriteFileBytes(Area("news") + "arc.zip", "old");
    WriteFileBytes(Area("news") + "FILES.BBS",
                   c.listed ? "OTHER.ZIP Other\r\narc.zip Old\r\n" : "OTHER.ZIP Other\r\n");
    AddGoodTicket("RESEND01.TIC", "NEWS", "ARC.ZIP", "new bytes", "", c.extra);
    if (c.stored_before) {
      std::filesystem::rename(node->in() + "ARC.ZIP", Area("news") + "ARC.ZIP");
    }
    EXPECT_EQ(node->RunProgram(), 0);
    EXPECT_EQ(AsHostKeepsNames(ListDir(Area("news"))), AsHostKeepsNames({"ARC.ZIP", "FILES.BBS"}));
    EXPECT_EQ(ReadFileBytes(Area("news") + "ARC.ZIP"), "new bytes");
    EXPECT_EQ(ReadFileBytes(Area("news") + "FILES.BBS"),
              "OTHER.ZIP Other\r\nARC.ZIP About ARC.ZIP\r\n");
  }
}

TEST_F(KorvenRunTest, CrcMismatchKeepsTheFileUnlessMoveInvalid) {
  for (bool move_invalid : {false, true}) {
    FreshNode();
    node->WriteControlFile(move_invalid ? "MoveInvalid on\r\n" : "");
    node->AddFile("BAD.ZIP", "damaged");
    node->AddTicket("BAD00001.TIC", {"Area NEWS", "Origin 1:2/3", "From 1:2/4", "File BAD.ZIP",
                                     "Desc Damaged", "Crc 1234ABCD"});
    EXPECT_EQ(node->RunProgram(), 0);
    Lines expected = {"Loading BAD00001.TIC:", ">>> File was hatched by 1:2/3.",
                      ">>> File comes from 1:2/4.",
                      "!!! Error - CRC described in TIC file does not match real CRC of file.",
                      ">>> Check file BAD.ZIP for errors and viruses."};
    if (move_invalid) {
      expected.insert(expected.end(), {">>> Creating new fileecho: NEWS",
                                       ">>> Moving file BAD.ZIP to fileecho NEWS."});
      EXPECT_THAT(ListDir(node->in()), IsEmpty());
      EXPECT_TRUE(PathExists(Area("NEWS") + "BAD.ZIP"));
    } else {
      expected.insert(expected.end(), {">>> File is NOT moved to fileecho.",
                                       ">>> Errors have been found - autosaving BAD00001.TIC."});
      EXPECT_THAT(ListDir(node->in()), ElementsAre("BAD.ZIP", "BAD00001.TI!"));
      EXPECT_FALSE(PathExists(Area("NEWS")));
    }
    EXPECT_EQ(node->RunLines(), expected) << "MoveInvalid " << move_invalid;
  }
}

TEST_F(KorvenRunTest, MissingFileLeavesTheTicketForTheNextRun) {
  node->WriteControlFile();
  node->AddTicket("LATE0001.TIC", {"Area NEWS", "Origin 1:2/3", "From 1:2/4", "File LATE.ZIP"});
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(node->RunProgram(), 0);
    EXPECT_THAT(node->RunLines(),
                ElementsAre("Loading LATE0001.TIC:", ">>> File was hatched by 1:2/3.",
                            ">>> File comes from 1:2/4.",
                            "!!! Error - Cannot find file LATE.ZIP, that described in TIC file."));
  }
  EXPECT_THAT(ListDir(node->in()), ElementsAre("LATE0001.TIC"));
}

TEST_F(KorvenRunTest, TicketWithErrorsIsSavedAndSaveTicsKeepsGoodOnes) {
  node->WriteControlFile("SaveTICs On\r\n");
  node->AddTicket("NOAREA01.TIC", {"File X.ZIP"});
  AddGoodTicket("KEEP0001.TIC", "NEWS", "K.ZIP", "k");
  EXPECT_EQ(node->RunProgram(), 0);
  EXPECT_THAT(ListDir(node->in()), ElementsAre("KEEP0001.TI!", "NOAREA01.TI!"));
  EXPECT_TRUE(PathExists(Area("NEWS") + "K.ZIP"));
  Lines lines = node->RunLines();
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "!!! Error - Critical value not found - \"AREA\" !"),
      lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "!!! Error - Warning ! \"ORIGIN\" field is NOT filled. "),
            lines.end());
  // SaveTICs on: no "autosaving" line even for the ticket with errors.
  for (const std::string& line : lines) EXPECT_EQ(line.find("autosaving"), std::string::npos);
}

TEST_F(KorvenRunTest, ReplacesMaskRemovesOlderFilesAndTheirEntries) {
  node->WriteControlFile("ReplacesAllowed ON\r\n");
  MakeDirs(Area("NODELIST"));
  std::string list;
  for (const char* old_file : {"NODELIST.Z31", "NODELIST.Z38", "nodelist.z24"}) {
    WriteFileBytes(Area("NODELIST") + old_file, "old");
    list += std::string(old_file) + " Old nodelist\r\n >zone 2\r\n";
  }
  WriteFileBytes(Area("NODELIST") + "README", "keep");
  list += "README Keep me\r\n";
  WriteFileBytes(Area("NODELIST") + "FILES.BBS", list);
  AddGoodTicket("NL000001.TIC", "NODELIST", "NODELIST.Z45", "new", "", {"Replaces nodelist.z*"});
  EXPECT_EQ(node->RunProgram(), 0);
  Lines lines = node->RunLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind(">>> Deleting ", 0) == 0; }),
            3);
  EXPECT_NE(std::find(lines.begin(), lines.end(), ">>> Replacing NODELIST.Z* by NODELIST.Z45."),
            lines.end());
  EXPECT_THAT(ListDir(Area("NODELIST")), ElementsAre("FILES.BBS", "NODELIST.Z45", "README"));
  EXPECT_EQ(ReadFileBytes(Area("NODELIST") + "FILES.BBS"),
            "README Keep me\r\nNODELIST.Z45 About NODELIST.Z45\r\n");
}

TEST_F(KorvenRunTest, ReplacesNotAllowedOnlyLogsAndAreaWithoutListLosesEveryMatch) {
  node->WriteControlFile();
  MakeDirs(Area("A"));
  WriteFileBytes(Area("A") + "OLD.ZIP", "old");
  AddGoodTicket("REPL0001.TIC", "A", "NEW.ZIP", "n", "", {"Replaces OLD.ZIP"});
  EXPECT_EQ(node->RunProgram(), 0);
  Lines lines = node->RunLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), ">>> Replaces are NOT allowed."), lines.end());
  EXPECT_TRUE(PathExists(Area("A") + "OLD.ZIP"));

  FreshNode();
  node->WriteControlFile("ReplacesAllowed ON\r\n");
  MakeDirs(Area("A"));
  WriteFileBytes(Area("A") + "OLD1.ZIP", "old");
  WriteFileBytes(Area("A") + "OLD2.ZIP", "old");
  AddGoodTicket("REPL0002.TIC", "A", "NEW.ZIP", "n", "", {"Replaces OLD?.ZIP"});
  EXPECT_EQ(node->RunProgram(), 0);
  lines = node->RunLines();
  // Without a list there is no entry to remove: every match goes, once the
  // new file is in place, with no complaint about the list.
  EXPECT_EQ(ListDir(Area("A")), (std::vector<std::string>{"FILES.BBS", "NEW.ZIP"}));
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "!!! Error - Cannot modify FILES.BBS file !"),
            lines.end());
  const auto moving =
      std::find(lines.begin(), lines.end(), ">>> Moving file NEW.ZIP to fileecho A.");
  EXPECT_LT(moving, std::find(lines.begin(), lines.end(), ">>> Deleting OLD1.ZIP."));
  EXPECT_LT(moving, std::find(lines.begin(), lines.end(), ">>> Deleting OLD2.ZIP."));
  EXPECT_TRUE(PathExists(Area("A") + "NEW.ZIP"));
  EXPECT_THAT(ListDir(node->in()), IsEmpty());
}

TEST_F(KorvenRunTest, CommandsRunForMatchingFilesInRowOrder) {
  std::string marker = node->root() + "ran.txt";
  node->WriteControlFile("", "*.ZIP " + AppendHook("zip %1 %2", marker) + "\r\n" + "*.TXT " +
                                 AppendHook("txt %1", marker) + "\r\n" + "*.* " +
                                 AppendHook("any %1 100%%", marker) + "\r\n" + "*.ZIP exit 3\r\n");
  AddGoodTicket("CMD00001.TIC", "NEWS", "ARC.ZIP", "zip bytes", "arc.zip");
  EXPECT_EQ(node->RunProgram(), 0);
  std::string stored = Area("NEWS") + "ARC.ZIP";
  EXPECT_EQ(
      AsHostCompares(ReadFileBytes(marker)),
      AsHostCompares("zip ARC.ZIP " + stored + kHookLineEnd + "any ARC.ZIP 100%" + kHookLineEnd));
  Lines lines = node->RunLines();
  ASSERT_GE(lines.size(), 6u);
  Lines tail(lines.end() - 6, lines.end());
  EXPECT_THAT(AsHostCompares(tail),
              ElementsAreArray(AsHostCompares(Lines{
                  ">>> Executing command \"" + AppendHook("zip ARC.ZIP " + stored, marker) + "\".",
                  ">>> Exit code: 0.",
                  ">>> Executing command \"" + AppendHook("any ARC.ZIP 100%", marker) + "\".",
                  ">>> Exit code: 0.", ">>> Executing command \"exit 3\".", ">>> Exit code: 3."})));
}

TEST_F(KorvenRunTest, TicketValuesNeverReachTheShell) {
  std::string marker = node->root() + "ran.txt";
  node->WriteControlFile("", "* touch " + marker + " %1\r\n*.* touch " + marker + " %2\r\n");
  const char* names[] = {"A;B", "A&B", "A|B", "$(X)", "`X`", "A'B", "A\"B", "A B", "-RF"};
  int i = 0;
  for (const char* name : names) {
    std::string ticket = "EVIL000" + std::to_string(i++) + ".TIC";
    node->AddFile(name, "x");
    node->AddTicket(ticket, {"Area NEWS", "Origin 1:2/3", "From 1:2/4", std::string("File ") + name,
                             "Desc evil"});
  }
  node->AddFile("OK.ZIP", "x");
  node->AddTicket("EVIL0099.TIC", {"Area $(touch " + marker + ")", "File OK.ZIP", "Desc evil"});
  EXPECT_EQ(node->RunProgram(), 0);
  EXPECT_FALSE(PathExists(marker));
  for (const std::string& line : node->RunLines())
    EXPECT_EQ(line.find("Executing"), std::string::npos) << line;
}

TEST_F(KorvenRunTest, HostileTicketsStayInsideTheNode) {
  node->WriteControlFile("ReplacesAllowed on\r\n");
  std::string outside = node->root() + "outside/";
  MakeDirs(outside);
  WriteFileBytes(outside + "VICTIM.TXT", "keep");
  node->AddFile("X.ZIP", "x");
  struct Hostile {
    const char* name;
    Lines lines;
  } hostile[] = {
      {"UP000001.TIC", {"Area ..", "File X.ZIP", "Desc d"}},
      {"UP000002.TIC", {"Area ../outside", "File X.ZIP", "Desc d"}},
      {"UP000003.TIC", {"Area NEWS", "File ..\\outside\\VICTIM.TXT", "Desc d"}},
      {"UP000004.TIC", {"Area NEWS", "File " + outside + "VICTIM.TXT", "Desc d"}},
      {"UP000005.TIC", {"Area NEWS", "File X.ZIP", "Replaces ../outside/*.*", "Desc d"}},
      {"UP000006.TIC", {"Area /tmp", "File X.ZIP"}},
      {"UP000007.TIC", {"Area NE\x01WS", "File X.ZIP"}},
  };
  for (const Hostile& h : hostile) node->AddTicket(h.name, h.lines);
  WriteFileBytes(node->in() + "GARBAGE1.TIC",
                 std::string("\0\x1a\xff\r\n\x00", 6) + std::string(3 << 20, '\x9c'));
  WriteFileBytes(node->in() + "EMPTY001.TIC", "");
  EXPECT_EQ(node->RunProgram(), 0);
  EXPECT_EQ(ReadFileBytes(outside + "VICTIM.TXT"), "keep");
  EXPECT_THAT(ListDir(outside), ElementsAre("VICTIM.TXT"));
  EXPECT_THAT(ListDir(node->root()),
              ElementsAre("KORVEN.CTL", "KORVEN.LOG", "files", "in", kProgramFile, "outside"));
  // Only UP000005 names a clean area and file: NEWS is its area.
  EXPECT_THAT(ListDir(node->files()), ElementsAre("NEWS"));
  EXPECT_THAT(ListDir(node->files() + "NEWS"), ElementsAre("ECHOINFO.TXT", "FILES.BBS", "X.ZIP"));
}

// A stop signal arriving while a command runs (the first ticket's hook
// sends it to Korven) ends the run once that ticket is done; the break key
// changes nothing.
TEST_F(KorvenRunTest, StopSignalsEndTheRunAfterTheTicketInHand) {
  if (kWindowsHost) GTEST_SKIP() << "the hook sends POSIX signals with kill";
  for (const char* signal_name : {"TERM", "HUP", "INT"}) {
    FreshNode();
    node->WriteControlFile("", std::string("*.* kill -") + signal_name + " $PPID\r\n");
    AddGoodTicket("SIG00001.TIC", "NEWS", "ONE.ZIP", "one");
    AddGoodTicket("SIG00002.TIC", "NEWS", "TWO.ZIP", "two");
    EXPECT_EQ(node->RunProgram(), 0) << signal_name;
    Lines lines = node->LogLines();
    ASSERT_FALSE(lines.empty()) << signal_name;
    EXPECT_THAT(lines.back(), ::testing::EndsWith(" session terminated.")) << signal_name;
    const bool stops = std::string(signal_name) != "INT";
    const std::ptrdiff_t loaded =
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.rfind("Loading ", 0) == 0; });
    EXPECT_EQ(loaded, stops ? 1 : 2) << signal_name;
    // The ticket in hand is finished: stored, listed and gone; the other
    // waits whole for the next run.
    EXPECT_EQ(ListDir(Area("NEWS")).size(), stops ? 3u : 4u) << signal_name;
    EXPECT_EQ(ListDir(node->in()).size(), stops ? 2u : 0u) << signal_name;
  }
}

// Entries named like tickets that are no regular files are never read,
// moved or saved, whatever they point at.
TEST_F(KorvenRunTest, TicketsThatAreNoRegularFilesAreLeftAlone) {
  if (kWindowsHost)
    GTEST_SKIP() << "symbolic links need privileges on Windows, and it has no fifos";
  node->WriteControlFile();
  const std::string outside = node->root() + "outside/";
  MakeDirs(outside);
  WriteFileBytes(outside + "REAL.TIC", "Area NEWS\r\nFile X.ZIP\r\n");
  node->AddFile("X.ZIP", "x");
  std::filesystem::create_symlink(outside + "REAL.TIC", node->in() + "LINK.TIC");
  std::filesystem::create_symlink(outside, node->in() + "DIRLINK.TIC");
  MakeDirs(node->in() + "DIR.TIC");
  ASSERT_TRUE(MakeFifo(node->in() + "PIPE.TIC"));
  EXPECT_EQ(node->RunProgram(), 0);
  EXPECT_THAT(node->RunLines(), ::testing::UnorderedElementsAre(
                                    "!!! Error - Not a regular file, left alone: LINK.TIC",
                                    "!!! Error - Not a regular file, left alone: DIRLINK.TIC",
                                    "!!! Error - Not a regular file, left alone: DIR.TIC",
                                    "!!! Error - Not a regular file, left alone: PIPE.TIC"));
  EXPECT_THAT(ListDir(node->in()),
              ElementsAre("DIR.TIC", "DIRLINK.TIC", "LINK.TIC", "PIPE.TIC", "X.ZIP"));
  EXPECT_THAT(ListDir(outside), ElementsAre("REAL.TIC"));
  EXPECT_THAT(ListDir(node->files()), IsEmpty());
}

}  // namespace
