// Korven on nodes that talk through Debian's binkd on loopback, each run
// by its binkd's exec line after a session, as on a real node.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32

TEST(BinkdNetworkTest, FilesTravelBetweenNodes) {
  GTEST_SKIP() << "binkd and its exec line are tested on POSIX hosts";
}

#else

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "dos/text.h"
#include "testing/binkd_network.h"
#include "testing/outbound.h"
#include "testing/test_node.h"

namespace {

using ::testing::ElementsAre;

class BinkdNetworkTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string binkd = FindBinkd();
    if (binkd.empty()) GTEST_SKIP() << "binkd is not installed (apt-get install binkd)";
    network_ = std::make_unique<BinkdNetwork>(binkd);
  }

  // Hatches a file of bytes named name into area at node with korven
  // hatch, from a directory of the operator's, whose copy stays.
  void Hatch(const NetworkNode& node, const std::string& area, const std::string& name,
             const std::string& bytes, const std::string& description) {
    MakeDirs(node.dir + "operator/");
    WriteFileBytes(node.dir + "operator/" + name, bytes);
    const ProgramRun run = network_->RunKorven(
        node, {"hatch", area, node.dir + "operator/" + name, "--desc", description});
    ASSERT_EQ(run.exit_code, 0) << run.output << network_->Report();
    EXPECT_EQ(ReadFileBytes(node.dir + "operator/" + name), bytes) << "the operator's own copy";
  }

  // The flow file of a node in its zone's outbound: net and node in hex.
  static std::string FlowFile(const NetworkNode& owner, const std::string& address) {
    unsigned zone = 0, net = 0, node = 0;
    std::sscanf(address.c_str(), "%u:%u/%u", &zone, &net, &node);
    char name[32];
    std::snprintf(name, sizeof name, "%04x%04x.flo", net, node);
    return owner.outbound() + name;
  }

  // What korven explain --json at node says of each forward of
  // NODEDIFF.Z45: "LINK STATE" or "LINK STATE WHY".
  std::vector<std::string> HubForwards(const NetworkNode& node) {
    const ProgramRun run = network_->RunKorven(node, {"explain", "NODEDIFF.Z45", "--json"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::regex forward(
        "\\{\"link\":\"([^\"]*)\",\"flavour\":\"[^\"]*\",\"ticket\":\"[^\"]*\","
        "\"state\":\"([^\"]*)\"(,\"why\":\"([^\"]*)\")?\\}");
    std::vector<std::string> told;
    for (std::sregex_iterator it(run.output.begin(), run.output.end(), forward), end; it != end;
         ++it)
      told.push_back(std::string((*it)[1]) + " " + std::string((*it)[2]) +
                     ((*it)[4].length() > 0 ? " " + std::string((*it)[4]) : ""));
    return told;
  }

  std::unique_ptr<BinkdNetwork> network_;
};

// What the node's outbound holds besides what our forwarding keeps there
// for good.
std::vector<std::string> LeftInOutbound(const NetworkNode& node) {
  std::vector<std::string> left;
  for (const std::string& path : FilesBelow(node.outbound()))
    if (std::find(kKeptInOutbound.begin(), kKeptInOutbound.end(), path) == kKeptInOutbound.end())
      left.push_back(path);
  return left;
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The files an area holds and the lines its list has for name; the file
// stored under name in any letter case.
struct AreaCopy {
  int copies = 0;     // files named name in any letter case
  std::string bytes;  // the last one's
  int entries = 0;    // list lines that begin with name
};

AreaCopy FindInArea(const NetworkNode& node, const std::string& area, const std::string& name) {
  AreaCopy copy;
  const std::string directory = node.Area(area);
  if (!IsDirectory(directory)) return copy;
  for (const std::string& entry : ListDir(directory)) {
    if (UpperCp866(entry) != UpperCp866(name)) continue;
    ++copy.copies;
    copy.bytes = ReadFileBytes(directory + entry);
  }
  if (PathExists(directory + "FILES.BBS"))
    for (const std::string& line : CrLfLines(ReadFileBytes(directory + "FILES.BBS")))
      copy.entries += UpperCp866(line.substr(0, line.find(' '))) == UpperCp866(name);
  return copy;
}

// The first words of the values of a keyword: addresses of Path or Seenby.
std::vector<std::string> FirstWords(const std::vector<std::string>& values) {
  std::vector<std::string> words;
  for (const std::string& value : values) words.push_back(value.substr(0, value.find(' ')));
  return words;
}

TEST_F(BinkdNetworkTest, AFileQueuedForALeafIsStoredAfterItsPoll) {
  NetworkNode& hub = network_->Add("hub", "2:5020/10", true);
  NetworkNode& leaf = network_->Add("leaf", "2:5020/101", false);
  network_->Connect(hub, leaf);
  ASSERT_TRUE(network_->Start()) << network_->Report();

  const std::string bytes = "Weekly nodelist difference\n";
  MakeDirs(hub.dir + "send/");
  WriteFileBytes(hub.dir + "send/nodediff.z45", bytes);
  WriteFileBytes(hub.dir + "send/nd000001.tic",
                 JoinLines({"Area NODEDIFF", "Origin 2:5020/10", "From 2:5020/10", "To 2:5020/101",
                            "File nodediff.z45", "Desc Nodelist difference",
                            "Crc " + TicketCrc(bytes), "Pw THUBLEAF"}));
  WriteFileBytes(FlowFile(hub, leaf.address),
                 "^" + hub.dir + "send/nodediff.z45\n^" + hub.dir + "send/nd000001.tic\n");
  ASSERT_TRUE(network_->Poll(leaf, hub)) << network_->Report();

  EXPECT_EQ(ReadFileBytes(leaf.Area("NODEDIFF") + "NODEDIFF.Z45"), bytes) << network_->Report();
  EXPECT_NE(ReadFileBytes(leaf.Area("NODEDIFF") + "FILES.BBS").find("Nodelist difference"),
            std::string::npos);
  EXPECT_EQ(FilesBelow(leaf.received()), std::vector<std::string>{"nd000001.tic"});
  EXPECT_EQ(LeftInOutbound(hub), std::vector<std::string>());
  EXPECT_EQ(FilesBelow(leaf.inbound()), std::vector<std::string>());
  EXPECT_EQ(LeftInOutbound(leaf), std::vector<std::string>());
}

// An uplink hatches, the hub passes the file on, two downlinks poll; the
// hub's area keeps a copy, or with Passthrough keeps nothing at all.
class HubOfTwoDownlinksTest : public BinkdNetworkTest, public testing::WithParamInterface<bool> {};

TEST_P(HubOfTwoDownlinksTest, BothDownlinksStoreTheFileWithTheWholeRoute) {
  const bool passthrough = GetParam();
  NetworkNode& uplink = network_->Add("uplink", "2:5020/1", false);
  NetworkNode& hub = network_->Add("hub", "2:5020/10", true);
  NetworkNode& first = network_->Add("down1", "2:5020/101", false);
  NetworkNode& second = network_->Add("down2", "2:5020/102", false);
  network_->Connect(uplink, hub);
  network_->Connect(hub, first);
  network_->Connect(hub, second);
  uplink.areas = {"NODEDIFF >2:5020/10"};
  hub.areas = {std::string("NODEDIFF ") + (passthrough ? "Passthrough " : "") +
               "<2:5020/1 >2:5020/101 >2:5020/102"};
  MakeDirs(hub.dir + "state/");
  hub.paths = {"StatePath " + hub.dir + "state/"};
  ASSERT_TRUE(network_->Start()) << network_->Report();

  const std::string bytes = "Weekly nodelist difference, hatched at the uplink\n";
  ASSERT_NO_FATAL_FAILURE(Hatch(uplink, "NODEDIFF", "nodediff.z45", bytes, "Nodelist difference"));
  ASSERT_TRUE(network_->Poll(uplink, hub)) << network_->Report();
  EXPECT_EQ(LeftInOutbound(uplink), std::vector<std::string>()) << "all sent";
  EXPECT_EQ(FilesBelow(hub.inbound()), std::vector<std::string>()) << network_->Report();
  const AreaCopy at_hub = FindInArea(hub, "NODEDIFF", "NODEDIFF.Z45");
  EXPECT_EQ(at_hub.copies, passthrough ? 0 : 1);
  EXPECT_EQ(at_hub.entries, passthrough ? 0 : 1);
  EXPECT_THAT(HubForwards(hub), ElementsAre("2:5020/101 queued", "2:5020/102 queued",
                                            "2:5020/1 left-out may-not-receive"));

  ASSERT_TRUE(network_->Poll(first, hub)) << network_->Report();
  ASSERT_TRUE(network_->Poll(second, hub)) << network_->Report();
  // Both downlinks' mailers took the file: the flow lines and the tickets
  // are gone from the hub's outbound.
  EXPECT_THAT(HubForwards(hub), ElementsAre("2:5020/101 taken", "2:5020/102 taken",
                                            "2:5020/1 left-out may-not-receive"));
  for (const NetworkNode* downlink : {&first, &second}) {
    SCOPED_TRACE(downlink->name);
    const AreaCopy copy = FindInArea(*downlink, "NODEDIFF", "NODEDIFF.Z45");
    EXPECT_EQ(copy.copies, 1) << network_->Report();
    EXPECT_EQ(copy.bytes, bytes);
    EXPECT_EQ(copy.entries, 1);
    EXPECT_NE(ReadFileBytes(downlink->Area("NODEDIFF") + "FILES.BBS").find("Nodelist difference"),
              std::string::npos);
    EXPECT_EQ(FilesBelow(downlink->inbound()), std::vector<std::string>()) << "nothing waits";

    const std::vector<std::string> received = FilesBelow(downlink->received());
    ASSERT_EQ(received.size(), 1u) << "one ticket";
    const std::string ticket = ReadFileBytes(downlink->received() + received[0]);
    EXPECT_EQ(FirstWords(TicketValues(ticket, "Path")),
              (std::vector<std::string>{"2:5020/1", "2:5020/10"}))
        << ticket;
    EXPECT_EQ(Sorted(TicketValues(ticket, "Seenby")),
              (std::vector<std::string>{"2:5020/1", "2:5020/10", "2:5020/101", "2:5020/102"}))
        << ticket;
    EXPECT_EQ(TicketValues(ticket, "From"), std::vector<std::string>{"2:5020/10"});
    EXPECT_EQ(TicketValues(ticket, "To"), std::vector<std::string>{downlink->address});
    EXPECT_EQ(TicketValues(ticket, "Origin"), std::vector<std::string>{"2:5020/1"});
    EXPECT_EQ(TicketValues(ticket, "Pw"),
              std::vector<std::string>{downlink == &first ? "THUBDOWN1" : "THUBDOWN2"});
  }
  EXPECT_EQ(LeftInOutbound(hub), std::vector<std::string>()) << network_->Report();
  EXPECT_EQ(FilesBelow(hub.inbound()), std::vector<std::string>());
  if (passthrough) {
    EXPECT_EQ(FilesBelow(hub.fileecho()), std::vector<std::string>()) << "nothing left";
  }
}

INSTANTIATE_TEST_SUITE_P(StoredOrPassthrough, HubOfTwoDownlinksTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "Passthrough" : "Stored";
                         });

// Three hubs that all take the area from each other: the Seenby of the
// first ticket stops the file at the second hop.
TEST_F(BinkdNetworkTest, ARingOfHubsHoldsTheFileOnceEach) {
  NetworkNode& a = network_->Add("ringa", "2:5020/21", true);
  NetworkNode& b = network_->Add("ringb", "2:5020/22", true);
  NetworkNode& c = network_->Add("ringc", "2:5020/23", true);
  network_->Connect(a, b);
  network_->Connect(b, c);
  network_->Connect(c, a);
  a.areas = {"RING 2:5020/22 2:5020/23"};
  b.areas = {"RING 2:5020/21 2:5020/23"};
  c.areas = {"RING 2:5020/21 2:5020/22"};
  ASSERT_TRUE(network_->Start()) << network_->Report();

  const std::string bytes = "Round and round\n";
  ASSERT_NO_FATAL_FAILURE(Hatch(a, "RING", "ring.zip", bytes, "Goes round once"));
  // Every node calls every other, twice over: whatever one queues reaches
  // its link.
  for (int round = 0; round < 2; ++round)
    for (NetworkNode* caller : {&b, &c, &a})
      for (NetworkNode* callee : {&a, &b, &c})
        if (caller != callee) {
          ASSERT_TRUE(network_->Poll(*caller, *callee)) << network_->Report();
        }

  for (const NetworkNode* node : {&a, &b, &c}) {
    SCOPED_TRACE(node->name);
    const AreaCopy copy = FindInArea(*node, "RING", "RING.ZIP");
    EXPECT_EQ(copy.copies, 1) << network_->Report();
    EXPECT_EQ(copy.bytes, bytes);
    EXPECT_EQ(copy.entries, 1);
    EXPECT_EQ(FilesBelow(node->inbound()), std::vector<std::string>()) << network_->Report();
    EXPECT_EQ(LeftInOutbound(*node), std::vector<std::string>());
    // The hatcher received nothing; each other hub one ticket, from it.
    EXPECT_EQ(FilesBelow(node->received()).size(), node == &a ? 0u : 1u);
  }
}

// binkd holds a downlink's .bsy at the hub while their session runs: the
// hub's run then leaves that downlink's forward pending, and the next run
// queues it.
TEST_F(BinkdNetworkTest, ADownlinkInSessionGetsItsFileAtTheNextRun) {
  NetworkNode& uplink = network_->Add("uplink", "2:5020/1", false);
  NetworkNode& hub = network_->Add("hub", "2:5020/10", true);
  NetworkNode& busy = network_->Add("busy", "2:5020/101", false);
  NetworkNode& idle = network_->Add("idle", "2:5020/102", false);
  network_->Connect(uplink, hub);
  network_->Connect(hub, busy);
  network_->Connect(hub, idle);
  uplink.areas = {"NODEDIFF >2:5020/10"};
  hub.areas = {"NODEDIFF <2:5020/1 >2:5020/101 >2:5020/102"};
  // The busy downlink's session stops once a file of the hub's own has
  // come, until the test lets it go on.
  WriteFileBytes(busy.dir + "hold.sh", "#!/bin/sh\ntouch " + busy.dir + "held\nwhile [ ! -e " +
                                           busy.dir + "release ]; do sleep 0.05; done\n");
  ::chmod((busy.dir + "hold.sh").c_str(), 0755);
  busy.binkd_lines.push_back("exec \"!" + busy.dir + "hold.sh\" *.bin");
  ASSERT_TRUE(network_->Start()) << network_->Report();
  MakeDirs(hub.dir + "mail/");
  WriteFileBytes(hub.dir + "mail/netmail.bin", "the hub's own mail");
  WriteFileBytes(FlowFile(hub, busy.address), "^" + hub.dir + "mail/netmail.bin\n");

  const std::string bytes = "Sent while a session ran\n";
  ASSERT_NO_FATAL_FAILURE(Hatch(uplink, "NODEDIFF", "nodediff.z45", bytes, "Nodelist difference"));
  const pid_t session = network_->StartPoll(busy, hub);
  ASSERT_TRUE(BinkdNetwork::WaitForPath(busy.dir + "held")) << network_->Report();
  ASSERT_TRUE(PathExists(hub.outbound() + "139c0065.bsy")) << "binkd holds the session's .bsy";
  ASSERT_TRUE(network_->Poll(uplink, hub)) << network_->Report();
  EXPECT_TRUE(PathExists(hub.outbound() + "139c0065.bsy")) << "Korven left binkd's .bsy";
  WriteFileBytes(busy.dir + "release", "");
  ASSERT_TRUE(network_->FinishPoll(session, busy, hub)) << network_->Report();
  EXPECT_EQ(FindInArea(busy, "NODEDIFF", "NODEDIFF.Z45").copies, 0) << "not queued yet";

  ASSERT_TRUE(network_->Poll(idle, hub)) << network_->Report();
  EXPECT_EQ(FindInArea(idle, "NODEDIFF", "NODEDIFF.Z45").bytes, bytes) << network_->Report();

  const ProgramRun next = network_->RunKorven(hub);
  ASSERT_EQ(next.exit_code, 0) << next.output;
  ASSERT_TRUE(network_->Poll(busy, hub)) << network_->Report();
  // And only once, whatever runs follow.
  ASSERT_EQ(network_->RunKorven(hub).exit_code, 0);
  ASSERT_TRUE(network_->Poll(busy, hub)) << network_->Report();
  const AreaCopy copy = FindInArea(busy, "NODEDIFF", "NODEDIFF.Z45");
  EXPECT_EQ(copy.copies, 1) << network_->Report();
  EXPECT_EQ(copy.bytes, bytes);
  EXPECT_EQ(copy.entries, 1);
  EXPECT_EQ(FilesBelow(busy.received()).size(), 1u) << "one ticket";
  EXPECT_EQ(LeftInOutbound(hub), std::vector<std::string>()) << network_->Report();
}

}  // namespace

#endif  // _WIN32
