// The host calls a run spends on a ticket whose file is new in an existing
// area: counted through the Dos seam, so that a lookup, scan or write
// slipped back into the common path shows here rather than in a benchmark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/testing_run.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

namespace {

// Every Dos call of one such ticket: find it, read it, find and check its
// file, move the file into the area found for an earlier ticket, append its
// entry, erase the ticket, write its log lines. (The host makes fewer calls
// than the seam: PosixDos keeps the list open between appends.)
constexpr int kCallsPerTicket = 16;

void AddTicket(TestNode& node, int number, const std::string& area) {
  const std::string file = "F" + std::to_string(number) + ".ZIP";
  const std::string bytes = "bytes of " + file;
  node.AddFile(file, bytes);
  node.AddTicket(
      "T" + std::to_string(number) + ".TIC",
      {"Area " + area, "Origin 2:5020/1", "From 2:5020/10", "File " + file, "Desc About " + file,
       "Ldesc More", "Crc " + TicketCrc(bytes), "Size " + std::to_string(bytes.size())});
}

// Calls of a run of tickets over two areas that exist, whose lists hold
// listed entries already.
int CallsOfARun(int tickets, int listed) {
  TestNode node;
  node.WriteControlFile();
  int number = 0;
  for (; number < listed; ++number) AddTicket(node, number, number % 2 ? "NEWS" : "SOFT");
  EXPECT_EQ(RunInProcess(node), 0);
  for (int i = 0; i < tickets; ++i, ++number) AddTicket(node, number, number % 2 ? "NEWS" : "SOFT");
  HostDos host;
  CountingDos counting(host);
  EXPECT_EQ(RunInProcess(node, counting), 0);
  EXPECT_TRUE(ListDir(node.in()).empty());
  return counting.calls();
}

TEST(CallBudgetTest, ATicketNewInItsAreaCostsTheSameCallsHoweverLongTheList) {
  const int few = CallsOfARun(10, 2);
  const int more = CallsOfARun(30, 2);
  EXPECT_EQ((more - few) / 20, kCallsPerTicket);
  EXPECT_EQ((more - few) % 20, 0);
  // The same tickets into areas whose lists are a hundred entries long.
  EXPECT_EQ(CallsOfARun(30, 200) - CallsOfARun(10, 200), more - few);
}

}  // namespace
