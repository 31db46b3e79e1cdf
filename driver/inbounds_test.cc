// One run over the node's inbound and its unprotected ones, and the names
// of the files it stores.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/settings.h"
#include "driver/testing_run.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// A node whose settings come from its KORVEN.CTL, with links or without,
// and an unprotected inbound beside the protected one.
struct TwoInboundNode : SessionNode {
  explicit TwoInboundNode(const std::string& links = "") {
    WriteControlFile("", "", links);
    SettingsReader reader(host, root() + "KORVEN.CTL");
    EXPECT_EQ(reader.Read(log, settings), SettingsStatus::kOk);
    unprotected = root() + "unsecure/";
    MakeDirs(unprotected);
    settings.InsecurePaths = {unprotected};
  }
  void AddUnprotected(const std::string& ticket, const std::string& file, const std::string& pw) {
    const std::string bytes = "bytes of " + file;
    WriteFileBytes(unprotected + file, bytes);
    std::string text = "Area SOFT\r\nOrigin 2:5020/1\r\nFrom 2:5020/10\r\nFile " + file +
                       "\r\nDesc Via the unprotected inbound\r\nCrc " + TicketCrc(bytes) + "\r\n";
    if (!pw.empty()) text += "Pw " + pw + "\r\n";
    WriteFileBytes(unprotected + ticket, text);
  }
  void AddProtected(const std::string& ticket, const std::string& file) {
    AddFile(file, "bytes of " + file);
    AddTicket(ticket, {"Area SOFT", "Origin 2:5020/1", "From 2:5020/1", "File " + file,
                       "Desc Via the protected inbound"});
  }
  std::string unprotected;
};

TEST(InboundsTest, WithoutLinksEveryTicketOfAnUnprotectedInboundIsSetAside) {
  TwoInboundNode node;
  node.AddProtected("SAFE.TIC", "SAFE.ZIP");
  node.AddUnprotected("RISKY.TIC", "RISKY.ZIP", "");
  EXPECT_EQ(HandleInbounds(node), RunOutcome::kDone);
  EXPECT_THAT(ListDir(node.Area("SOFT")), Contains("SAFE.ZIP"));
  EXPECT_THAT(ListDir(node.unprotected), UnorderedElementsAre("RISKY.TI!", "RISKY.ZIP"));
  EXPECT_THAT(node.LogLines(),
              Contains("!!! Error - TIC file in unprotected inbound, and no [Links] to trust it "
                       "by !"));
}

TEST(InboundsTest, AnUnprotectedInboundTrustsAListedLinkWithItsPasswordOnly) {
  TwoInboundNode node("2:5020/10 Sesame\r\n2:5020/1 Other\r\n");
  node.AddUnprotected("GOOD.TIC", "GOOD.ZIP", "sesame");
  node.AddUnprotected("NOPW.TIC", "NOPW.ZIP", "");
  node.AddUnprotected("WRONG.TIC", "WRONG.ZIP", "guess");
  EXPECT_EQ(HandleInbounds(node), RunOutcome::kDone);
  // The file came from the inbound its ticket lies in.
  EXPECT_EQ(ReadFileBytes(node.Area("SOFT") + "GOOD.ZIP"), "bytes of GOOD.ZIP");
  EXPECT_THAT(ListDir(node.unprotected),
              UnorderedElementsAre("NOPW.TI!", "NOPW.ZIP", "WRONG.TI!", "WRONG.ZIP"));
  EXPECT_THAT(ListDir(node.in()), ElementsAre());
}

TEST(InboundsTest, TheProtectedInboundComesFirstAndEachFileIsTakenFromItsOwnInbound) {
  TwoInboundNode node("2:5020/10 Sesame\r\n2:5020/1 Other\r\n");
  node.AddUnprotected("B.TIC", "SAME.ZIP", "Sesame");
  node.AddFile("SAME.ZIP", "another file of the name");
  EXPECT_EQ(HandleInbounds(node), RunOutcome::kDone);
  EXPECT_EQ(ReadFileBytes(node.Area("SOFT") + "SAME.ZIP"), "bytes of SAME.ZIP");
  EXPECT_THAT(ListDir(node.in()), ElementsAre("SAME.ZIP"));
}

TEST(InboundsTest, ANamedControlFileIsNamedInTheLogAfterTheSessionsFirstLine) {
  TestNode node;
  node.WriteControlFile();
  Arguments arguments;
  arguments.control_file = node.root() + "KORVEN.CTL";
  EXPECT_EQ(RunInProcess(node, arguments), 0);
  EXPECT_THAT(node.RunLines(),
              ElementsAre("Control file " + node.root() + "KORVEN.CTL, inbound " + node.in() + ".",
                          "No .TIC files."));
}

TEST(LongNameTest, KeepLongNameCaseStoresAndListsTheNameAsTheTicketSpellsIt) {
  SessionNode node;
  node.settings.KeepLongNameCase = true;
  const std::string marker = node.root() + "scanned.txt";
  node.settings.Processes[0] = ProcessEntry{"linux*.*", AppendHook("%1", marker)};
  for (const char* file : {"linux-tools-2024.12.tar.gz", "readme.txt"}) {
    node.AddFile(file, "bytes");
    node.AddTicket(std::string(file) + ".TIC",
                   {"Area SOFT", "Origin 2:5020/1", "File " + std::string(file), "Desc A file"});
  }
  EXPECT_EQ(HandleInbounds(node), RunOutcome::kDone);
  EXPECT_THAT(ListDir(node.Area("SOFT")),
              UnorderedElementsAre("linux-tools-2024.12.tar.gz", "README.TXT", "FILES.BBS",
                                   "ECHOINFO.TXT"));
  const std::string list = ReadFileBytes(node.Area("SOFT") + "FILES.BBS");
  EXPECT_THAT(list, HasSubstr("linux-tools-2024.12.tar.gz A file"));
  EXPECT_THAT(list, HasSubstr("README.TXT A file"));
  EXPECT_EQ(ReadFileBytes(marker), std::string("linux-tools-2024.12.tar.gz") + kHookLineEnd);
}

}  // namespace
