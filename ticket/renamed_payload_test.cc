#include "ticket/renamed_payload.h"

#include <cstdio>
#include <string>

#include "crc/crc32.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/test_node.h"
#include "ticket/ticket_check.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

std::string StandardCrc(const std::string& bytes) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", ~Crc32Block(0xFFFFFFFFu, bytes.data(), bytes.size()));
  return text;
}

class RenamedPayloadTest : public ::testing::Test {
 protected:
  RenamedPayloadTest() { node_.run.renamed_payloads = &payloads_; }

  // A ticket for ARC.ZIP holding bytes, whose file is not in the inbound
  // under that name.
  static Ticket TicketFor(const std::string& bytes, bool with_size = true) {
    Ticket ticket;
    ticket.Area = "NEWS";
    ticket.FileName = "ARC.ZIP";
    ticket.Origin = "2:5020/1";
    ticket.From = "2:5020/52";
    ticket.Crc = StandardCrc(bytes);
    if (with_size) ticket.Size = std::to_string(bytes.size());
    return ticket;
  }

  SessionNode node_;
  RenamedPayloads payloads_;
};

TEST_F(RenamedPayloadTest, FileOfTheTicketsSizeAndCrcTakesTheTicketsName) {
  node_.AddFile("arc.zip.1", "archive bytes");
  node_.AddFile("other.zip", "other bytes!!");  // same size, other CRC
  Ticket ticket = TicketFor("archive bytes");
  EXPECT_TRUE(CheckTicket(node_.run, ticket));
  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_THAT(ListDir(node_.in()), ElementsAre("ARC.ZIP", "other.zip"));
  EXPECT_EQ(ReadFileBytes(node_.in() + "ARC.ZIP"), "archive bytes");
  EXPECT_THAT(node_.LogLines(),
              Contains(">>> Taking inbound file arc.zip.1 as ARC.ZIP (same size and CRC)."));
}

TEST_F(RenamedPayloadTest, TicketWaitsWhileItsNameHoldsAnotherFile) {
  node_.AddFile("ARC.ZIP", "first archive");
  node_.AddFile("arc.zip.1", "archive bytes");
  Ticket ticket = TicketFor("archive bytes");
  EXPECT_FALSE(CheckTicket(node_.run, ticket));
  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_THAT(ListDir(node_.in()), ElementsAre("ARC.ZIP", "arc.zip.1"));
  const std::vector<std::string> log = node_.LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(),
            ">>> Inbound file arc.zip.1 is this ticket's ARC.ZIP; it waits until that name is "
            "free.");
}

TEST_F(RenamedPayloadTest, TicketWaitsWhenNoFileQualifies) {
  const struct {
    const char* label;
    std::string bytes;  // of the file that arrived as arc.zip.1
    bool with_size;
    bool named_by_another_ticket;
  } cases[] = {
      {"other content, same size", "archive bytez", true, false},
      {"other size", "archive bytes and more", true, false},
      {"ticket without SIZE", "archive bytes", false, false},
      {"file another ticket names", "archive bytes", true, true},
  };
  for (const auto& c : cases) {
    SessionNode node;
    RenamedPayloads payloads;
    node.run.renamed_payloads = &payloads;
    node.AddFile("arc.zip.1", c.bytes);
    if (c.named_by_another_ticket) node.AddFile("other.tic", "Area X\nFile Arc.Zip.1\n");
    Ticket ticket = TicketFor("archive bytes", c.with_size);
    EXPECT_FALSE(CheckTicket(node.run, ticket)) << c.label;
    EXPECT_TRUE(PathExists(node.in() + "arc.zip.1")) << c.label;
    EXPECT_THAT(node.LogLines(),
                Contains("!!! Error - Cannot find file ARC.ZIP, that described in TIC file."))
        << c.label;
  }
}

TEST_F(RenamedPayloadTest, SymlinkIsNeverTaken) {
  if (kWindowsHost) GTEST_SKIP() << "symbolic links need privileges on Windows";
  TempDir outside;
  WriteFileBytes(outside / "secret", "archive bytes");
  ASSERT_TRUE(MakeSymlink(outside / "secret", node_.in() + "arc.zip.1"));
  Ticket ticket = TicketFor("archive bytes");
  EXPECT_FALSE(CheckTicket(node_.run, ticket));
  EXPECT_THAT(ListDir(node_.in()), ElementsAre("arc.zip.1"));
}

TEST_F(RenamedPayloadTest, CrcOnlyForFilesOfTheWantedSizeAndOnceARun) {
  for (int i = 0; i < 10000; ++i) node_.AddFile("f" + std::to_string(i), "x");
  node_.AddFile("same.siz", "archive bytez");
  OpenCountingDos counting(node_.host);
  RunContext run = node_.RunOver(counting);
  run.renamed_payloads = &payloads_;
  const std::uint32_t wanted = ~static_cast<std::uint32_t>(0x12345678);
  EXPECT_EQ(payloads_.Find(run, 13, wanted), "");
  EXPECT_EQ(counting.opened, 1);  // same.siz, for its CRC
  EXPECT_EQ(payloads_.Find(run, 13, wanted), "");
  EXPECT_EQ(payloads_.Find(run, 99, wanted), "");
  EXPECT_EQ(counting.opened, 1);
  EXPECT_THAT(ListDir(node_.in()), Not(Contains("ARC.ZIP")));
}

}  // namespace
