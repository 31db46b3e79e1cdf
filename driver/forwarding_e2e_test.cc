/*
 * Runs the whole program in process on a temporary hub and judges it by what lies on disk
 * afterwards: flow files, queued tickets, the inbound and the log. The fixture writes the control
 * file, AddTicket puts a file and its ticket in the inbound, and FlowLines reads what was queued
 * for a link. Several tests run more than once, since held forwards and leftovers are settled by a
 * later run over the same tree. The last test builds its own node with a StatePath and asks the
 * program about its record.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "dos/text.h"
#include "driver/arguments.h"
#include "driver/testing_run.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Strings = std::vector<std::string>;

const char kData[] = "the news of the week";

// A hub, 2:5020/100, with an uplink, two downlinks (one crash) and a point
// in another zone.
class ForwardingTest : public ::testing::Test {
 protected:
  // In [Areas] a > marks a link that receives and a < one that sends. 2:5020/2 is the Crash link
  // and the others queue as normal mail; the tests below rely on these roles and passwords.
  ForwardingTest() {
    MakeDirs(outbound());
    WriteFileBytes(node_.root() + "KORVEN.CTL",
                   "[Paths]\r\nLogPath " + node_.root() + "\r\nFilesPath " + node_.in() +
                       "\r\nEchosPath " + node_.files() + "\r\nOutbound " + outbound() +
                       "\r\n[Misc]\r\nAddress 2:5020/100\r\n[Links]\r\n2:5020/1 UpPw\r\n"
                       "2:5020/2 DownTwo Crash\r\n2:5020/3 DownThree\r\n1:1/1.5 PointPw\r\n"
                       "[Areas]\r\nNEWS 2:5020/1 >2:5020/2 >2:5020/3 >1:1/1.5\r\n"
                       "PASS Passthrough <2:5020/1 >2:5020/2 >2:5020/3\r\n");
  }
  std::string outbound() const { return node_.root() + "outb/"; }
  // The name is net and node as four hex digits each: 5020 is 139c and 2 is 0002. The extension
  // follows the flavour, clo for Crash and flo for normal.
  std::string down2_flow() const { return outbound() + "139c0002.clo"; }
  std::string down3_flow() const { return outbound() + "139c0003.flo"; }
  // Zone 1 is not the hub's own zone 2, so its directory gets the zone as a suffix, 001. Net 1 and
  // node 1 give 00010001.pnt, and point 5 gives 00000005 inside it.
  std::string point_flow() const { return node_.root() + "outb.001/00010001.pnt/00000005.flo"; }
  void AddTicket(const std::string& name, const std::string& area,
                 const Strings& extra = Strings()) {
    node_.AddFile("news.zip", kData);
    Strings lines = {"Area " + area,    "File NEWS.ZIP", "Desc news", "Crc " + TicketCrc(kData),
                     "Origin 2:5020/1", "From 2:5020/1", "Pw UpPw",   "Path 2:5020/1 1 x"};
    // The extra lines must come last: a second From or Pw counts over the first, which is how a
    // test sends as another link.
    lines.insert(lines.end(), extra.begin(), extra.end());
    node_.AddTicket(name, lines);
  }
  // The lines of a flow file; empty when there is none.
  static Strings FlowLines(const std::string& flow) {
    return PathExists(flow) ? CrLfLines(ReadFileBytes(flow)) : Strings();
  }
  // What the mailer does once a session sent everything: files marked "^"
  // are deleted, and so is the flow file.
  static void SendAll(const std::string& flow) {
    for (const std::string& line : FlowLines(flow))
      if (line.starts_with("^")) std::filesystem::remove(line.substr(1));
    std::filesystem::remove(flow);
  }
  std::string Log() const { return ReadFileBytes(node_.root() + "KORVEN.LOG"); }

  TestNode node_;
};

TEST_F(ForwardingTest, StoredFileGoesToEveryDownlinkWithItsOwnTicket) {
  AddTicket("a.tic", "NEWS", {"Seenby 2:5020/3", "Seenby 2:5020/1"});
  ASSERT_EQ(RunInProcess(node_), 0);
  EXPECT_EQ(ReadFileBytes(node_.Area("NEWS") + "NEWS.ZIP"), kData);
  EXPECT_THAT(FlowLines(down3_flow()), IsEmpty());  // in the Seenby already
  for (const std::string& flow : {down2_flow(), point_flow()}) {
    const Strings lines = FlowLines(flow);
    ASSERT_EQ(lines.size(), 2u) << flow;
    // The caret has the mailer delete the file once sent, so the line must name a copy and not the
    // file in the area.
    EXPECT_TRUE(lines[0].starts_with("^") && lines[0].ends_with("/NEWS.ZIP")) << flow;
    EXPECT_EQ(ReadFileBytes(lines[0].substr(1)), kData) << flow;
    const std::string ticket_name = lines[1].substr(lines[1].rfind('/') + 1);
    EXPECT_EQ(ticket_name.size(), 12u) << ticket_name;
    EXPECT_TRUE(ticket_name.ends_with(".TIC")) << ticket_name;
  }
  const std::string down2 = ReadFileBytes(FlowLines(down2_flow())[1].substr(1));
  const Strings ticket = CrLfLines(down2);
  EXPECT_THAT(ticket, Contains("From 2:5020/100"));
  EXPECT_THAT(ticket, Contains("To 2:5020/2"));
  EXPECT_THAT(ticket, Contains("Pw DownTwo"));
  EXPECT_THAT(ticket, Contains("Origin 2:5020/1"));
  EXPECT_THAT(ticket, Contains("Path 2:5020/1 1 x"));
  EXPECT_THAT(ticket, Contains("Crc " + TicketCrc(kData)));
  // Two of these came with the ticket; the hub adds itself and the two links it is sending to, so
  // that they need not pass the file to one another.
  for (const char* seen : {"2:5020/3", "2:5020/1", "2:5020/100", "2:5020/2", "1:1/1.5"})
    EXPECT_THAT(ticket, Contains(std::string("Seenby ") + seen));
  EXPECT_THAT(down2, Not(HasSubstr("UpPw")));
  // The time can be exact because the run sees a fixed clock: 1797768000 seconds are 20807 days
  // and 12 hours, noon on 20 December 2026.
  EXPECT_THAT(down2, HasSubstr("\r\nPath 2:5020/100 1797768000 Sun Dec 20 12:00:00 2026 UTC\r\n"));
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr(">>> Passing NEWS.ZIP on to 2:5020/2 (Crash)."));
  EXPECT_THAT(log, HasSubstr(">>> Passing NEWS.ZIP on to 1:1/1.5 (Normal)."));
  for (const char* password : {"UpPw", "DownTwo", "PointPw"})
    EXPECT_THAT(log, Not(HasSubstr(password)));
  EXPECT_FALSE(PathExists(outbound() + "139c0002.bsy"));
  // A later REPLACES or re-sent file does not change what the link gets.
  std::filesystem::remove(node_.Area("NEWS") + "NEWS.ZIP");
  EXPECT_EQ(ReadFileBytes(FlowLines(down2_flow())[0].substr(1)), kData);
}

// A link whose busy flag stands gets its forward at a later run, once.
TEST_F(ForwardingTest, BusyLinkGetsItsForwardLaterAndOnce) {
  WriteFileBytes(outbound() + "139c0002.bsy", "");
  AddTicket("a.tic", "NEWS");
  ASSERT_EQ(RunInProcess(node_), 0);
  EXPECT_THAT(FlowLines(down2_flow()), IsEmpty());
  EXPECT_TRUE(PathExists(outbound() + "139c0002.bsy"));
  EXPECT_THAT(Log(), HasSubstr(">>> 2:5020/2 is busy: NEWS.ZIP waits for a later run."));
  EXPECT_EQ(FlowLines(down3_flow()).size(), 2u);
  // The ticket is gone although one link still waits, so the held forward has to live on without
  // it.
  EXPECT_FALSE(PathExists(node_.in() + "a.tic"));
  ASSERT_EQ(RunInProcess(node_), 0);
  EXPECT_THAT(FlowLines(down2_flow()), IsEmpty());
  std::filesystem::remove(outbound() + "139c0002.bsy");
  ASSERT_EQ(RunInProcess(node_), 0);
  // The extra run shows that a delivered forward is not queued again: file and ticket make two
  // lines, and a repeat would make four.
  ASSERT_EQ(RunInProcess(node_), 0);
  EXPECT_EQ(FlowLines(down2_flow()).size(), 2u);
  EXPECT_EQ(FlowLines(down3_flow()).size(), 2u);
}

// Nothing of a passthrough file stays once every link has it.
TEST_F(ForwardingTest, PassthroughLeavesNothingOnceSent) {
  AddTicket("a.tic", "PASS");
  ASSERT_EQ(RunInProcess(node_), 0);
  EXPECT_FALSE(PathExists(node_.Area("PASS")));
  EXPECT_FALSE(PathExists(node_.in() + "news.zip"));
  EXPECT_FALSE(PathExists(node_.in() + "a.tic"));
  EXPECT_EQ(FlowLines(down2_flow()).size(), 2u);
  SendAll(down2_flow());
  SendAll(down3_flow());
  ASSERT_EQ(RunInProcess(node_), 0);
  EXPECT_EQ(ListDir(outbound() + "korven"), Strings{"BUSY.MRK"});
}

// A passthrough file the host would not erase goes at the next run.
TEST_F(ForwardingTest, PassthroughFileRefusedItsEraseGoesNextRun) {
  struct KeepsInboundFile : ForwardingDos {
    using ForwardingDos::ForwardingDos;
    DosStatus EraseFile(const std::string& path) override {
      // Case and slash direction are evened out first, so the match holds however the program
      // spells the path.
      std::string key = UpperCp866(path);
      std::replace(key.begin(), key.end(), '\\', '/');
      return key.ends_with("IN/NEWS.ZIP") ? kDosAccessDenied : target_.EraseFile(path);
    }
  };
  AddTicket("a.tic", "PASS");
  HostDos real;
  KeepsInboundFile keeps(real);
  ASSERT_EQ(RunInProcess(node_, keeps), 0);
  EXPECT_TRUE(PathExists(node_.in() + "news.zip"));
  // With the ticket already gone, the next run must know without it that news.zip is to be erased,
  // and must not queue the file a second time.
  EXPECT_FALSE(PathExists(node_.in() + "a.tic"));
  ASSERT_EQ(RunInProcess(node_), 0);
  EXPECT_FALSE(PathExists(node_.in() + "news.zip"));
  EXPECT_EQ(FlowLines(down2_flow()).size(), 2u);
}

TEST_F(ForwardingTest, RefusedTicketsAreSetAsideWithNothingQueued) {
  // In the first case our own address in the Path shows a loop. In the second the later From and
  // Pw lines win, and DownTwo is the right password for 2:5020/2, so the refusal comes from PASS
  // having that link as a receiver only.
  struct Case {
    std::string area;
    Strings extra;
    std::string line;
  } cases[] = {
      {"NEWS", {"Path 2:5020/100 1 x"}, "Ticket has passed this node before"},
      {"PASS", {"From 2:5020/2", "Pw DownTwo"}, "2:5020/2 may not send to fileecho PASS"},
  };
  for (const Case& c : cases) {
    AddTicket("a.tic", c.area, c.extra);
    ASSERT_EQ(RunInProcess(node_), 0);
    EXPECT_THAT(Log(), HasSubstr(c.line)) << c.line;
    EXPECT_TRUE(PathExists(node_.in() + "a.TI!")) << c.line;
    EXPECT_THAT(FlowLines(down2_flow()), IsEmpty()) << c.line;
    std::filesystem::remove(node_.in() + "a.TI!");
  }
}

// Ten thousand Seenby and Path lines, some unreadable, one naming us: each
// link still gets the file once, and its ticket every readable address once.
TEST_F(ForwardingTest, LongRoutesAndBadAddressesAreCarriedOnce) {
  // One line may carry several addresses. 2:5020/2 and the point are named here, so 2:5020/3 is
  // the one downlink left to serve; 2:5020/100 is our own address and must not be listed twice.
  Strings extra = {"Seenby 2:5020/100", "Seenby not-an-address", "Seenby 2:5020/2 1:1/1.5"};
  for (int i = 1; i <= 10000; ++i) {
    extra.push_back("Seenby 3:" + std::to_string(i) + "/1");
    extra.push_back("Path 3:" + std::to_string(i) + "/1 " + std::to_string(i) + " x");
  }
  AddTicket("a.tic", "NEWS", extra);
  ASSERT_EQ(RunInProcess(node_), 0);
  EXPECT_THAT(Log(), HasSubstr(">>> 1 Seenby addresses cannot be read, left out."));
  EXPECT_THAT(FlowLines(down2_flow()), IsEmpty());
  const Strings flow = FlowLines(down3_flow());
  ASSERT_EQ(flow.size(), 2u);
  const Strings ticket = CrLfLines(ReadFileBytes(flow[1].substr(1)));
  std::size_t seenby = 0, path = 0;
  for (const std::string& line : ticket) {
    seenby += line.starts_with("Seenby ");
    path += line.starts_with("Path ");
    EXPECT_LT(line.size(), 256u);
  }
  EXPECT_EQ(seenby, 10000u + 4u);  // and 2:5020/100, 2:5020/2, 1:1/1.5, 2:5020/3
  // The 10000 from the loop, the one AddTicket writes, and the hub's own.
  EXPECT_EQ(path, 10000u + 2u);
}

// A full outbound: the ticket waits, with a line that names the path and
// the reason, and the next run passes the file on.
TEST_F(ForwardingTest, FullOutboundLeavesTheTicketWaiting) {
  struct FullOutbound : ForwardingDos {
    using ForwardingDos::ForwardingDos;
    DosStatus LongMakeDir(const std::string& path) override {
      return path.find("outb") != std::string::npos ? kDosDiskFull : target_.LongMakeDir(path);
    }
  };
  AddTicket("a.tic", "NEWS");
  HostDos real;
  FullOutbound full(real);
  ASSERT_EQ(RunInProcess(node_, full), 0);
  EXPECT_THAT(Log(), HasSubstr("outb/korven/: disk full - the ticket waits for the next run."));
  EXPECT_TRUE(PathExists(node_.in() + "a.tic"));
  ASSERT_EQ(RunInProcess(node_), 0);
  EXPECT_FALSE(PathExists(node_.in() + "a.tic"));
  EXPECT_EQ(FlowLines(down2_flow()).size(), 2u);
}

TEST_F(ForwardingTest, UnconfiguredAreaIsStoredAndPassedOnToNobody) {
  AddTicket("a.tic", "OTHER");
  ASSERT_EQ(RunInProcess(node_), 0);
  EXPECT_EQ(ReadFileBytes(node_.Area("OTHER") + "NEWS.ZIP"), kData);
  EXPECT_THAT(Log(), HasSubstr(">>> Fileecho OTHER is not configured: passed on to nobody."));
  EXPECT_THAT(FlowLines(down2_flow()), IsEmpty());
}

// Fails each host call of a run in turn, once or for the rest of that run;
// after one healthy run every downlink has the file queued exactly once,
// every flow line names an existing file, and no busy flag is left.
TEST_F(ForwardingTest, NoFailingCallLosesOrDoublesAForward) {
  // fail_at counts host calls from 1. Once it is past the last call of a run nothing fails,
  // failed() is false and the loop ends: a run of 200 calls would take 201 rounds.
  for (const bool sticky : {true, false})
    for (int fail_at = 1;; ++fail_at) {
      TestNode& node = node_;
      // The rounds share one tree, so the last round's queue, kept copies and stored file are
      // cleared; otherwise a flow file would start with two lines and end with four.
      for (const std::string& flow : {down2_flow(), down3_flow(), point_flow()})
        std::filesystem::remove(flow);
      std::filesystem::remove_all(outbound() + "korven");
      std::filesystem::remove_all(node.Area("NEWS"));
      AddTicket("a.tic", "NEWS");
      HostDos real;
      FaultyDos faulty(real, fail_at, kDosDiskFull, sticky);
      RunInProcess(node, faulty);
      const bool failed = faulty.failed();
      ASSERT_EQ(RunInProcess(node), 0) << fail_at;
      for (const std::string& flow : {down2_flow(), down3_flow(), point_flow()}) {
        const Strings lines = FlowLines(flow);
        ASSERT_EQ(lines.size(), 2u) << fail_at << (sticky ? " sticky " : " once ") << flow;
        for (const std::string& line : lines)
          EXPECT_TRUE(PathExists(line.substr(1))) << fail_at << " " << line;
        EXPECT_FALSE(PathExists(flow.substr(0, flow.size() - 3) + "bsy")) << fail_at;
      }
      EXPECT_FALSE(PathExists(node.in() + "a.tic")) << fail_at;
      if (!failed) break;
    }
}

}  // namespace

// A hub that keeps its record tells each link's forward in the entry:
// queued, held while the link is busy, or left out and why.
TEST(ForwardRecordTest, ExplainTellsEveryLinksForward) {
  TestNode node;
  const std::string outbound = node.root() + "outb/";
  MakeDirs(outbound);
  MakeDirs(node.root() + "state/");
  // The links are laid out so that each meets a different outcome: 1 is the sender, 2 is busy, 3
  // is in the Seenby, 4 is Paused, 5 is Hold, 6 may only send and 7 is the origin.
  WriteFileBytes(node.root() + "KORVEN.CTL",
                 "[Paths]\r\nLogPath " + node.root() + "\r\nFilesPath " + node.in() +
                     "\r\nEchosPath " + node.files() + "\r\nOutbound " + outbound +
                     "\r\nStatePath " + node.root() + "state/" +
                     "\r\n[Misc]\r\nAddress 2:5020/100\r\n[Links]\r\n2:5020/1 UpPw\r\n"
                     "2:5020/2 DownTwo Crash\r\n2:5020/3 DownThree\r\n2:5020/4 Four Paused\r\n"
                     "2:5020/5 Five Hold\r\n2:5020/6 Six\r\n2:5020/7 Seven\r\n"
                     "[Areas]\r\nNEWS 2:5020/1 >2:5020/2 >2:5020/3 >2:5020/4 >2:5020/5 "
                     "<2:5020/6 >2:5020/7\r\n");
  WriteFileBytes(outbound + "139c0002.bsy", "");
  node.AddFile("news.zip", kData);
  node.AddTicket("a.tic", {"Area NEWS", "File NEWS.ZIP", "Crc " + TicketCrc(kData),
                           "Origin 2:5020/7", "From 2:5020/1", "Pw UpPw", "Seenby 2:5020/3"});
  ASSERT_EQ(RunInProcess(node), 0) << ReadFileBytes(node.root() + "KORVEN.LOG");
  // Clears the console first, so it holds the answer to one question; the text stays there after
  // the call, and the explain part below reads it.
  auto ask = [&node](Action action, const std::string& subject) {
    Arguments arguments;
    arguments.action = action;
    arguments.subject = subject;
    arguments.json = true;
    node.console.clear();
    EXPECT_EQ(RunInProcess(node, arguments), 0) << node.errors;
    return node.console;
  };
  // Has to match the entire answer, so exactly one pending file passes. Only the shape of the
  // ticket's name is checked; group 1 is the state.
  const std::regex pending(
      "\\{\"link\":\"[^\"]*\",\"pending\":\\[\\{\"file\":\"NEWS.ZIP\","
      "\"ticket\":\"[0-9A-Z]{8}\\.TIC\",\"state\":\"(held|queued)\"\\}\\]\\}\n");
  std::smatch found;
  // found points into the string it matched, so the answer is kept in a named variable while found
  // is used.
  const std::string busy = ask(Action::kPending, "2:5020/2");
  ASSERT_TRUE(std::regex_match(busy, found, pending)) << busy;
  EXPECT_EQ(found[1], "held");
  const std::string hold = ask(Action::kPending, "2:5020/5");
  ASSERT_TRUE(std::regex_match(hold, found, pending)) << hold;
  EXPECT_EQ(found[1], "queued");
  EXPECT_EQ(ask(Action::kPending, "2:5020/3"), "{\"link\":\"2:5020/3\",\"pending\":[]}\n");
  EXPECT_THAT(ask(Action::kStatus, ""), HasSubstr("\"pending\":[{\"link\":\"2:5020/2\",\"file\""));
  // The mailer sends what the held link's flow file names.
  const std::string hold_flow = outbound + "139c0005.hlo";
  ASSERT_TRUE(PathExists(hold_flow));
  for (const std::string& line : CrLfLines(ReadFileBytes(hold_flow)))
    std::filesystem::remove(line.substr(1));
  // With file, ticket and flow file gone, the record should call this forward taken, where it said
  // queued before.
  std::filesystem::remove(hold_flow);
  ask(Action::kExplain, "NEWS.ZIP");
  // Group 5 is the optional why with its comma, group 6 the reason inside it. A forward without a
  // why leaves group 6 empty, hence the trailing space in the expected taken line.
  const std::regex forward(
      "\\{\"link\":\"([^\"]*)\",\"flavour\":\"([^\"]*)\",\"ticket\":\"([^\"]*)\","
      "\"state\":\"([^\"]*)\"(,\"why\":\"([^\"]*)\")?\\}");
  Strings told;
  // The iterator walks node.console itself, so nothing in the loop may ask again and change it.
  for (std::sregex_iterator it(node.console.begin(), node.console.end(), forward), end; it != end;
       ++it) {
    const std::string ticket = (*it)[3];
    EXPECT_TRUE(ticket.empty() || (ticket.size() == 12 && ticket.ends_with(".TIC"))) << ticket;
    // T stands for the ticket name, which is not fixed. A left-out link has neither flavour nor
    // ticket, which leaves two spaces after its address.
    told.push_back(std::string((*it)[1]) + " " + std::string((*it)[2]) + " " +
                   (ticket.empty() ? "" : "T ") + std::string((*it)[4]) + " " +
                   std::string((*it)[6]));
  }
  EXPECT_THAT(told, ::testing::ElementsAre("2:5020/2 Crash T held busy", "2:5020/5 Hold T taken ",
                                           "2:5020/1  left-out sender", "2:5020/3  left-out seenby",
                                           "2:5020/4  left-out paused",
                                           "2:5020/6  left-out may-not-receive",
                                           "2:5020/7  left-out origin"))
      << node.console;
}
