// A run as root over a node that belongs to the service's user is refused
// before anything is made.
#include "driver/root_guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

#include "driver/testing_run.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

namespace {

using ::testing::HasSubstr;

// A user and group no account of the test host has.
constexpr int kServiceUser = 64123;

void GiveAway([[maybe_unused]] const std::string& path) {
#ifndef _WIN32
  ASSERT_EQ(::chown(path.c_str(), kServiceUser, kServiceUser), 0) << path;
#endif
}

class RootGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have no owner Korven looks at";
#else
    if (::geteuid() != 0) GTEST_SKIP() << "the refusal is for root only";
#endif
    node_.WriteControlFile();
    node_.AddFile("A.ZIP", "a");
    node_.AddTicket("A.TIC", {"Area SOFT", "File A.ZIP"});
  }
  TestNode node_;
};

TEST_F(RootGuardTest, AnInboundLogDirectoryOrFileechoRootOfAnotherUserIsRefused) {
  struct Case {
    const char* what;
    std::string (*path)(const TestNode&);  // the one given away
  };
  const Case cases[] = {
      {"inbound", [](const TestNode& node) { return node.in(); }},
      {"fileecho root", [](const TestNode& node) { return node.files(); }},
      {"log directory", [](const TestNode& node) { return node.root(); }},
  };
  for (const Case& c : cases) {
    TestNode node;
    node.WriteControlFile();
    node.AddFile("A.ZIP", "a");
    node.AddTicket("A.TIC", {"Area SOFT", "File A.ZIP"});
    GiveAway(c.path(node));
    EXPECT_EQ(RunInProcess(node), 3) << c.what;
    EXPECT_THAT(node.errors, HasSubstr(std::string("refusing to run as root: ") + c.what))
        << c.what;
    EXPECT_THAT(node.errors, HasSubstr("belongs to " + std::to_string(kServiceUser)));
    EXPECT_FALSE(PathExists(node.root() + "KORVEN.LOG")) << c.what;
    EXPECT_FALSE(PathExists(node.Area("SOFT"))) << c.what;
    EXPECT_TRUE(PathExists(node.in() + "A.TIC")) << c.what;
  }
}

TEST_F(RootGuardTest, TheProgramWithAnArgumentItIgnoresMakesNothingAsRoot) {
  GiveAway(node_.in());
  GiveAway(node_.root());
  node_.InstallProgram();
  EXPECT_NE(node_.RunProgram("--bogus"), 0);
  EXPECT_THAT(node_.console, HasSubstr("belongs to " + std::to_string(kServiceUser)));
  EXPECT_FALSE(PathExists(node_.root() + "KORVEN.LOG"));
  EXPECT_FALSE(PathExists(node_.Area("SOFT")));
}

TEST_F(RootGuardTest, ANodeOfRootsOwnRuns) {
  EXPECT_EQ(RunInProcess(node_), 0);
  EXPECT_TRUE(PathExists(node_.Area("SOFT") + "A.ZIP"));
}

TEST(RootGuardNoRootTest, AnyOtherUserIsNeverAsked) {
  struct NotRootDos : ForwardingDos {
    using ForwardingDos::ForwardingDos;
    bool RunsAsSuperuser() override { return false; }
    std::string OtherOwner(const std::string&) override {
      ++asked;
      return "ftn";
    }
    int asked = 0;
  };
  HostDos host;
  NotRootDos dos(host);
  EXPECT_EQ(RootRefusal(dos, "/nowhere/KORVEN.CTL", "/"), "");
  EXPECT_EQ(dos.asked, 0);
}

}  // namespace
