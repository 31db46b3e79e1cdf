#include "store/replaced_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/testing.h"
#include "store/store_testing.h"

namespace {

using ReplacedFilesTest = StoreTest;

// Records erases and refuses them.
class NoEraseDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus EraseFile(const std::string& path) override {
    erased.push_back(path);
    return kDosAccessDenied;
  }
  std::vector<std::string> erased;
};

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(ReplacedFilesTest, WildcardRemovesEachMatchAndItsEntry) {
  const std::string area = MakeArea("AREA");
  for (const char* name : {"nodediff.a01", "NODEDIFF.A02", "nodediff.a03", "nodelist.a01"}) {
    WriteFileBytes(area + name, "x");
  }
  WriteFileBytes(area + "FILES.BBS",
                 "NODEDIFF.A01 one\r\n >more\r\nNODEDIFF.A02 two\r\nnodediff.a03 three\r\n"
                 "NODELIST.A01 list\r\n");
  OpenCountingDos dos(dos_);
  RunContext run = Run(dos);
  RemoveReplacedFiles(run, area, "NODEDIFF.A?*");

  EXPECT_EQ(Sorted(LogLines()), (std::vector<std::string>{
                                    ">>> Deleting NODEDIFF.A02.",
                                    ">>> Deleting nodediff.a01.",
                                    ">>> Deleting nodediff.a03.",
                                }));
  EXPECT_EQ(ListDir(area), (std::vector<std::string>{"FILES.BBS", "nodelist.a01"}));
  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), "NODELIST.A01 list\r\n");
  EXPECT_EQ(dos.searches_closed, 1);
}

TEST_F(ReplacedFilesTest, NoMatchLogsNothing) {
  const std::string area = MakeArea("AREA");
  WriteFileBytes(area + "FOO.ZIP", "x");
  OpenCountingDos dos(dos_);
  RunContext run = Run(dos);
  RemoveReplacedFiles(run, area, "BAR.*");
  RemoveReplacedFiles(run, AreaPath("MISSING"), "*");

  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(ListDir(area), std::vector<std::string>{"FOO.ZIP"});
  EXPECT_EQ(dos.searches_started, 2);
  EXPECT_EQ(dos.searches_closed, 2);
}

TEST_F(ReplacedFilesTest, AreaWithoutListStopsAfterTheFirstFile) {
  const std::string area = MakeArea("AREA");
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) WriteFileBytes(area + name, "x");
  OpenCountingDos dos(dos_);
  RunContext run = Run(dos);
  RemoveReplacedFiles(run, area, "?.ZIP");

  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with(">>> Deleting ")) << lines[0];
  EXPECT_EQ(lines[1], "!!! Error - Cannot modify FILES.BBS file !");
  EXPECT_EQ(ListDir(area).size(), 2u);
  EXPECT_EQ(dos.searches_closed, 1);
}

TEST_F(ReplacedFilesTest, FileThatCannotBeErasedLosesItsEntryAndTheSearchGoesOn) {
  const std::string area = MakeArea("AREA");
  WriteFileBytes(area + "A.ZIP", "x");
  WriteFileBytes(area + "B.ZIP", "x");
  SetReadOnly(area + "A.ZIP", true);
  WriteFileBytes(area + "FILES.BBS", "A.ZIP a\r\nB.ZIP b\r\nC.ZIP c\r\n");
  RunContext run = Run();
  RemoveReplacedFiles(run, area, "*.ZIP");

  EXPECT_EQ(Sorted(LogLines()), (std::vector<std::string>{
                                    "!!! Error - Cannot delete file A.ZIP.",
                                    ">>> Deleting A.ZIP.",
                                    ">>> Deleting B.ZIP.",
                                }));
  EXPECT_EQ(ListDir(area), (std::vector<std::string>{"A.ZIP", "FILES.BBS"}));
  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), "C.ZIP c\r\n");
}

// The list, its backup and the descriptor are the area's own; hidden
// entries and directories are not files a mask can name.
TEST_F(ReplacedFilesTest, AreaOwnFilesHiddenFilesAndDirectoriesAreLeftAlone) {
  const std::string area = MakeArea("AREA");
  MakeDirs(area + "SUB.ZIP");
  WriteFileBytes(area + ".hidden.zip", "x");
  WriteFileBytes(area + "echoinfo.txt", "x");
  WriteFileBytes(area + "A.ZIP", "x");
  const std::string list = "ECHOINFO.TXT about\r\nA.ZIP a\r\nSUB.ZIP dir\r\n";
  WriteFileBytes(area + "FILES.BBS", list);
  RunContext run = Run();
  RemoveReplacedFiles(run, area, "*");

  EXPECT_EQ(LogLines(), std::vector<std::string>{">>> Deleting A.ZIP."});
  EXPECT_EQ(ListDir(area),
            (std::vector<std::string>{".hidden.zip", "FILES.BBS", "SUB.ZIP", "echoinfo.txt"}));
  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), "ECHOINFO.TXT about\r\nSUB.ZIP dir\r\n");

  // A backup left by a failed rewrite is no match either.
  WriteFileBytes(area + "FILES.BAK", list);
  RemoveReplacedFiles(run, area, "FILES.B*");
  EXPECT_EQ(LogLines().size(), 1u);
  EXPECT_EQ(ReadFileBytes(area + "FILES.BAK"), list);
}

TEST_F(ReplacedFilesTest, MaskNamingAnotherDirectoryRemovesNothing) {
  const std::string area = MakeArea("AREA");
  MakeArea("OTHER");
  WriteFileBytes(AreaPath("OTHER") + "A.ZIP", "x");
  WriteFileBytes(Inbound("A.ZIP"), "x");
  for (const std::string mask : {"../OTHER/*", "..\\OTHER\\A.ZIP", "/*", ".."}) {
    RunContext run = Run();
    RemoveReplacedFiles(run, area, mask);
  }
  EXPECT_TRUE(LogLines().empty());
  EXPECT_TRUE(PathExists(AreaPath("OTHER") + "A.ZIP"));
  EXPECT_TRUE(PathExists(Inbound("A.ZIP")));
}

// The caller writes the area as its short path + "/": when the short path
// could not be had, that is the root alone.
TEST_F(ReplacedFilesTest, AreaWithoutAPathRemovesNothing) {
  NoEraseDos no_erase(dos_);
  RunContext run = Run(no_erase);
  for (const std::string area : {"/", "\\", ""}) RemoveReplacedFiles(run, area, "*");
  EXPECT_TRUE(no_erase.erased.empty());
  EXPECT_TRUE(LogLines().empty());
}

}  // namespace
