// korven --retry: set-aside tickets wait again, and nothing else happens.
#include "driver/retry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "driver/testing_run.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

struct RetryNode : SessionNode {
  RetryNode() {
    insecure = root() + "unsecure/";
    MakeDirs(insecure);
    settings.InsecurePaths = {insecure};
    for (const char* name : {"ONE.TI!", "TWO.TI!"}) AddFile(name, "Area SOFT\r\nFile X.ZIP\r\n");
    WriteFileBytes(insecure + "three.ti!", "File Y.ZIP\r\n");
    AddFile("WAITING.TIC", "File Z.ZIP\r\n");
  }
  std::vector<std::string> Retry(const std::vector<std::string>& names) {
    RetrySetAsideTickets(host, log, settings, names);
    return LogLines();
  }
  std::string insecure;
};

TEST(RetryTest, WithoutNamesEverySetAsideTicketOfEveryInboundWaitsAgain) {
  RetryNode node;
  const std::vector<std::string> lines = node.Retry({});
  EXPECT_THAT(ListDir(node.in()), UnorderedElementsAre("ONE.TIC", "TWO.TIC", "WAITING.TIC"));
  EXPECT_THAT(ListDir(node.insecure), ElementsAre("three.TIC"));
  EXPECT_THAT(lines, UnorderedElementsAre(">>> Set-aside ticket ONE.TI! waits again as ONE.TIC.",
                                          ">>> Set-aside ticket TWO.TI! waits again as TWO.TIC.",
                                          ">>> Set-aside ticket three.ti! waits again as "
                                          "three.TIC."));
  EXPECT_EQ(ReadFileBytes(node.in() + "ONE.TIC"), "Area SOFT\r\nFile X.ZIP\r\n");
}

TEST(RetryTest, NamesChooseTheTicketsAndANameOfNoneIsLogged) {
  RetryNode node;
  const std::vector<std::string> lines =
      node.Retry({"one", node.insecure + "THREE.TIC", "MISSING.TI!"});
  EXPECT_THAT(ListDir(node.in()), UnorderedElementsAre("ONE.TIC", "TWO.TI!", "WAITING.TIC"));
  EXPECT_THAT(ListDir(node.insecure), ElementsAre("three.TIC"));
  EXPECT_THAT(lines, ElementsAre(">>> Set-aside ticket ONE.TI! waits again as ONE.TIC.",
                                 ">>> Set-aside ticket three.ti! waits again as three.TIC.",
                                 "!!! Error - No set-aside ticket MISSING.TI! to retry !"));
}

TEST(RetryTest, AWaitingTicketOfTheNameIsNeverReplacedAndTheWaitStartsAgain) {
  RetryNode node;
  node.AddFile("WAITING.TI!", "older");
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(100);
  std::filesystem::last_write_time(node.in() + "ONE.TI!", old);
  const std::vector<std::string> lines = node.Retry({"WAITING", "ONE"});
  EXPECT_EQ(ReadFileBytes(node.in() + "WAITING.TIC"), "File Z.ZIP\r\n");
  EXPECT_TRUE(PathExists(node.in() + "WAITING.TI!"));
  EXPECT_THAT(lines, ElementsAre(">>> Set-aside ticket ONE.TI! waits again as ONE.TIC.",
                                 "!!! Error - Cannot rename WAITING.TI! to WAITING.TIC !"));
  EXPECT_GT(std::filesystem::last_write_time(node.in() + "ONE.TIC"), old + std::chrono::hours(99));
}

TEST(RetryTest, TheProgramRetriesAndHandlesNoTicket) {
  TestNode node;
  node.WriteControlFile();
  node.AddFile("A.ZIP", "a");
  node.AddTicket("A.TI!", {"Area SOFT", "File A.ZIP"});
  Arguments arguments;
  arguments.action = Action::kRetry;
  EXPECT_EQ(RunInProcess(node, arguments), 0);
  EXPECT_THAT(node.RunLines(), ElementsAre(">>> Set-aside ticket A.TI! waits again as A.TIC."));
  EXPECT_THAT(ListDir(node.in()), UnorderedElementsAre("A.TIC", "A.ZIP"));
  EXPECT_EQ(RunInProcess(node), 0);
  EXPECT_THAT(ListDir(node.Area("SOFT")), testing::Contains("A.ZIP"));
}

}  // namespace
