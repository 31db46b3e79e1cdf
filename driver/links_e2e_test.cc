// End-to-end runs of the built program on a node that lists its links.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dos/text.h"
#include "testing/test_node.h"

namespace {

using Lines = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A ticket for file, with the CRC of bytes, from a sender with a password
// line (none when pw is empty), and the file itself.
void AddTicketFrom(TestNode& node, const std::string& ticket, const std::string& area,
                   const std::string& file, const std::string& bytes, const std::string& from,
                   const std::string& pw, const Lines& extra = {}) {
  // The CRC is computed from the same bytes that are written, so a ticket made here can be refused
  // for its sender or password but not for its contents.
  node.AddFile(file, bytes);
  Lines lines = {"Area " + area,  "Origin 2:5020/1", "From " + from,
                 "To 2:5020/999", "File " + file,    "Desc About " + file};
  // Extra lines such as Replaces go in before the CRC and the password.
  lines.insert(lines.end(), extra.begin(), extra.end());
  lines.push_back("Crc " + TicketCrc(bytes));
  if (!pw.empty()) lines.push_back("Pw " + pw);
  node.AddTicket(ticket, lines);
}

// The bytes of every file in an area, to see that nothing changed.
std::string AreaSnapshot(const std::string& area) {
  // Joins names and contents in one string, so a file added, removed, renamed or rewritten makes
  // two snapshots differ.
  std::string snapshot;
  for (const std::string& name : ListDir(area))
    snapshot += name + "=" + ReadFileBytes(area + name) + ";";
  return snapshot;
}

TEST(LinksRunTest, ForgedTicketsLeaveTheAreaUntouchedAndAreNotRetried) {
  TestNode node;
  const std::string marker = node.root() + "stored.txt";
  // Replacement is permitted twice over, by the switch and by the link's R. Only the link check
  // then stands between the forged tickets and the old lists.
  node.WriteControlFile("ReplacesAllowed ON\r\n", "*.* " + AppendHook("%1", marker) + "\r\n",
                        "2:5020/10 Sesame R  ; the uplink\r\n");
  const std::string area = node.files() + "NODELIST/";
  MakeDirs(area);
  WriteFileBytes(area + "NODELIST.Z31", "old list 31");
  WriteFileBytes(area + "NODELIST.Z38", "old list 38");
  WriteFileBytes(area + "FILES.BBS", "NODELIST.Z31 Nodelist 31\r\nNODELIST.Z38 Nodelist 38\r\n");
  const std::string before = AreaSnapshot(area);

  const Lines replace_all = {"Replaces *.*"};
  // Each forged ticket fails in a different way: a correct password from an unlisted address, a
  // wrong password from the listed one, and no password at all. The good ticket adds a domain and
  // writes the password in small letters, and must still pass.
  AddTicketFrom(node, "FORGED01.TIC", "NODELIST", "EVIL1.ZIP", "x", "2:5020/99", "Sesame",
                replace_all);
  AddTicketFrom(node, "FORGED02.TIC", "NODELIST", "EVIL2.ZIP", "x", "2:5020/10 Uplink BBS",
                "Guessed", replace_all);
  AddTicketFrom(node, "FORGED03.TIC", "NODELIST", "EVIL3.ZIP", "x", "2:5020/10", "", replace_all);
  AddTicketFrom(node, "GOOD0001.TIC", "NEWS", "NEWS.ZIP", "news", "2:5020/10@fidonet", "sesame");
  // Refused tickets do not make the run fail; its exit code stays 0.
  EXPECT_EQ(node.RunProgram(), 0);

  EXPECT_EQ(AreaSnapshot(area), before);
  EXPECT_THAT(ListDir(node.in()), ElementsAre("EVIL1.ZIP", "EVIL2.ZIP", "EVIL3.ZIP", "FORGED01.TI!",
                                              "FORGED02.TI!", "FORGED03.TI!"));
  EXPECT_EQ(ReadFileBytes(node.files() + "NEWS/NEWS.ZIP"), "news");
  // The hook appends one line per stored file, so a single line proves that it ran for NEWS.ZIP
  // and for none of the forged tickets.
  EXPECT_EQ(ReadFileBytes(marker), std::string("NEWS.ZIP") + kHookLineEnd);

  const Lines lines = node.RunLines();
  for (const char* error : {"!!! Error - TIC file comes from unknown link \"2:5020/99\" !",
                            "!!! Error - Wrong password in TIC file from link 2:5020/10 !",
                            "!!! Error - No password in TIC file from link 2:5020/10 !"})
    EXPECT_THAT(lines, testing::Contains(error));
  // Not even a message that replaces are forbidden may appear, which shows that the forged tickets
  // were stopped before that step.
  for (const std::string& line : lines) {
    EXPECT_THAT(line, Not(HasSubstr("Replac"))) << line;
    EXPECT_THAT(line, Not(HasSubstr("Deleting"))) << line;
  }
  // Both outputs are put in capitals, so a password is found whether it was echoed as the control
  // file spells it or as a ticket does.
  const std::string log = UpperCp866(ReadFileBytes(node.root() + "KORVEN.LOG"));
  const std::string console = UpperCp866(node.console);
  for (const char* password : {"SESAME", "GUESSED"}) {
    EXPECT_THAT(log, Not(HasSubstr(password)));
    EXPECT_THAT(console, Not(HasSubstr(password)));
  }

  // The second run finds nothing to do, because the refused tickets now end in .TI! and no longer
  // count as waiting.
  EXPECT_EQ(node.RunProgram(), 0);
  EXPECT_THAT(node.RunLines(), ElementsAre("No .TIC files."));
}

}  // namespace
