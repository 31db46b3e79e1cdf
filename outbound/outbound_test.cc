/*
 * Checks the pieces a forward is queued with: the names of flow file and busy flag, taking and
 * releasing the flag, appending to and searching the flow file, the Path value and the ticket's
 * text. The file tests work on real files in a temporary directory, with FaultyDos wrapped around
 * the host where a refused read or write is wanted. The ticket test also feeds the written text
 * back to the ticket reader, so writer and reader are held to the same rules.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/session_log.h"
#include "outbound/busy_flag.h"
#include "outbound/flow_file.h"
#include "outbound/flow_names.h"
#include "outbound/forward_plan.h"
#include "outbound/written_ticket.h"
#include "testing/test_hosts.h"
#include "ticket/ticket.h"
#include "ticket/ticket_reader.h"

namespace {

using ::testing::ElementsAre;

TEST(FlowNamesTest, NodesPointsAndOtherZones) {
  // Net and node become four hex digits each: 5028 is 13a4 and 10 is 000a, giving 13a4000a. A
  // point's files lie in the node's .pnt directory under the point number, 7 as 00000007, and the
  // parent directory is listed first. Zone 2 is the home zone here and adds no suffix; 21 gives
  // .015 and 4095 .fff. The flavour changes only the flow file's first extension letter, never the
  // busy flag.
  struct Case {
    FtnAddress address;
    Flavour flavour;
    std::vector<std::string> directories;
    std::string flow, busy;
  } cases[] = {
      {{2, 5028, 10, 0},
       Flavour::kNormal,
       {"/o/outb/"},
       "/o/outb/13a4000a.flo",
       "/o/outb/13a4000a.bsy"},
      {{2, 5028, 10, 7},
       Flavour::kCrash,
       {"/o/outb/", "/o/outb/13a4000a.pnt/"},
       "/o/outb/13a4000a.pnt/00000007.clo",
       "/o/outb/13a4000a.pnt/00000007.bsy"},
      {{21, 1, 65535, 0},
       Flavour::kHold,
       {"/o/outb.015/"},
       "/o/outb.015/0001ffff.hlo",
       "/o/outb.015/0001ffff.bsy"},
      {{4095, 0, 0, 0},
       Flavour::kDirect,
       {"/o/outb.fff/"},
       "/o/outb.fff/00000000.dlo",
       "/o/outb.fff/00000000.bsy"},
      {{2, 1, 2, 0},
       Flavour::kImmediate,
       {"/o/outb/"},
       "/o/outb/00010002.ilo",
       "/o/outb/00010002.bsy"},
  };
  for (const Case& c : cases) {
    const FlowNames names = FlowNamesFor("/o/outb/", 2, c.address, c.flavour);
    const std::string label = FtnAddressText(c.address);
    EXPECT_EQ(names.Directories, c.directories) << label;
    EXPECT_EQ(names.FlowFile, c.flow) << label;
    EXPECT_EQ(names.BusyFlag, c.busy) << label;
  }
}

// A flag of ours stands until we release it; someone else's is never
// touched, one an earlier run of ours left is taken over.
TEST(BusyFlagTest, TakenExclusivelyAndOnlyOursRemoved) {
  TempDir dir;
  HostDos host;
  // The mark must exist first: its bytes are what tells a flag of ours from another's.
  ASSERT_EQ(WriteBusyMark(host, dir / "MARK"), kDosOk);
  {
    // The inner scope matters, since the flag is released when the object goes out of it.
    BusyFlag ours(host, dir / "MARK");
    EXPECT_EQ(ours.Take(dir / "a.bsy"), kDosOk);
    EXPECT_TRUE(PathExists(dir / "a.bsy"));
  }
  EXPECT_FALSE(PathExists(dir / "a.bsy"));
  // These bytes differ from the mark's, so Take must refuse and the flag's end must leave the file
  // as it was.
  WriteFileBytes(dir / "b.bsy", "4711\n");
  {
    BusyFlag flag(host, dir / "MARK");
    EXPECT_EQ(flag.Take(dir / "b.bsy"), kDosFileExists);
  }
  EXPECT_EQ(ReadFileBytes(dir / "b.bsy"), "4711\n");
  // A flag with the mark's own bytes stands for one left by an earlier run; it is taken over and
  // then removed like a fresh one.
  WriteFileBytes(dir / "c.bsy", ReadFileBytes(dir / "MARK"));
  {
    BusyFlag flag(host, dir / "MARK");
    EXPECT_EQ(flag.Take(dir / "c.bsy"), kDosOk);
  }
  EXPECT_FALSE(PathExists(dir / "c.bsy"));
  EXPECT_TRUE(PathExists(dir / "MARK"));
}

TEST(FlowFileTest, AppendsFileThenTicketOnLinesOfTheirOwn) {
  TempDir dir;
  HostDos host;
  // The last line has no line end, so the append has to add one first, or the new file's line
  // would run on from keep.txt.
  WriteFileBytes(dir / "a.flo", "~/sent/old.zip\r\n#/x/keep.txt");
  EXPECT_EQ(AppendToFlowFile(host, dir / "a.flo", "/o/f/NEWS.ZIP", "/o/t.tic"), kDosOk);
  EXPECT_EQ(ReadFileBytes(dir / "a.flo"),
            "~/sent/old.zip\r\n#/x/keep.txt\r\n^/o/f/NEWS.ZIP\r\n^/o/t.tic\r\n");
  EXPECT_EQ(FlowFileNames(host, dir / "a.flo", "/o/t.tic"), FlowLookup::kNamed);
  EXPECT_EQ(FlowFileNames(host, dir / "a.flo", "/x/keep.txt"), FlowLookup::kNamed);
  // "/o/t" is only the beginning of a named path; the whole path has to match.
  EXPECT_EQ(FlowFileNames(host, dir / "a.flo", "/o/t"), FlowLookup::kNotNamed);
  EXPECT_EQ(FlowFileNames(host, dir / "none.flo", "/o/t.tic"), FlowLookup::kNotNamed);
  // A read fault must not look like "not named", which would invite queuing the same forward
  // twice.
  FaultyDos unreadable(host, 2, kDosReadFault, false, FaultScope::kReadsAndCommits);
  EXPECT_EQ(FlowFileNames(unreadable, dir / "a.flo", "/o/none"), FlowLookup::kUnreadable);
  FaultyDos full(host, 1, kDosDiskFull, true, FaultScope::kWrites);
  EXPECT_EQ(AppendToFlowFile(full, dir / "b.flo", "/f", "/t"), kDosDiskFull);
}

TEST(PathValueTest, SecondsAndTheirUtcTime) {
  // A point of 0 is left out of the address, while the last case writes its 4 as ".4". That case
  // also falls on the leap day of 2000.
  EXPECT_EQ(PathValue({2, 5020, 100, 0}, 0), "2:5020/100 0 Thu Jan 01 00:00:00 1970 UTC");
  EXPECT_EQ(PathValue({2, 5020, 100, 0}, 1797768000),
            "2:5020/100 1797768000 Sun Dec 20 12:00:00 2026 UTC");
  EXPECT_EQ(PathValue({1, 2, 3, 4}, 951782400), "1:2/3.4 951782400 Tue Feb 29 00:00:00 2000 UTC");
}

// What the written ticket's reader finds: the received values, with From,
// CRC and password our own.
TEST(WrittenTicketTest, KeepsLinesInOrderAndRewritesTheRest) {
  OutgoingTicket out;
  // The lines to be rewritten are scattered among the kept ones, to show that the kept ones close
  // up in their order. "Areadesc " comes before any Areadesc with a value and is dropped, while
  // the equally blank "LDesc " stays.
  out.Lines = {"Area NEWS",         "Desc first",     "From 2:5020/1",   "Crc 0BADF00D",
               "Pw uplinks",        "Path 1:1/1 1 x", "Seenby 1:1/1",    "LDesc ",
               "Origin 1:1/1",      "Magic NEWS",     "Replaces",        "Areadesc ",
               "Path 2:5020/1 2 y", "File news.zip",  "Unknown keyword", "Areadesc later"};
  out.From = "2:5020/100";
  out.To = "2:5020/2";
  out.Crc = "1234ABCD";
  out.Password = "Down";
  out.OurPath = "2:5020/100 3 z";
  out.Seenby = {"1:1/1", "2:5020/100", "2:5020/2"};
  const std::string text = WriteTicketText(out);
  // Both received Path lines precede ours, and 1:1/1 appears once under Seenby because only
  // out.Seenby is written.
  EXPECT_THAT(CrLfLines(text),
              ElementsAre("Area NEWS", "Desc first", "LDesc ", "Origin 1:1/1", "Magic NEWS",
                          "File news.zip", "Unknown keyword", "Areadesc later", "From 2:5020/100",
                          "To 2:5020/2", "Crc 1234ABCD", "Path 1:1/1 1 x", "Path 2:5020/1 2 y",
                          "Path 2:5020/100 3 z", "Seenby 1:1/1", "Seenby 2:5020/100",
                          "Seenby 2:5020/2", "Pw Down"));
  TempDir dir;
  HostDos host;
  SessionLog log(host);
  Ticket ticket;
  StoreTicketText(log, text, ticket, true);
  EXPECT_EQ(ticket.From, "2:5020/100");
  EXPECT_EQ(ticket.Crc, "1234ABCD");
  EXPECT_EQ(ticket.Pw, "Down");
  EXPECT_EQ(ticket.AreaDesc, "later");
  // The blank LDesc line still counts as one when read back.
  EXPECT_EQ(ticket.LDescCount, 1u);
}

}  // namespace
