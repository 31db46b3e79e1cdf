/*
 * Runs the mask search and the erasing of its results against real files in a test area, checking
 * the names returned, the directory afterwards and the log. The search tests also prove that files
 * which belong to the area or the store stay out of reach of a mask.
 */
#include "store/replaced_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/store_testing.h"
#include "testing/test_hosts.h"

namespace {

using ReplacedFilesTest = StoreTest;

// Directory order depends on the host, so results are sorted before they are compared.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

StoreTarget TargetIn(const StoreContext& run, const std::string& area,
                     const std::string& file_name) {
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  StoreTarget target;
  EXPECT_TRUE(ResolveStoreTarget(run, area, file_name, target));
  return target;
}

TEST_F(ReplacedFilesTest, FindsEveryMatchButTheFileItselfAndTouchesNothing) {
  const std::string area = MakeArea("AREA");
  for (const char* name : {"nodediff.a01", "NODEDIFF.A02", "nodediff.a03", "nodelist.a01"})
    WriteFileBytes(area + name, "x");
  OpenCountingDos dos(dos_);
  StoreContext run = Run(dos);
  const StoreTarget target = TargetIn(run, "AREA", "NODEDIFF.A03");
  // The mask fits all three nodediff files; nodediff.a03 is dropped as the target itself despite
  // its lower case, and nodelist.a01 does not match.
  EXPECT_EQ(Sorted(FindReplacedFiles(run, target, "NODEDIFF.A?*")),
            (std::vector<std::string>{"NODEDIFF.A02", "nodediff.a01"}));
  EXPECT_TRUE(FindReplacedFiles(run, target, "BAR.*").empty());
  // The second search matches nothing and must still be closed, hence two of each.
  EXPECT_EQ(dos.searches_started, 2);
  EXPECT_EQ(dos.searches_closed, 2);
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(ListDir(area).size(), 4u);
}

// The list, its backup and the descriptor are the area's own; hidden
// entries and directories are not files a mask can name.
TEST_F(ReplacedFilesTest, AreaOwnFilesHiddenFilesAndDirectoriesAreNeverFound) {
  const std::string area = MakeArea("AREA");
  MakeDirs(area + "SUB.ZIP");
  for (const char* name :
       {".hidden.zip", "echoinfo.txt", "A.ZIP", "FILES.BBS", "files.bak", ".korven-tmp.list"})
    WriteFileBytes(area + name, "x");
  StoreContext run = Run();
  const StoreTarget target = TargetIn(run, "AREA", "NEW.ZIP");
  EXPECT_EQ(FindReplacedFiles(run, target, "*"), std::vector<std::string>{"A.ZIP"});
  // This mask fits both FILES.BBS and files.bak, so a narrow mask does not get at them either.
  EXPECT_TRUE(FindReplacedFiles(run, target, "FILES.B*").empty());
}

TEST_F(ReplacedFilesTest, EachFileIsErasedAndOneThatStaysIsLogged) {
  const std::string area = MakeArea("AREA");
  WriteFileBytes(area + "A.ZIP", "x");
  WriteFileBytes(area + "B.ZIP", "x");
  // The file that cannot be erased comes first, so B.ZIP going shows that the loop continues after
  // a failure.
  SetReadOnly(area + "A.ZIP", true);
  StoreContext run = Run();
  EraseReplacedFiles(run, TargetIn(run, "AREA", "NEW.ZIP"), {"A.ZIP", "B.ZIP"});
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            ">>> Deleting A.ZIP.",
                            "!!! Error - Cannot delete file A.ZIP.",
                            ">>> Deleting B.ZIP.",
                        }));
  EXPECT_EQ(ListDir(area), std::vector<std::string>{"A.ZIP"});
}

}  // namespace
