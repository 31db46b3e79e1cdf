// The built program killed at every one of its file-system calls over a
// small node that announces its files, then run again on a healthy host:
// every stored file is announced exactly once, and no temporary packet or
// queue is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "packet/packet.h"
#include "testing/crash_node.h"

namespace {

// Runs with WriteControlFile's lines and an [Announce] section of one area
// for every fileecho.
void WriteAnnouncingControlFile(CrashNode& node) {
  WriteFileBytes(node.root() + "KORVEN.CTL",
                 "[Paths]\r\nLogPath " + node.root() + "\r\nFilesPath " + node.in() +
                     "\r\nEchosPath " + node.files() + "\r\nPacketPath " + node.root() +
                     "toss\r\n[Misc]\r\nReplacesAllowed ON\r\nAddress 2:5020/1\r\n"
                     "[Announce]\r\nArea ALL.FILES\r\n[Processes]\r\n*.* echo %1 >> " +
                     node.root() + "HOOKS.TXT\r\n");
}

// Problems with the tosser's directory: each stored file named in exactly
// one announcement, only whole packets there, the queue gone.
std::vector<std::string> CheckAnnounced(const CrashNode& node) {
  std::vector<std::string> problems;
  std::map<std::string, int> named;
  for (const std::string& name : ListDir(node.root() + "toss/")) {
    Packet packet;
    if (!name.ends_with(".pkt") || DecodePacket(ReadFileBytes(node.root() + "toss/" + name),
                                                packet) != PacketReadStatus::kOk) {
      problems.push_back("not a whole packet: " + name);
      continue;
    }
    for (const PacketMessage& message : packet.messages)
      for (const CrashTicket& t : node.tickets())
        if (message.text.find(" " + t.file + "\r") != std::string::npos) ++named[t.file];
  }
  for (const CrashTicket& t : node.tickets())
    if (named[t.file] != 1)
      problems.push_back(t.file + " announced " + std::to_string(named[t.file]) + " times");
  if (PathExists(node.files() + ".korven-announce")) problems.push_back("queue left");
  return problems;
}

TEST(AnnounceKillTest, EveryKillPointThenAHealthyRunAnnouncesEachFileOnce) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime must come first in the process, before the shim";
#endif
  CrashNode node;
  auto reset = [&node] {
    node.Reset();
    std::filesystem::remove_all(node.root() + "toss");
    MakeDirs(node.root() + "toss");
    WriteAnnouncingControlFile(node);
  };
  reset();
  ASSERT_EQ(node.Run().exit_code, 0);
  ASSERT_EQ(CheckAnnounced(node), std::vector<std::string>()) << "an uninterrupted run";

  constexpr long kMaxCalls = 5000;
  std::map<std::string, std::vector<long>> tally;
  long kill_at = 1;
  for (; kill_at < kMaxCalls; ++kill_at) {
    reset();
    const RunEnd killed = node.Run({"KORVEN_KILL_AT=" + std::to_string(kill_at)}, true);
    if (!killed.killed) break;
    if (node.Run().exit_code != 0) tally["healthy run failed"].push_back(kill_at);
    for (const std::string& problem : CheckAnnounced(node)) tally[problem].push_back(kill_at);
  }
  EXPECT_LT(kill_at, kMaxCalls) << "the run never ended by itself";
  std::string report;
  for (const auto& [problem, points] : tally)
    report += "  " + problem + ": first at kill point " + std::to_string(points.front()) + ", " +
              std::to_string(points.size()) + " points\n";
  EXPECT_TRUE(tally.empty()) << report;
}

}  // namespace
