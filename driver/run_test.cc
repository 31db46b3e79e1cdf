#include "driver/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "config/settings.h"
#include "driver/exit_code.h"
#include "driver/inbound_lock.h"
#include "driver/testing_run.h"
#include "log/session_log.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

namespace {

using Lines = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const char kStarted[] = "20/12/2026 12:00:00 Korven v2.03 session started.";
const char kTerminated[] = "20/12/2026 12:00:00 Korven v2.03 session terminated.";

TEST(RunTest, EmptyInboundHasNoTickets) {
  TestNode node;
  node.WriteControlFile();
  EXPECT_EQ(RunInProcess(node), 0);
  EXPECT_THAT(node.LogLines(), ElementsAre("---", kStarted, "No .TIC files.", kTerminated));
  EXPECT_EQ(node.console, "\n\nKorven v2.03 - fileecho ticket processor; see README for help.\n");
}

// A mistyped inbound would look empty run after run: it ends the run and
// names the path.
TEST(RunTest, MissingInboundIsAnErrorNamingThePath) {
  TestNode node;
  node.WriteControlFile();
  std::filesystem::remove_all(node.in());
  EXPECT_EQ(RunInProcess(node), kExitControlFileUnusable);
  EXPECT_THAT(
      node.LogLines(),
      ElementsAre("---", kStarted, "!!! Error - CtlFile: Inbound directory not found: " + node.in(),
                  HasSubstr("KORVEN.CTL, line "), kTerminated));
}

TEST(RunTest, NotEnoughMemoryLogsInTheProgramDirectory) {
  TestNode node;
  MakeDirs(node.root() + "logs");
  std::string control = "[Paths]\r\nLogPath " + node.root() + "logs\r\nFilesPath " + node.in() +
                        "\r\nEchosPath " + node.files() + "\r\n";
  WriteFileBytes(node.root() + "KORVEN.CTL", control);
  HostDos real;
  ProgramDos dos(real, node.root() + "korven");
  dos.free_memory = kMemoryNeeded - 1;
  EXPECT_EQ(RunKorven(dos, node.root() + "KORVEN.CTL"), kExitNotEnoughMemory);
  EXPECT_THAT(
      node.LogLines(),
      ElementsAre("---", kStarted, "!!! Error - Not Enough Memory Avaiable !", kTerminated));
  EXPECT_FALSE(PathExists(node.root() + "logs/KORVEN.LOG"));
  EXPECT_EQ(dos.console.size(), 3u);

  dos.free_memory = kMemoryNeeded;
  EXPECT_EQ(RunKorven(dos, node.root() + "KORVEN.CTL"), 0);
}

// The child's exit status when its lowered data limit did not take:
// qemu-user accepts the call but keeps the limit for the emulator itself.
constexpr int kLimitNotLowered = 98;

// The real measure, reached by lowering the process's own data limit in a
// child process.
TEST(RunTest, LoweredProcessLimitEndsWithExitCode10) {
#if defined(_WIN32)
  GTEST_SKIP() << "the test lowers its data limit with setrlimit in a forked child: POSIX only";
#else
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves its shadow memory beyond any lowered limit";
#endif
  TestNode node;
  node.WriteControlFile();
  std::fflush(nullptr);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
#if defined(__GLIBC__)
    // The same room whatever the heap held before, and a heap that grows by
    // what is asked: glibc's usual 128 KiB step alone would not fit.
    ::malloc_trim(0);
    ::mallopt(M_TOP_PAD, 0);
#endif
    // Leave 100000 bytes of room under the data limit.
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    unsigned long long data_kb = 0;
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
      if (std::strncmp(line, "VmData:", 7) == 0) std::sscanf(line + 7, " %llu", &data_kb);
    if (status != nullptr) std::fclose(status);
    struct rlimit limit {};
    ::getrlimit(RLIMIT_DATA, &limit);
    limit.rlim_cur = static_cast<rlim_t>(data_kb * 1024 + 100000);
    if (::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(99);
    struct rlimit lowered {};
    ::getrlimit(RLIMIT_DATA, &lowered);
    if (lowered.rlim_cur != limit.rlim_cur) ::_exit(kLimitNotLowered);
    HostDos real;
    FixedClockDos clock(real, kTestTime);
    struct ProgramHere : ForwardingDos {
      ProgramHere(Dos& d, std::string p) : ForwardingDos(d), path(std::move(p)) {}
      std::string ProgramPath() override { return path; }
      std::string path;
    } dos(clock, node.root() + "korven");
    ::_exit(RunKorven(dos, node.root() + "KORVEN.CTL"));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kLimitNotLowered)
    GTEST_SKIP() << "the data limit could not be lowered here (an emulator such as qemu-user "
                    "keeps it for itself)";
  EXPECT_EQ(WEXITSTATUS(status), kExitNotEnoughMemory);
  EXPECT_THAT(
      node.LogLines(),
      ElementsAre("---", kStarted, "!!! Error - Not Enough Memory Avaiable !", kTerminated));
#endif
}

TEST(RunTest, TicketPathOver255CharactersIsLeftAlone) {
  TestNode node;
  std::string deep = node.in();
  // The control file's line must still fit in 255 characters.
  while (deep.size() < 230) deep += "d/";
  MakeDirs(deep);
  std::string control = "[Paths]\r\nLogPath " + node.root() + "\r\nFilesPath " + deep +
                        "\r\nEchosPath " + node.files() + "\r\n";
  WriteFileBytes(node.root() + "KORVEN.CTL", control);
  std::string name = std::string(40, 'n') + ".tic";
  WriteFileBytes(deep + name, "AREA X\r\n");
  EXPECT_EQ(RunInProcess(node), 0);
  EXPECT_THAT(
      node.RunLines(),
      ElementsAre("!!! Error - Ticket path longer than 255 characters, left alone: " + name));
  EXPECT_TRUE(PathExists(deep + name));
}

// The scan takes each entry's kind from the listing; what became of the
// entry by the time it is reached is the ticket's open to tell.
TEST(RunTest, TicketGoneOrChangedSinceTheListingIsPassedOverUnread) {
  if (kWindowsHost) GTEST_SKIP() << "Windows has no fifos";
  struct ChangingDos : ProgramDos {
    using ProgramDos::ProgramDos;
    DosStatus LongFindFirst(const std::string& pattern, FindScope scope,
                            LongFindData& find) override {
      const DosStatus status = ProgramDos::LongFindFirst(pattern, scope, find);
      if (status == kDosOk && !changed) {
        changed = true;
        for (const char* name : {"A.TIC", "B.TIC", "C.TIC"}) {
          if (find.LongName == name) continue;
          std::filesystem::remove(in + name);
          // The second one left becomes a pipe.
          if (!made_pipe) made_pipe = MakeFifo(in + name);
        }
      }
      return status;
    }
    std::string in;
    bool changed = false, made_pipe = false;
  };
  TestNode node;
  node.WriteControlFile();
  for (const char* name : {"A.TIC", "B.TIC", "C.TIC"}) node.AddTicket(name, {"Area X"});
  HostDos real;
  ChangingDos dos(real, node.root() + "korven");
  dos.in = node.in();
  EXPECT_EQ(RunInProcess(node, dos), 0);
  ASSERT_TRUE(dos.made_pipe);
  int loaded = 0, refused = 0;
  for (const std::string& line : node.RunLines()) {
    loaded += line.starts_with("Loading ");
    refused += line.starts_with("!!! Error - Not a regular file, left alone: ");
  }
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(refused, 1);
}

// An ordinary file that does not open is no case for leaving it alone: the
// ticket is loaded, and what cannot be read of it reads as missing.
TEST(RunTest, TicketThatIsAnOrdinaryFileButDoesNotOpenIsStillLoaded) {
  struct DenyingDos : ProgramDos {
    using ProgramDos::ProgramDos;
    DosStatus OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) override {
      if (path.ends_with("D.TIC") && denials-- > 0) return kDosAccessDenied;
      return ProgramDos::OpenRegularFile(path, mode, handle);
    }
    int denials = 2;
  };
  TestNode node;
  node.WriteControlFile();
  node.AddTicket("D.TIC", {"Area X"});
  HostDos real;
  DenyingDos dos(real, node.root() + "korven");
  EXPECT_EQ(RunInProcess(node, dos), 0);
  const std::vector<std::string> lines = node.RunLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Loading D.TIC:");
  EXPECT_THAT(lines, ::testing::Contains("!!! Error - Critical value not found - \"AREA\" !"));
}

// A run on the node while another process holds the inbound: the waiting
// run's sleeps are counted, not slept, and the holder can give up after a
// number of them, or a stop can be asked for.
class LockedInboundTest : public ::testing::Test {
 protected:
  struct WaitingDos : ProgramDos {
    using ProgramDos::ProgramDos;
    void Sleep(int milliseconds) override {
      slept += milliseconds;
      if (++sleeps == release_after) holder->CloseFile(held);
      if (sleeps == stop_after) stop = true;
    }
    bool StopRequested() override { return stop; }
    HostDos* holder = nullptr;
    DosHandle held = kNoHandle;
    int slept = 0, sleeps = 0, release_after = -1, stop_after = -1;
    bool stop = false;
  };

  void SetUp() override {
    node.WriteControlFile();
    node.AddTicket("WAIT0001.TIC", {"Area X"});
    ASSERT_EQ(other_run.TryLockDirectory(node.in(), dos.held), kDosOk);
    dos.holder = &other_run;
  }
  void TearDown() override { other_run.CloseFile(dos.held); }

  TestNode node;
  HostDos other_run;
  HostDos real;
  WaitingDos dos{real, node.root() + "korven"};
};

TEST_F(LockedInboundTest, WaitRunsOutAfterFiveMinutesAndEndsWithExitCode4) {
  EXPECT_EQ(RunKorven(dos, node.root() + "KORVEN.CTL"), kExitInboundLocked);
  EXPECT_EQ(dos.slept, kLockWaitSeconds * 1000);
  EXPECT_THAT(
      node.LogLines(),
      ElementsAre("---", kStarted, "!!! Error - Inbound is locked by another run, nothing done.",
                  kTerminated));
  EXPECT_TRUE(PathExists(node.in() + "WAIT0001.TIC"));
}

TEST_F(LockedInboundTest, RunGoesOnOnceTheOtherRunIsDone) {
  dos.release_after = 3;
  EXPECT_EQ(RunKorven(dos, node.root() + "KORVEN.CTL"), 0);
  EXPECT_EQ(dos.slept, 3 * kLockPollMilliseconds);
  Lines lines = node.LogLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "Loading WAIT0001.TIC:");
  // The lock went with the run.
  DosHandle again = kNoHandle;
  EXPECT_EQ(other_run.TryLockDirectory(node.in(), again), kDosOk);
  other_run.CloseFile(again);
}

TEST_F(LockedInboundTest, StopWhileWaitingEndsTheSessionNormally) {
  dos.stop_after = 2;
  EXPECT_EQ(RunKorven(dos, node.root() + "KORVEN.CTL"), 0);
  EXPECT_EQ(dos.slept, 2 * kLockPollMilliseconds);
  EXPECT_THAT(node.LogLines(), ElementsAre("---", kStarted, kTerminated));
  EXPECT_TRUE(PathExists(node.in() + "WAIT0001.TIC"));
}

// Without a control file there is no node to log for: standard error
// says where Korven looked, and nothing is written.
TEST(RunTest, NoControlFileNamesThePlacesSearchedAndEndsWithExitCode3) {
  TestNode node;
  EXPECT_EQ(RunInProcess(node), kExitControlFileUnusable);
  EXPECT_EQ(node.errors, "korven: no control file: KORVEN.CTL is not in " + node.root() + " or " +
                             node.system_directory() +
                             "\nName one with -c FILE; see 'korven --help'.\n");
  EXPECT_FALSE(PathExists(node.root() + "KORVEN.LOG"));
}

TEST(RunTest, ProgramIgnoresArgumentsAndFindsALowerCaseControlFile) {
  TestNode node;
  node.WriteControlFile();
  std::filesystem::rename(node.root() + "KORVEN.CTL", node.root() + "korven.ctl");
  EXPECT_EQ(node.RunProgram("-x /etc/passwd '*.tic' --helpme -C"), 0);
  EXPECT_EQ(node.console, "\n\nKorven v2.03 - fileecho ticket processor; see README for help.\n");
  Lines lines = node.LogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "No .TIC files.");
}

TEST(RunTest, ProgramReportsALogItCannotCreate) {
  TestNode node;
  node.WriteControlFile();
  WriteFileBytes(node.root() + "KORVEN.LOG", "old\r\n");
  SetReadOnly(node.root() + "KORVEN.LOG", true);
  EXPECT_EQ(node.RunProgram(), kExitLogCannotBeCreated);
  EXPECT_NE(node.console.find("Cannot create LOG file !\n"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(node.root() + "KORVEN.LOG"), "old\r\n");
}

}  // namespace

namespace {

// An area erased while the run goes on, after a ticket was stored in it:
// the next ticket for it does not trust the run's memory of the area but
// makes it anew, logged as for an area never seen.
// A run over many existing areas holds only a bounded number of descriptors:
// the lists it keeps open for appending and the closes it leaves to its
// helper thread. Under a descriptor limit below the number of areas, every
// ticket is still stored.
TEST(RunTest, ManyAreasUnderALowDescriptorLimitStoreEveryTicket) {
#if defined(_WIN32)
  GTEST_SKIP() << "the descriptor limit is lowered with setrlimit in a forked child: POSIX only";
#else
  constexpr int kAreas = 400;
  constexpr rlim_t kDescriptorLimit = 320;
  TestNode node;
  node.WriteControlFile();
  for (int k = 0; k < kAreas; ++k) {
    const std::string number = std::to_string(k);
    const std::string file = "F" + number + ".ZIP";
    MakeDirs(node.Area("A" + number));
    WriteFileBytes(node.Area("A" + number) + "FILES.BBS", "OLD.ZIP An older file\r\n");
    node.AddFile(file, "bytes " + number);
    node.AddTicket("T" + number + ".TIC",
                   {"Area A" + number, "Origin 2:5020/1", "From 2:5020/10", "File " + file,
                    "Desc About " + file, "Crc " + TicketCrc("bytes " + number)});
  }
  std::fflush(nullptr);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = kDescriptorLimit;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(99);
    struct rlimit lowered {};
    ::getrlimit(RLIMIT_NOFILE, &lowered);
    if (lowered.rlim_cur != kDescriptorLimit) ::_exit(kLimitNotLowered);
    ::_exit(RunInProcess(node));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kLimitNotLowered)
    GTEST_SKIP() << "the descriptor limit could not be lowered here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  int stored = 0;
  for (const std::string& line : node.LogLines()) {
    EXPECT_FALSE(line.starts_with("!!! ")) << line;
    stored += line.starts_with(">>> Moving file ");
  }
  EXPECT_EQ(stored, kAreas);
#endif
}

TEST(RunTest, AnAreaErasedDuringTheRunIsMadeAgain) {
  TestNode node;
  node.WriteControlFile();
  for (const char* number : {"1", "2"}) {
    const std::string file = std::string("F") + number + ".ZIP";
    node.AddFile(file, "bytes");
    node.AddTicket(std::string("T") + number + ".TIC",
                   {"Area SOFT", "Origin 2:5020/1", "From 2:5020/10", "File " + file,
                    "Desc About " + file, "Crc " + TicketCrc("bytes")});
  }
  struct ErasingDos : ForwardingDos {
    ErasingDos(Dos& target, std::string area) : ForwardingDos(target), area_(std::move(area)) {}
    DosStatus OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) override {
      if (path.ends_with(".TIC") && ++tickets_ == 2) std::filesystem::remove_all(area_);
      return target_.OpenRegularFile(path, mode, handle);
    }
    std::string area_;
    int tickets_ = 0;
  };
  HostDos host;
  ErasingDos erasing(host, node.files() + "SOFT");
  EXPECT_EQ(RunInProcess(node, erasing), 0);
  const std::vector<std::string> lines = node.RunLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ">>> Creating new fileecho: SOFT"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ">>> Moving file F1.ZIP to fileecho SOFT."), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ">>> Moving file F2.ZIP to fileecho SOFT."), 1);
  EXPECT_TRUE(ListDir(node.in()).empty());
  const std::vector<std::string> stored = ListDir(node.Area("SOFT"));
  EXPECT_EQ(stored.size(), 3u);  // the second ticket's file, its list and ECHOINFO.TXT
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("!!!", 0) == 0; }),
            0);
}

}  // namespace
