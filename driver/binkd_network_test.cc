// Korven on nodes that talk through Debian's binkd on loopback, each run
// by its binkd's exec line after a session, as on a real node.
#include <gtest/gtest.h>

#ifdef _WIN32

TEST(BinkdNetworkTest, FilesTravelBetweenNodes) {
  GTEST_SKIP() << "binkd and its exec line are tested on POSIX hosts";
}

#else

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "testing/binkd_network.h"
#include "testing/test_node.h"

namespace {

class BinkdNetworkTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string binkd = FindBinkd();
    if (binkd.empty()) GTEST_SKIP() << "binkd is not installed (apt-get install binkd)";
    network_ = std::make_unique<BinkdNetwork>(binkd);
  }

  std::unique_ptr<BinkdNetwork> network_;
};

// The flow file of a node in its zone's outbound: net and node in hex.
std::string FlowFile(const NetworkNode& owner, const std::string& address) {
  unsigned zone = 0, net = 0, node = 0;
  std::sscanf(address.c_str(), "%u:%u/%u", &zone, &net, &node);
  char name[32];
  std::snprintf(name, sizeof name, "%04x%04x.flo", net, node);
  return owner.outbound() + name;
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
  EXPECT_EQ(FilesBelow(hub.outbound()), std::vector<std::string>());
  EXPECT_EQ(FilesBelow(leaf.inbound()), std::vector<std::string>());
}

}  // namespace

#endif  // _WIN32
