#include "log/session_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/test_hosts.h"

namespace {

using Lines = std::vector<std::string>;

class SessionLogTest : public ::testing::Test {
 protected:
  std::string LogText() { return ReadFileBytes(tmp / "KORVEN.LOG"); }

  TempDir tmp;
  HostDos real;
  FixedClockDos dos{real, DosDateTime{1998, 2, 5, 7, 4, 9}};
};

TEST_F(SessionLogTest, WritesTheFiveKindsOfLine) {
  SessionLog log(dos);
  log.SetLogDirectory(tmp.path());
  ASSERT_EQ(log.Open(), LogStatus::kOk);
  log.LogSessionStarted();
  log.LogLine("No .TIC files.");
  log.LogError("Oops");
  log.LogSessionTerminated();
  EXPECT_EQ(log.Close(), LogStatus::kOk);
  EXPECT_EQ(LogText(),
            "---\r\n05/02/1998 07:04:09 Korven v2.03 session started.\r\nNo .TIC files.\r\n"
            "!!! Error - Oops\r\n05/02/1998 07:04:09 Korven v2.03 session terminated.\r\n");
}

TEST_F(SessionLogTest, DateAndTimeFormat) {
  struct Case {
    DosDateTime now;
    std::string line;
  } cases[] = {
      {{2000, 1, 1, 0, 0, 0}, "01/01/2000 00:00:00 Korven v2.03 session terminated."},
      {{2026, 12, 31, 23, 59, 59}, "31/12/2026 23:59:59 Korven v2.03 session terminated."},
      {{987, 3, 4, 5, 6, 7}, "04/03/987 05:06:07 Korven v2.03 session terminated."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    FixedClockDos clock(real, c.now);
    SessionLog log(clock);
    log.SetLogDirectory(dir.path());
    ASSERT_EQ(log.Open(), LogStatus::kOk);
    log.LogSessionTerminated();
    log.Close();
    EXPECT_EQ(CrLfLines(ReadFileBytes(dir / "KORVEN.LOG")), Lines{c.line});
  }
}

// A lookup of the log's directory that the host refuses leaves the log in
// that directory, never in the current one.
TEST_F(SessionLogTest, RefusedLookupKeepsTheLogInItsDirectory) {
  class RefusedLookupDos : public ForwardingDos {
   public:
    using ForwardingDos::ForwardingDos;
    DosStatus LongGetShortPath(const std::string&, std::string&) override { return kDosDiskFull; }
  } refusing(dos);
  SessionLog log(refusing);
  log.SetLogDirectory(tmp.path());
  ASSERT_EQ(log.Open(), LogStatus::kOk);
  log.LogLine("here");
  EXPECT_EQ(log.Close(), LogStatus::kOk);
  EXPECT_EQ(CrLfLines(LogText()), Lines{"here"});
}

// Two runs at once: the lines of each land whole after the other's.
TEST_F(SessionLogTest, LinesOfTwoLogsOpenAtOnceInterleaveWhole) {
  SessionLog first(dos), second(dos);
  first.SetLogDirectory(tmp.path());
  second.SetLogDirectory(tmp.path());
  ASSERT_EQ(first.Open(), LogStatus::kOk);
  ASSERT_EQ(second.Open(), LogStatus::kOk);
  first.LogLine("one");
  second.LogLine("two");
  first.LogLine("three");
  first.Close();
  second.Close();
  EXPECT_EQ(LogText(), "one\r\ntwo\r\nthree\r\n");
}

// A ticket's lines go out together at its end, after whatever another run
// wrote meanwhile; what waits at the close is written too.
TEST_F(SessionLogTest, GatheredLinesGoOutTogetherAtTheFlush) {
  SessionLog run(dos), other(dos);
  run.SetLogDirectory(tmp.path());
  other.SetLogDirectory(tmp.path());
  ASSERT_EQ(run.Open(), LogStatus::kOk);
  ASSERT_EQ(other.Open(), LogStatus::kOk);
  run.LogLine("before");
  run.GatherLines(true);
  run.LogLine("one");
  run.LogError("two");
  EXPECT_EQ(LogText(), "before\r\n");
  other.LogLine("other");
  run.Flush();
  EXPECT_EQ(LogText(), "before\r\nother\r\none\r\n!!! Error - two\r\n");
  run.LogLine("three");
  run.GatherLines(false);
  run.LogLine("four");
  EXPECT_EQ(LogText(), "before\r\nother\r\none\r\n!!! Error - two\r\nthree\r\nfour\r\n");
  run.GatherLines(true);
  run.LogLine("five");
  EXPECT_EQ(run.Close(), LogStatus::kOk);
  other.Close();
  EXPECT_EQ(LogText(), "before\r\nother\r\none\r\n!!! Error - two\r\nthree\r\nfour\r\nfive\r\n");
}

TEST_F(SessionLogTest, AppendsAcrossRunsAndCutsTheEndOfFileMark) {
  WriteFileBytes(tmp / "KORVEN.LOG", "earlier\r\n\x1a");
  SessionLog log(dos);
  log.SetLogDirectory(tmp.path());
  ASSERT_EQ(log.Open(), LogStatus::kOk);
  log.LogLine("later");
  log.Close();
  EXPECT_EQ(LogText(), "earlier\r\nlater\r\n");
}

TEST_F(SessionLogTest, FindsALowerCaseLogAndCutsLinesAt255) {
  WriteFileBytes(tmp / "korven.log", "");
  SessionLog log(dos);
  log.SetLogDirectory(tmp.path());
  ASSERT_EQ(log.Open(), LogStatus::kOk);
  log.LogError(std::string(250, 'm'));
  log.LogLine(std::string(300, 'p'));
  log.Close();
  Lines lines = CrLfLines(ReadFileBytes(tmp / "korven.log"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "!!! Error - " + std::string(243, 'm'));
  EXPECT_EQ(lines[0].size(), 255u);
  EXPECT_EQ(lines[1], std::string(255, 'p'));
}

TEST_F(SessionLogTest, LongDirectoryKeepsTheWholeLogName) {
  std::string deep = tmp.path();
  while (deep.size() < 250) deep += "d/";
  MakeDirs(deep);
  SessionLog log(dos);
  log.SetLogDirectory(deep);
  ASSERT_EQ(log.Open(), LogStatus::kOk);
  log.LogLine("here");
  log.Close();
  EXPECT_EQ(ReadFileBytes(deep + "KORVEN.LOG"), "here\r\n");
  EXPECT_EQ(ListDir(deep), Lines{"KORVEN.LOG"});
}

TEST_F(SessionLogTest, CannotCreateTheLog) {
  // A read-only log, and a directory into which nothing can be written.
  WriteFileBytes(tmp / "KORVEN.LOG", "keep");
  SetReadOnly(tmp / "KORVEN.LOG", true);
  SessionLog log(dos);
  log.SetLogDirectory(tmp.path());
  EXPECT_EQ(log.Open(), LogStatus::kCannotBeCreated);
  EXPECT_EQ(dos.console, Lines{"Cannot create LOG file !"});
  EXPECT_EQ(ReadFileBytes(tmp / "KORVEN.LOG"), "keep");

  FaultyDos failing(real, 1, kDosAccessDenied, true);
  SessionLog other(failing);
  other.SetLogDirectory(tmp.path());
  EXPECT_EQ(other.Open(), LogStatus::kCannotBeCreated);
  EXPECT_EQ(failing.console, Lines{"Cannot create LOG file !"});
}

TEST_F(SessionLogTest, ClosingALogThatIsNotOpen) {
  SessionLog log(dos);
  log.SetLogDirectory(tmp.path());
  EXPECT_EQ(log.Close(), LogStatus::kNotOpen);
  ASSERT_EQ(log.Open(), LogStatus::kOk);
  EXPECT_EQ(log.Close(), LogStatus::kOk);
  EXPECT_EQ(log.Close(), LogStatus::kNotOpen);
  EXPECT_EQ(dos.console, (Lines{"Program error > LOG file operations !",
                                "Program error > LOG file operations !"}));
}

TEST_F(SessionLogTest, MissingDirectoryPutsTheLogInTheCurrentDirectory) {
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(tmp.path());
  SessionLog log(dos);
  log.SetLogDirectory(tmp / "no/such/dir/");
  const LogStatus opened = log.Open();
  log.LogLine("here");
  log.Close();
  std::filesystem::current_path(saved);
  EXPECT_EQ(opened, LogStatus::kOk);
  EXPECT_EQ(LogText(), "here\r\n");
}

}  // namespace
