#include "ticket/ticket_check.h"

#include <filesystem>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/test_node.h"

namespace {

using ::testing::ElementsAre;

class TicketCheckTest : public ::testing::Test {
 protected:
  // A ticket with every value given, for a file the test puts in place.
  static Ticket GoodTicket() {
    Ticket ticket;
    ticket.Area = "NEWS";
    ticket.FileName = "ARC.ZIP";
    ticket.Origin = "2:5020/1";
    ticket.From = "2:5020/52";
    return ticket;
  }

  SessionNode node_;
};

TEST_F(TicketCheckTest, ValuesThatCouldLeaveTheirDirectoryAreCleared) {
  const std::string outside[] = {"..",
                                 ".",
                                 "..\\",
                                 "..\\OTHER.ZIP",
                                 "../OTHER.ZIP",
                                 "/ETC/PASSWD",
                                 "C:\\TEMP",
                                 "A:B",
                                 "SUB/A.ZIP",
                                 "/",
                                 "\\",
                                 std::string("A\0B", 3),
                                 "NE\x01WS",
                                 "NEWS\n",
                                 "\tNEWS",
                                 "A\x1f"
                                 "B",
                                 "A\rB"};
  for (const std::string& value : outside) {
    Ticket ticket = GoodTicket();
    ticket.Area = value;
    ticket.FileName = value;
    ticket.Replaces = value;
    EXPECT_TRUE(CheckTicket(node_.run, ticket));
    EXPECT_EQ(ticket.Area, "") << "value: " << value;
    EXPECT_EQ(ticket.FileName, "") << "value: " << value;
    EXPECT_EQ(ticket.Replaces, "") << "value: " << value;
    EXPECT_TRUE(ticket.ErrorFlag);
  }
}

TEST_F(TicketCheckTest, OrdinaryNamesStay) {
  const std::string inside[] = {"...", "A.B.C", " ", "\xa0\x80\xff", "NEWS\x7f", "A B"};
  for (const std::string& value : inside) {
    Ticket ticket = GoodTicket();
    ticket.Area = value;
    ticket.Replaces = value;
    CheckTicket(node_.run, ticket);
    EXPECT_EQ(ticket.Area, value);
    EXPECT_EQ(ticket.Replaces, value);
  }
}

TEST_F(TicketCheckTest, MissingCriticalValuesComeBeforeTheNotesAndStopTheCheck) {
  Ticket ticket;
  ticket.Crc = "1234";
  EXPECT_TRUE(CheckTicket(node_.run, ticket));
  EXPECT_TRUE(ticket.ErrorFlag);
  EXPECT_THAT(node_.LogLines(),
              ElementsAre("!!! Error - Critical value not found - \"AREA\" !",
                          "!!! Error - Critical value not found - \"FILE\" !",
                          "!!! Error - Warning ! \"ORIGIN\" field is NOT filled. ",
                          "!!! Error - Warning ! \"FROM\" field is NOT filled. "));
}

TEST_F(TicketCheckTest, MissingFileLeavesTheTicketForTheNextRun) {
  Ticket ticket = GoodTicket();
  EXPECT_FALSE(CheckTicket(node_.run, ticket));
  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_THAT(node_.LogLines(),
              ElementsAre(">>> File was hatched by 2:5020/1.", ">>> File comes from 2:5020/52.",
                          "!!! Error - Cannot find file ARC.ZIP, that described in TIC file."));
}

TEST_F(TicketCheckTest, FileWithoutCrcIsAcceptedThroughCaseResolution) {
  WriteFileBytes(node_.in() + "arc.zip", "anything");
  Ticket ticket = GoodTicket();
  EXPECT_TRUE(CheckTicket(node_.run, ticket));
  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_THAT(node_.LogLines(),
              ElementsAre(">>> File was hatched by 2:5020/1.", ">>> File comes from 2:5020/52."));
}

struct CrcCase {
  std::string content;
  std::string crc;
  bool matches;
};

TEST_F(TicketCheckTest, CrcIsTheTicketsHexValue) {
  const CrcCase cases[] = {
      {"123456789", "CBF43926", true},
      {"123456789", "cbf43926", true},
      {"123456789", "CBF43927", false},
      {"123456789", "00CBF43926", true},  // only the last 8 digits count
      {"123456789", "7CBF43926", true},
      {"123456789", "CBF4392", false},
      {"", "0", true},  // an empty file's register is FFFFFFFFh
      {"", "00000000", true},
      {"", "FFFFFFFF", false},
      // A leading "$" makes the appended "h" a digit: "$7784C5D" reads as 7784C5D0h.
      {"file7", "7784C5D0", true},
      {"file7", "$7784C5D", true},
      {"123456789", "$CBF43926", false},
  };
  for (const CrcCase& c : cases) {
    WriteFileBytes(node_.in() + "arc.zip", c.content);
    Ticket ticket = GoodTicket();
    ticket.Crc = c.crc;
    EXPECT_TRUE(CheckTicket(node_.run, ticket));
    EXPECT_EQ(ticket.ErrorFlag, !c.matches) << "content '" << c.content << "', CRC " << c.crc;
  }
}

// Reading the CRC needs no write permission: a read-only file and one that
// another user owns are read, so their CRC matches, and "0" (an empty
// file's) is a mismatch.
TEST_F(TicketCheckTest, ReadOnlyAndForeignFilesAreRead) {
  const std::string path = node_.in() + "arc.zip";
  const struct {
    const char* name;
    bool read_only;
    bool foreign;
  } cases[] = {{"read-only", true, false}, {"another user's, 0644", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path, "123456789");
    if (c.read_only) SetReadOnly(path, true);
    if (c.foreign && !GiveToAnotherUser(path)) continue;
    for (const CrcCase& crc : {CrcCase{"", "CBF43926", true}, CrcCase{"", "0", false}}) {
      Ticket ticket = GoodTicket();
      ticket.Crc = crc.crc;
      EXPECT_TRUE(CheckTicket(node_.run, ticket));
      EXPECT_EQ(ticket.ErrorFlag, !crc.matches) << "CRC " << crc.crc;
      EXPECT_EQ(ticket.FileReadAsRegular, crc.matches);
    }
    SetReadOnly(path, false);
    std::filesystem::remove(path);
  }
}

// A file that is there but cannot be read has no CRC: not even "00000000"
// (an empty file's) matches, and it is no mismatch either. The ticket waits
// with a line that names the file and the host's reason.
TEST_F(TicketCheckTest, UnreadableFileHasNoCrcAndWaits) {
  for (const char* crc : {"CBF43926", "00000000", "1"}) {
    SCOPED_TRACE(crc);
    WriteFileBytes(node_.in() + "arc.zip", crc[0] == '0' ? "" : "123456789");
    FaultyDos failing_reads(node_.host, 1, kDosReadFault, true, FaultScope::kReadsAndCommits);
    RunContext run = node_.RunOver(failing_reads);
    Ticket ticket = GoodTicket();
    ticket.Origin = ticket.From = "";
    ticket.Crc = crc;
    EXPECT_FALSE(CheckTicket(run, ticket));
    EXPECT_FALSE(ticket.ErrorFlag);
  }
  const std::string waits = "!!! Error - Cannot read file ARC.ZIP for its CRC !";
  const std::string reason =
      ">>> " + node_.in() + "arc.zip: input/output error - the ticket waits for the next run.";
  std::vector<std::string> expected;
  for (int i = 0; i < 3; ++i) {
    expected.insert(expected.end(),
                    {"!!! Error - Warning ! \"ORIGIN\" field is NOT filled. ",
                     "!!! Error - Warning ! \"FROM\" field is NOT filled. ", waits, reason});
  }
  EXPECT_EQ(AsHostCompares(node_.LogLines()), AsHostCompares(expected));
}

// A link in place of the file is never followed, and never a CRC mismatch:
// the store refuses it as no ordinary file.
TEST_F(TicketCheckTest, LinkInPlaceOfTheFileIsLeftForTheStoreToRefuse) {
  if (kWindowsHost) GTEST_SKIP() << "symbolic links need privileges on Windows";
  TempDir outside;
  WriteFileBytes(outside / "secret", "123456789");
  ASSERT_TRUE(MakeSymlink(outside / "secret", node_.in() + "arc.zip"));
  Ticket ticket = GoodTicket();
  ticket.Crc = "CBF43926";
  EXPECT_TRUE(CheckTicket(node_.run, ticket));
  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_FALSE(ticket.FileReadAsRegular);
  EXPECT_THAT(node_.LogLines(),
              ElementsAre(">>> File was hatched by 2:5020/1.", ">>> File comes from 2:5020/52."));
}

TEST_F(TicketCheckTest, MismatchKeepsTheFileUnlessMoveInvalid) {
  WriteFileBytes(node_.in() + "arc.zip", "123456789");
  Ticket ticket = GoodTicket();
  ticket.Origin = ticket.From = "";
  ticket.Crc = "1";
  EXPECT_TRUE(CheckTicket(node_.run, ticket));
  EXPECT_TRUE(ticket.ErrorFlag);

  node_.settings.MoveInvalid = true;
  ticket = GoodTicket();
  ticket.Origin = ticket.From = "";
  ticket.Crc = "1";
  EXPECT_TRUE(CheckTicket(node_.run, ticket));
  EXPECT_FALSE(ticket.ErrorFlag);

  const std::vector<std::string> notes = {
      "!!! Error - Warning ! \"ORIGIN\" field is NOT filled. ",
      "!!! Error - Warning ! \"FROM\" field is NOT filled. ",
      "!!! Error - CRC described in TIC file does not match real CRC of file.",
      ">>> Check file ARC.ZIP for errors and viruses."};
  std::vector<std::string> expected = notes;
  expected.push_back(">>> File is NOT moved to fileecho.");
  expected.insert(expected.end(), notes.begin(), notes.end());
  EXPECT_EQ(node_.LogLines(), expected);
}

}  // namespace
