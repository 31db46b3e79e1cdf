// The kill and overlap tests over a node that keeps its record: a run
// killed at any of its file-system calls, or run beside others, never
// leaves an entry for a step that did not happen, and once a healthy run
// has followed every ticket has its whole story.
#include <gtest/gtest.h>

#ifdef _WIN32

TEST(KorvenRecordCrashTest, EveryKillPointLeavesATrueRecord) {
  GTEST_SKIP() << "the kill test preloads a POSIX shim (LD_PRELOAD) into the program";
}

#else

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "testing/crash_node.h"
#include "testing/crash_record.h"

namespace {

struct RecordCrashNode : CrashNode {
  RecordCrashNode() { KeepRecord(*this); }
  void ResetAll() {
    Reset();
    ResetRecord(*this);
  }
  // Every problem of the node and its record once a healthy run followed.
  std::vector<std::string> HealthyRunProblems() {
    std::vector<std::string> problems;
    if (Run().exit_code != 0) problems.push_back("the healthy run failed");
    for (const std::string& problem : CheckFinished()) problems.push_back(problem);
    for (const std::string& problem : CheckRecordFinished(*this)) problems.push_back(problem);
    return problems;
  }
};

std::string Report(const std::map<std::string, std::vector<long> >& seen) {
  std::string text;
  for (const auto& [problem, points] : seen) {
    text += "  " + problem + ": " + std::to_string(points.size()) + " points (";
    for (std::size_t i = 0; i < points.size() && i < 12; ++i)
      text += (i ? " " : "") + std::to_string(points[i]);
    text += ")\n";
  }
  return text;
}

TEST(KorvenRecordCrashTest, EveryKillPointLeavesATrueRecord) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime must come first in the process, before the shim";
#endif
  RecordCrashNode node;
  node.ResetAll();
  ASSERT_EQ(node.Run().exit_code, 0);
  node.RememberFinished();
  ASSERT_EQ(CheckRecordFinished(node), std::vector<std::string>()) << "an uninterrupted run";

  constexpr long kMaxCalls = 8000;
  std::map<std::string, std::vector<long> > seen;
  long kill_at = 1;
  for (; kill_at < kMaxCalls; ++kill_at) {
    node.ResetAll();
    const RunEnd killed = node.Run({"KORVEN_KILL_AT=" + std::to_string(kill_at)}, true);
    if (!killed.killed) break;
    std::vector<std::string> problems = CheckRecordInterrupted(node);
    for (const std::string& problem : node.HealthyRunProblems()) problems.push_back(problem);
    for (const std::string& problem : problems) seen[problem].push_back(kill_at);
  }
  EXPECT_LT(kill_at, kMaxCalls) << "the run never ended by itself";
  EXPECT_TRUE(seen.empty()) << "over " << kill_at - 1 << " kill points:\n" << Report(seen);
}

TEST(KorvenRecordCrashTest, RunsAtOnceKeepOneWholeStoryPerTicket) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime must come first in the process, before the shim";
#endif
  RecordCrashNode node;
  node.ResetAll();
  ASSERT_EQ(node.Run().exit_code, 0);
  node.RememberFinished();
  // The first run stands still at points spread over its calls while two
  // more start.
  std::map<std::string, std::vector<long> > seen;
  for (long stop_at = 40; stop_at < 1200; stop_at += 80) {
    node.ResetAll();
    const pid_t first = node.Start({"KORVEN_STOP_AT=" + std::to_string(stop_at)}, true);
    int status = 0;
    if (::waitpid(first, &status, WUNTRACED) != first || !WIFSTOPPED(status)) {
      WaitForRun(first);
      continue;  // the run ended before that call
    }
    std::vector<pid_t> others = {node.Start({}, false), node.Start({}, false)};
    ::usleep(150 * 1000);
    ::kill(first, SIGCONT);
    std::vector<std::string> problems;
    if (WaitForRun(first).exit_code != 0) problems.push_back("the first run failed");
    for (pid_t other : others)
      if (WaitForRun(other).exit_code != 0) problems.push_back("another run failed");
    for (const std::string& problem : node.HealthyRunProblems()) problems.push_back(problem);
    for (const std::string& problem : problems) seen[problem].push_back(stop_at);
  }
  EXPECT_TRUE(seen.empty()) << Report(seen);
}

}  // namespace

#endif  // _WIN32
