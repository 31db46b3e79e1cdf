// The built program killed (SIGKILL) at every one of its file-system calls
// over a small node, then run again on a healthy host: nothing is lost.
#include <gtest/gtest.h>

#ifdef _WIN32

TEST(KorvenKillTest, EveryKillPointThenAHealthyRunLosesNothing) {
  GTEST_SKIP() << "the kill test preloads a POSIX shim (LD_PRELOAD) into the program";
}

TEST(KorvenKillTest, EveryKillPointOfAHubThenAHealthyRunLosesNoForward) {
  GTEST_SKIP() << "the kill test preloads a POSIX shim (LD_PRELOAD) into the program";
}

#else

#include <map>
#include <string>
#include <vector>

#include "testing/crash_node.h"

namespace {

// Problems seen, each with the kill points that showed it.
class ProblemTally {
 public:
  void Add(long kill_at, const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) points_[problem].push_back(kill_at);
  }
  bool empty() const { return points_.empty(); }
  std::string Report() const {
    std::string text;
    for (const auto& [problem, points] : points_) {
      text += "  " + problem + ": " + std::to_string(points.size()) + " kill points (";
      for (std::size_t i = 0; i < points.size() && i < 12; ++i)
        text += (i ? " " : "") + std::to_string(points[i]);
      text += points.size() > 12 ? " ...)\n" : ")\n";
    }
    return text;
  }

 private:
  std::map<std::string, std::vector<long> > points_;
};

// Kills a run of node at its first call, its second, ... until a run ends
// by itself, each followed by a healthy run; problems seen, by kill point.
void SweepKillPoints(CrashNode& node) {
  node.Reset();
  ASSERT_EQ(node.Run().exit_code, 0);
  node.RememberFinished();
  if (node.CrossesFileSystems()) {
    const std::string log = ReadFileBytes(node.root() + "KORVEN.LOG");
    EXPECT_NE(log.find(">>> Copying file, instead of renaming."), std::string::npos);
  }
  ASSERT_EQ(node.CheckFinished(), std::vector<std::string>()) << "an uninterrupted run";

  constexpr long kMaxCalls = 5000;
  ProblemTally tally;
  long kill_at = 1;
  for (; kill_at < kMaxCalls; ++kill_at) {
    node.Reset();
    const RunEnd killed = node.Run({"KORVEN_KILL_AT=" + std::to_string(kill_at)}, true);
    if (!killed.killed) {
      EXPECT_EQ(killed.exit_code, 0) << "kill point " << kill_at;
      break;
    }
    std::vector<std::string> problems = node.CheckInterrupted();
    const RunEnd healthy = node.Run();
    if (healthy.exit_code != 0)
      problems.push_back("healthy run ended with " + std::to_string(healthy.exit_code));
    for (const std::string& problem : node.CheckFinished()) problems.push_back(problem);
    tally.Add(kill_at, problems);
  }
  EXPECT_LT(kill_at, kMaxCalls) << "the run never ended by itself";
  EXPECT_GT(kill_at, 20) << "the shim counted too few calls";
  EXPECT_TRUE(tally.empty()) << "over " << kill_at - 1 << " kill points:\n" << tally.Report();
  testing::Test::RecordProperty("kill_points", static_cast<int>(kill_at - 1));
}

TEST(KorvenKillTest, EveryKillPointThenAHealthyRunLosesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime must come first in the process, before the shim";
#endif
  CrashNode node;
  SweepKillPoints(node);
}

// A hub: besides, every downlink ends with each file queued exactly once,
// whole, after its file, and no .bsy of ours is left.
TEST(KorvenKillTest, EveryKillPointOfAHubThenAHealthyRunLosesNoForward) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime must come first in the process, before the shim";
#endif
  CrashNode node(true);
  SweepKillPoints(node);
}

}  // namespace

#endif  // _WIN32
