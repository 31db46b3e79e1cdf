// Two and three runs of the built program at once on one node, the first
// one stopped after checking a file and before storing it: nothing is lost
// and the log keeps every line whole.
#include <gtest/gtest.h>
#ifdef _WIN32

TEST(KorvenOverlapTest, RunsAtOnceNeverLoseFilesOrLogLines) {
  GTEST_SKIP() << "the first run is stopped by a POSIX shim (LD_PRELOAD) and SIGSTOP";
}

TEST(KorvenOverlapTest, RunsAtOnceOnAHubQueueEveryForwardOnce) {
  GTEST_SKIP() << "the first run is stopped by a POSIX shim (LD_PRELOAD) and SIGSTOP";
}

#else

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/crash_node.h"

namespace {

// The calls at which a run has read a waiting file through (the close that
// ends its check) and not yet stored it, found from a traced healthy run
// after an untraced one showed what a finished node holds.
std::vector<long> PointsAfterEachCheck(CrashNode& node) {
  node.Reset();
  node.Run();
  node.RememberFinished();
  node.Reset();
  const std::string trace = node.root() + "TRACE.TXT";
  node.Run({"KORVEN_CALL_TRACE=" + trace}, true);
  std::map<std::string, bool> waiting_file;
  for (const CrashTicket& t : node.tickets()) waiting_file[node.in() + t.file] = true;
  std::vector<long> points;
  std::map<long, bool> checked_fd;
  std::map<std::string, bool> seen;
  std::istringstream lines(ReadFileBytes(trace));
  long number = 0, fd = 0;
  std::string call, path;
  while (lines >> number >> call >> fd >> path) {
    if (call == "open" && waiting_file.count(path) && !seen[path]) {
      seen[path] = true;
      checked_fd[fd] = true;
    } else if (call == "close" && checked_fd[fd]) {
      checked_fd[fd] = false;
      points.push_back(number);
    }
  }
  std::remove(trace.c_str());
  return points;
}

// Stops the first run at stop_at, starts the others while it stands still,
// lets it go on, and waits for all of them. The problems seen.
std::vector<std::string> OverlappingRuns(CrashNode& node, long stop_at, int runs) {
  node.Reset();
  const pid_t first = node.Start({"KORVEN_STOP_AT=" + std::to_string(stop_at)}, true);
  int status = 0;
  if (::waitpid(first, &status, WUNTRACED) != first || !WIFSTOPPED(status))
    return {"the first run did not stop"};
  std::vector<pid_t> others;
  for (int i = 1; i < runs; ++i) others.push_back(node.Start({}, false));
  // Long enough for an unhindered run of this node to finish.
  ::usleep(150 * 1000);
  ::kill(first, SIGCONT);
  std::vector<std::string> problems;
  if (WaitForRun(first).exit_code != 0) problems.push_back("the first run failed");
  for (pid_t other : others)
    if (WaitForRun(other).exit_code != 0) problems.push_back("another run failed");
  if (node.Run().exit_code != 0) problems.push_back("the healthy run failed");
  for (const std::string& problem : node.CheckFinished()) problems.push_back(problem);
  for (const std::string& problem : node.CheckLog(runs + 1)) problems.push_back(problem);
  return problems;
}

void SweepOverlaps(CrashNode& node) {
  const std::vector<long> points = PointsAfterEachCheck(node);
  ASSERT_EQ(points.size(), node.tickets().size());
  constexpr int kRepeats = 4;
  std::map<std::string, int> seen;
  int trials = 0;
  for (int runs : {2, 3})
    for (long point : points)
      for (int repeat = 0; repeat < kRepeats; ++repeat, ++trials)
        for (const std::string& problem : OverlappingRuns(node, point, runs))
          ++seen[std::to_string(runs) + " runs, first stopped at call " + std::to_string(point) +
                 ": " + problem];
  std::string report;
  for (const auto& [problem, count] : seen)
    report += "  " + problem + " (" + std::to_string(count) + " trials)\n";
  EXPECT_TRUE(seen.empty()) << "over " << trials << " trials:\n" << report;
}

TEST(KorvenOverlapTest, RunsAtOnceNeverLoseFilesOrLogLines) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime must come first in the process, before the shim";
#endif
  CrashNode node;
  SweepOverlaps(node);
}

// On a hub the runs at once also queue every forward exactly once.
TEST(KorvenOverlapTest, RunsAtOnceOnAHubQueueEveryForwardOnce) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime must come first in the process, before the shim";
#endif
  CrashNode node(true);
  SweepOverlaps(node);
}

}  // namespace

#endif  // _WIN32
