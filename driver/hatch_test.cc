/*
 * Drives the hatch command from its command-line words to the files it leaves, on a temporary node
 * with one stored and one passthrough area. Hatch builds the arguments and does a run; the tests
 * then read the area, the flow file of 2:5020/2 and the queued ticket, or the error text and exit
 * code. The operator's files lie in a directory of their own, apart from the areas and the
 * outbound.
 */
#include "driver/hatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/testing_run.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using Strings = std::vector<std::string>;

class HatchTest : public ::testing::Test {
 protected:
  // 2:5020/2 receives both areas while 2:5020/1 may only send to NEWS, so a hatch should fill a
  // single flow file. Outbound is given without a closing slash here.
  HatchTest() {
    MakeDirs(node_.root() + "outb");
    MakeDirs(node_.root() + "mine");
    WriteFileBytes(node_.root() + "KORVEN.CTL",
                   "[Paths]\r\nLogPath " + node_.root() + "\r\nFilesPath " + node_.in() +
                       "\r\nEchosPath " + node_.files() + "\r\nOutbound " + node_.root() +
                       "outb\r\n[Misc]\r\nAddress 2:5020/100\r\n[Links]\r\n2:5020/2 DownTwo\r\n"
                       "2:5020/1 UpPw\r\n[Areas]\r\nNEWS >2:5020/2 <2:5020/1\r\n"
                       "PASS Passthrough >2:5020/2\r\n");
  }
  // Goes through ParseArguments, so the option syntax is tested along with the command; the result
  // is the exit code.
  int Hatch(const Strings& words) {
    Strings all = {"-c", node_.root() + "KORVEN.CTL", "hatch"};
    all.insert(all.end(), words.begin(), words.end());
    return RunInProcess(node_, ParseArguments(all));
  }
  // 5020 is 139c in hex and node 2 is 0002; the link has no flavour word, so its flow file ends in
  // flo.
  std::string Flow() const { return node_.root() + "outb/139c0002.flo"; }
  Strings FlowLines() const {
    return PathExists(Flow()) ? CrLfLines(ReadFileBytes(Flow())) : Strings();
  }

  TestNode node_;
};

TEST_F(HatchTest, StoresACopyAndPassesItOnAsOurs) {
  const std::string mine = node_.root() + "mine/weekly.zip";
  WriteFileBytes(mine, "weekly news");
  ASSERT_EQ(Hatch({"news", mine, "--desc", "The week", "--ldesc", "more", "--ldesc", "lines"}), 0)
      << node_.errors;
  EXPECT_EQ(ReadFileBytes(mine), "weekly news");
  EXPECT_EQ(ReadFileBytes(node_.Area("NEWS") + "WEEKLY.ZIP"), "weekly news");
  EXPECT_THAT(ReadFileBytes(node_.Area("NEWS") + "FILES.BBS"), HasSubstr("WEEKLY.ZIP"));
  const Strings flow = FlowLines();
  ASSERT_EQ(flow.size(), 2u);
  EXPECT_EQ(ReadFileBytes(flow[0].substr(1)), "weekly news");
  const Strings ticket = CrLfLines(ReadFileBytes(flow[1].substr(1)));
  // Origin and From are both our address, since the file starts here; the text weekly news is 11
  // bytes, and the name went to upper case on the way.
  for (const char* line : {"Area NEWS", "Origin 2:5020/100", "From 2:5020/100", "To 2:5020/2",
                           "File WEEKLY.ZIP", "Size 11", "Desc The week", "LDesc more",
                           "LDesc lines", "Seenby 2:5020/100", "Seenby 2:5020/2", "Pw DownTwo"})
    EXPECT_THAT(ticket, Contains(std::string(line)));
  EXPECT_THAT(ticket, Contains(HasSubstr("Path 2:5020/100 ")));
  EXPECT_THAT(ListDir(node_.root() + "outb/korven"), Not(Contains(std::string("HATCH"))));
}

TEST_F(HatchTest, PassthroughLeavesNoCopyInOurAreas) {
  const std::string mine = node_.root() + "mine/a.txt";
  WriteFileBytes(mine, "passed");
  ASSERT_EQ(Hatch({"PASS", mine}), 0) << node_.errors;
  EXPECT_FALSE(PathExists(node_.Area("PASS")));
  const Strings flow = FlowLines();
  ASSERT_EQ(flow.size(), 2u);
  // The queued copy has to outlive the run, since the area holds none.
  EXPECT_EQ(ReadFileBytes(flow[0].substr(1)), "passed");
  EXPECT_EQ(ReadFileBytes(mine), "passed");
}

// Each refusal goes to standard error with a non-zero code and leaves the
// node as it was.
TEST_F(HatchTest, RefusalsTouchNothing) {
  WriteFileBytes(node_.root() + "mine/ok.zip", "x");
  WriteFileBytes(node_.root() + "mine/FILES.BBS", "x");
  WriteFileBytes(node_.root() + "mine/two words", "x");
  struct Case {
    Strings words;
    std::string error;
  } cases[] = {
      {{"OTHER", node_.root() + "mine/ok.zip"}, "no such area OTHER"},
      {{"NEWS", node_.root() + "mine/missing.zip"}, "cannot read "},
      {{"NEWS", node_.root() + "mine"}, "cannot read "},
      {{"NEWS", node_.root() + "mine/FILES.BBS"}, "a ticket cannot carry the file name FILES.BBS"},
      {{"NEWS", node_.root() + "mine/two words"}, "a ticket cannot carry the file name two words"},
      {{"NEWS", node_.root() + "mine/ok.zip", "--replaces", "../*"},
       "a ticket cannot carry the mask"},
  };
  for (const Case& c : cases) {
    // Emptied so that the match below is against this case's message alone.
    node_.errors.clear();
    EXPECT_EQ(Hatch(c.words), 3) << c.error;
    EXPECT_THAT(node_.errors, HasSubstr("korven hatch: " + c.error)) << c.error;
    EXPECT_FALSE(PathExists(node_.Area("NEWS"))) << c.error;
    // Hatch makes this directory before it copies, so its absence shows that Check refused the
    // request first.
    EXPECT_FALSE(PathExists(node_.root() + "outb/korven")) << c.error;
  }
  // The file is required and an unknown option is an error. An option may stand before hatch, but
  // after another word hatch is no longer the command.
  EXPECT_EQ(ParseArguments({"hatch", "NEWS"}).action, Action::kBadUsage);
  EXPECT_EQ(ParseArguments({"hatch", "NEWS", "f", "--bogus"}).action, Action::kBadUsage);
  EXPECT_EQ(ParseArguments({"--poll", "hatch", "NEWS", "f"}).action, Action::kHatch);
  EXPECT_EQ(ParseArguments({"node", "hatch", "NEWS", "f"}).action, Action::kRun);
}

}  // namespace
