/*
 * Checks what a control file turns into: the exit code, the filled settings and the exact lines in
 * KORVEN.LOG. A test writes KORVEN.CTL into a temporary directory, points the log at the program's
 * directory, and reads the settings through OpenSessionWithSettings. A read that succeeds leaves
 * the log open, so it is closed before its file is compared; a control file that cannot be used
 * has already ended the session. Tests with one control file mostly go through the fixture, while
 * tables build a node for each row, so that each log holds one session. Read faults come from
 * hosts wrapped around the control file's calls alone, with the log kept on a working host.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "config/control_file.h"
#include "config/settings.h"
#include "dos/paths.h"
#include "driver/exit_code.h"
#include "driver/session.h"
#include "log/session_log.h"
#include "testing/test_hosts.h"

namespace {

// The timestamps are compared as text, so these lines match only while the test host reports this
// one moment from start to end.
const char kStarted[] = "20/12/2026 12:00:00 Korven v2.03 session started.";
const char kTerminated[] = "20/12/2026 12:00:00 Korven v2.03 session terminated.";

// Reads the settings as a run does: the session opened where the control
// file says, and ended when the run cannot go on. The exit code of that
// end, or 0 when the run goes on.
int ReadInSession(Dos& dos, SessionLog& log, const std::string& control_file, Settings& settings) {
  const RunOutcome outcome = OpenSessionWithSettings(dos, log, control_file, settings);
  // Only this failure leaves a session open that still needs its terminated line. A log that
  // cannot be created, or a refusal as root, returns before any session exists, so ending one
  // there would be wrong. After kDone the log stays open and the caller closes it.
  if (outcome == RunOutcome::kControlFileUnusable) return EndSession(log, outcome);
  return ExitCodeFor(outcome);
}

// A program directory of its own for one case of a table: KORVEN.CTL and
// KORVEN.LOG beside the program, and the settings to fill.
struct CaseNode {
  // The log starts out at the program's directory because a control file without a readable
  // LogPath gives no other place; the errors of such a file are then found beside it.
  explicit CaseNode(Dos& host) : dos(host, dir / "korven") {
    log.SetLogDirectory(ProgramDirectory(dos));
  }
  int Read() { return ReadInSession(dos, log, dir / "KORVEN.CTL", settings); }

  // The order of these members matters: dos takes its program path from dir, and log is bound to
  // dos, so each must be built after the one it uses.
  TempDir dir;
  ProgramDos dos;
  SessionLog log{dos};
  Settings settings;
};

// One temporary directory serves as program directory, home of KORVEN.CTL and, unless a test names
// another, home of the log.
class ReadSettingsTest : public ::testing::Test {
 protected:
  void WriteControlFile(const std::vector<std::string>& lines) {
    WriteFileBytes(dir_ / "KORVEN.CTL", JoinLines(lines));
  }
  // A control file with the two required directories and extra lines.
  void WriteValidControlFile(const std::vector<std::string>& extra) {
    std::vector<std::string> lines = {"[Paths]", "LogPath " + dir_.path(),
                                      "FilesPath " + dir_.path() + "in",
                                      "EchosPath " + dir_.path() + "echo"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    // The inbound has to exist, since a run whose inbound is not found ends with an error. The
    // echo directory is only named, not made.
    std::filesystem::create_directories(dir_ / "in");
    WriteControlFile(lines);
  }
  // Reads the settings as the driver does, with the log directory set to the
  // control file's first: KORVEN.CTL beside the program.
  int Run() {
    log_.SetLogDirectory(ProgramDirectory(dos_));
    return ReadInSession(dos_, log_, dir_ / "KORVEN.CTL", settings_);
  }
  std::vector<std::string> LogLines(const std::string& directory) {
    // After a run that went on, the log is still open and is closed here so that the file is
    // complete when read. After a failed run EndSession has closed it already, hence the check.
    if (log_.IsOpen()) log_.Close();
    return CrLfLines(ReadFileBytes(directory + "KORVEN.LOG"));
  }
  std::vector<std::string> LogLines() { return LogLines(dir_.path()); }
  // The log lines after the session-started ones.
  std::vector<std::string> LinesAfterStart() {
    std::vector<std::string> lines = LogLines();
    EXPECT_GE(lines.size(), 2u);
    // EXPECT_GE records a failure but does not leave the function, and ASSERT cannot be used where
    // a value is returned. Without this return a short log would be indexed past its end.
    if (lines.size() < 2) return lines;
    EXPECT_EQ(lines[0], "---");
    EXPECT_EQ(lines[1], kStarted);
    return std::vector<std::string>(lines.begin() + 2, lines.end());
  }

  TempDir dir_;
  HostDos host_;
  ProgramDos dos_{host_, dir_ / "korven"};
  SessionLog log_{dos_};
  Settings settings_;
};

using Strings = std::vector<std::string>;

// An expected log line with "@" standing for the control file's path.
std::string InFile(std::string line, const std::string& control_file) {
  // Tables are written before a node's directory is known, so the path is filled in here. Only the
  // first "@" is replaced, and a line without one comes back unchanged.
  const std::size_t at = line.find('@');
  if (at != std::string::npos) line.replace(at, 1, control_file);
  return line;
}

// With no control file to name a log directory, the session opens in the one set beforehand, so
// the error still reaches a log.
TEST_F(ReadSettingsTest, MissingControlFileEndsTheRunWithCode3) {
  EXPECT_EQ(Run(), kExitControlFileUnusable);
  EXPECT_FALSE(log_.IsOpen());
  EXPECT_EQ(LogLines(), (Strings{"---", kStarted, "!!! Error - CtlFile: File Not Found",
                                 ">>> " + dir_.path() + "KORVEN.CTL: cannot be opened for reading",
                                 kTerminated}));
}

TEST_F(ReadSettingsTest, UnusableControlFileIsLoggedWithItsReason) {
  const struct {
    const char* label;
    // A std::string, because the garbage case begins with a zero byte: built from a plain literal
    // it would end up empty, and the explicit length of 9 keeps the bytes after the zero.
    std::string text;
    const char* error;
  } cases[] = {
      {"no Paths section", "[Misc]\r\nSaveTICs ON\r\n", "!!! Error - CtlFile: Section Not Found"},
      {"empty file", "", "!!! Error - CtlFile: Section Not Found"},
      {"binary garbage", std::string("\x00\xFF\x1B[\r\x01;\x80\n", 9) + std::string(5000, '\xEE'),
       "!!! Error - CtlFile: Section Not Found"},
  };
  for (const auto& c : cases) {
    // A new node for each row keeps every KORVEN.LOG down to a single session, which the
    // comparison of the whole file depends on.
    CaseNode node(host_);
    WriteFileBytes(node.dir / "KORVEN.CTL", c.text);
    EXPECT_EQ(node.Read(), kExitControlFileUnusable) << c.label;
    EXPECT_FALSE(node.log.IsOpen()) << c.label;
    EXPECT_EQ(
        CrLfLines(ReadFileBytes(node.dir / "KORVEN.LOG")),
        (Strings{"---", kStarted, c.error,
                 ">>> " + node.dir.path() + "KORVEN.CTL: it has no [Paths] section", kTerminated}))
        << c.label;
  }
}

TEST_F(ReadSettingsTest, ShortMemoryForTheReaderIsAnAllocationError) {
  WriteValidControlFile({});
  // One byte under the reader's need is the nearest value that must fail. The session itself still
  // opens, as the started lines show.
  dos_.free_memory = kControlTableBytes - 1;
  EXPECT_EQ(Run(), kExitControlFileUnusable);
  EXPECT_EQ(
      LinesAfterStart(),
      (Strings{"!!! Error - CtlFile: Memory Allocation Error",
               ">>> " + dir_.path() + "KORVEN.CTL: not enough memory to read it", kTerminated}));
}

TEST_F(ReadSettingsTest, ReadFailureWhileSearchingPathsIsAReadError) {
  WriteValidControlFile({});
  // Call 1 opens the control file, call 2 is its first read.
  FaultyDos faulty(dos_, 2, kDosReadFault);
  // The log works on dos_, not on the faulty host, so its own calls neither fail nor shift the
  // count that places the fault on the first read.
  log_.SetLogDirectory(ProgramDirectory(dos_));
  EXPECT_EQ(ReadInSession(faulty, log_, dir_ / "KORVEN.CTL", settings_), kExitControlFileUnusable);
  EXPECT_EQ(LinesAfterStart(),
            (Strings{"!!! Error - CtlFile: Read Error",
                     ">>> " + dir_.path() + "KORVEN.CTL: a line cannot be read", kTerminated}));
}

TEST_F(ReadSettingsTest, ValidControlFileFillsTheSettings) {
  MakeDirs(dir_ / "logs");
  MakeDirs(dir_ / "in");
  // The spelling varies on purpose: a section name in lower case, ON and OFF in mixed case,
  // several blanks before a value, and comments behind values. None of it may change the result.
  WriteControlFile({
      "; Korven's control file",
      "[paths]",
      "LogPath   " + dir_.path() + "logs    ; the log",
      "FilesPath " + dir_.path() + "in",
      "EchosPath " + dir_.path() + "echo\\",
      "[Misc]",
      "SaveTICs on",
      "CreateEchoInfo Off",
      "MoveInvalid oN",
      "ReplacesAllowed ON",
      "[Processes]",
      "*.zip   unzip -o %1 ; unpack",
      "Nodelist.* Compile %1 %2",
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(log_.IsOpen());
  // A closing slash is added to "logs" and "in", while "echo\" already ends in a separator and
  // stays as written.
  EXPECT_EQ(log_.LogDirectory(), dir_.path() + "logs/");
  EXPECT_EQ(settings_.FilesPath, dir_.path() + "in/");
  EXPECT_EQ(settings_.EchosPath, dir_.path() + "echo\\");
  EXPECT_TRUE(settings_.SaveTICs);
  EXPECT_FALSE(settings_.CreateEchoInfo);
  EXPECT_TRUE(settings_.MoveInvalid);
  EXPECT_TRUE(settings_.ReplacesAllowed);
  // The row "*.zip   unzip -o %1 ; unpack" splits at its first run of blanks: the mask is "*.zip",
  // and the rest loses its comment and the blank before it, leaving "unzip -o %1".
  EXPECT_EQ(settings_.Processes[0].Mask, "*.zip");
  EXPECT_EQ(settings_.Processes[0].Command, "unzip -o %1");
  EXPECT_EQ(settings_.Processes[1].Mask, "Nodelist.*");
  EXPECT_EQ(settings_.Processes[1].Command, "Compile %1 %2");
  // Two rows were given, so the third slot has an empty mask, the sign of a slot that holds no
  // process.
  EXPECT_EQ(settings_.Processes[2].Mask, "");
  EXPECT_EQ(LogLines(dir_ / "logs/"), (Strings{"---", kStarted}));
  // LogPath replaced the directory set beforehand before the log was opened, so nothing was
  // created beside the program.
  EXPECT_FALSE(PathExists(dir_ / "KORVEN.LOG"));
}

TEST_F(ReadSettingsTest, DirectoriesKeepTheOperatorsSpelling) {
  // "/входящие" and "/эхи" in code page 866.
  MakeDirs(dir_ / "\xA2\xE5\xAE\xA4\xEF\xE9\xA8\xA5");
  WriteControlFile({"[Paths]", "FilesPath " + dir_.path() + "\xA2\xE5\xAE\xA4\xEF\xE9\xA8\xA5",
                    "EchosPath /Echo/"});
  EXPECT_EQ(Run(), 0);
  // The bytes above 127 must come back unconverted. Only the closing slash is added, and "/Echo/",
  // which has one, keeps its capital and gets no second slash.
  EXPECT_EQ(settings_.FilesPath, dir_.path() + "\xA2\xE5\xAE\xA4\xEF\xE9\xA8\xA5/");
  EXPECT_EQ(settings_.EchosPath, "/Echo/");
}

TEST_F(ReadSettingsTest, MissingLogPathLogsInTheProgramDirectoryAndGoesOn) {
  // LogPath is the one directory of the three that may be absent: the run goes on with the log
  // where it was set before the read, and only reports the omission. The line cited is that of the
  // [Paths] header, as an absent variable has no line of its own.
  WriteControlFile({"[Paths]", "FilesPath /tmp", "EchosPath /echo"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(settings_.FilesPath, "/tmp/");
  EXPECT_EQ(LinesAfterStart(),
            (Strings{"!!! Error - CtlFile: Variable Not Found",
                     ">>> Error occured while reading variable \"LogPath\".",
                     ">>> " + dir_.path() +
                         "KORVEN.CTL, line 1: [Paths] names no LogPath; the log goes beside the "
                         "control file"}));
}

TEST_F(ReadSettingsTest, MissingRequiredDirectoryEndsTheRun) {
  const struct {
    std::vector<std::string> lines;
    const char* variable_line;
    const char* where;
    Strings mistakes;  // lines before the missing variable's, "@" for the control file
  } cases[] = {
      {{"[Paths]", "EchosPath /echo"},
       ">>> Error occured while reading variable \"FilesPath\".",
       "FilesPath",
       {}},
      {{"[Paths]", "FilesPath /tmp"},
       ">>> Error occured while reading variable \"EchosPath\".",
       "EchosPath",
       {}},
      {{"[Paths]", "FilesPath", "EchosPath\t/echo"},
       ">>> Error occured while reading variable \"FilesPath\".",
       "FilesPath",
       {"!!! Error - CtlFile: Value missing in [Paths]", ">>> @, line 3: a line reads NAME VALUE"}},
      {{"[Paths]", "FilesPth /tmp", "EchosPath /echo"},
       ">>> Error occured while reading variable \"FilesPath\".",
       "FilesPath",
       {"!!! Error - CtlFile: Unknown variable FilesPth in [Paths]",
        ">>> @, line 3: [Paths] reads LogPath, FilesPath, InsecurePath, EchosPath, Outbound, "
        "FileList, PacketPath and StatePath"}},
  };
  for (const auto& c : cases) {
    CaseNode node(host_);
    std::vector<std::string> lines = c.lines;
    lines.insert(lines.begin() + 1, "LogPath " + node.dir.path());
    WriteFileBytes(node.dir / "KORVEN.CTL", JoinLines(lines));
    EXPECT_EQ(node.Read(), kExitControlFileUnusable) << c.variable_line;
    EXPECT_FALSE(node.log.IsOpen());
    Strings expected = {"---", kStarted};
    // A faulty line is reported in its own right, and the variable it fails to supply is then
    // reported as not found, so one slip gives two errors in this order.
    for (const std::string& line : c.mistakes)
      expected.push_back(InFile(line, node.dir / "KORVEN.CTL"));
    for (const std::string& line :
         {std::string("!!! Error - CtlFile: Variable Not Found"), std::string(c.variable_line),
          ">>> " + node.dir.path() + "KORVEN.CTL, line 1: [Paths] names no " + c.where,
          std::string(kTerminated)})
      expected.push_back(line);
    EXPECT_EQ(CrLfLines(ReadFileBytes(node.dir / "KORVEN.LOG")), expected) << c.variable_line;
  }
}

TEST_F(ReadSettingsTest, LogThatCannotBeCreatedEndsWithItsOwnCode) {
  MakeDirs(dir_ / "logs");
  WriteFileBytes(dir_ / "logs/KORVEN.LOG", "");
  // An existing log that cannot be written makes the open fail. The message can then go only to
  // the console, and the file must stay empty.
  SetReadOnly(dir_ / "logs/KORVEN.LOG", true);
  WriteControlFile(
      {"[Paths]", "LogPath " + dir_.path() + "logs", "FilesPath /tmp", "EchosPath /echo"});
  EXPECT_EQ(Run(), kExitLogCannotBeCreated);
  EXPECT_FALSE(log_.IsOpen());
  EXPECT_EQ(dos_.console, (Strings{"Cannot create LOG file !"}));
  EXPECT_EQ(ReadFileBytes(dir_ / "logs/KORVEN.LOG"), "");
}

TEST_F(ReadSettingsTest, SwitchesTakeOnOffOrKeepTheirDefaults) {
  // The first two rows show the defaults: CreateEchoInfo is on and the other three are off. When a
  // switch is given twice the first line counts, so ON followed by OFF stays on. A value is
  // matched whole: "ON OFF" and "O N" are invalid, are logged, and leave the default without
  // ending the run.
  const struct {
    std::vector<std::string> misc;  // without the header; empty: no section
    bool save_tics, create_echo_info, move_invalid, replaces_allowed;
    std::vector<std::string> log;
  } cases[] = {
      {{}, false, true, false, false, {}},
      {{"[Misc]"}, false, true, false, false, {}},
      {{"[misc]", "SaveTICs on"}, true, true, false, false, {}},
      {{"[Misc]", "savetics On", "CreateEchoInfo off", "MoveInvalid ON", "ReplacesAllowed on"},
       true,
       false,
       true,
       true,
       {}},
      {{"[Misc]", "SaveTICs ON", "SaveTICs OFF"}, true, true, false, false, {}},
      {{"[Misc]", "SaveTICs yes"},
       false,
       true,
       false,
       false,
       {"!!! Error - CtlFile: Invalid Value",
        ">>> Error occured while reading variable \"SaveTICs\".",
        ">>> @, line 6: SaveTICs is ON or OFF"}},
      {{"[Misc]", "CreateEchoInfo 0", "MoveInvalid ON OFF", "ReplacesAllowed O N"},
       false,
       true,
       false,
       false,
       {"!!! Error - CtlFile: Invalid Value",
        ">>> Error occured while reading variable \"CreateEchoInfo\".",
        ">>> @, line 6: CreateEchoInfo is ON or OFF", "!!! Error - CtlFile: Invalid Value",
        ">>> Error occured while reading variable \"MoveInvalid\".",
        ">>> @, line 7: MoveInvalid is ON or OFF", "!!! Error - CtlFile: Invalid Value",
        ">>> Error occured while reading variable \"ReplacesAllowed\".",
        ">>> @, line 8: ReplacesAllowed is ON or OFF"}},
  };
  for (const auto& c : cases) {
    CaseNode node(host_);
    std::vector<std::string> lines = {"[Paths]", "LogPath " + node.dir.path(), "FilesPath /tmp",
                                      "EchosPath /echo"};
    lines.insert(lines.end(), c.misc.begin(), c.misc.end());
    WriteFileBytes(node.dir / "KORVEN.CTL", JoinLines(lines));
    // Values a reused record might hold must not survive.
    node.settings.SaveTICs = !c.save_tics;
    node.settings.CreateEchoInfo = !c.create_echo_info;
    node.settings.MoveInvalid = !c.move_invalid;
    node.settings.ReplacesAllowed = !c.replaces_allowed;
    const std::string label = JoinLines(c.misc);
    EXPECT_EQ(node.Read(), 0) << label;
    EXPECT_EQ(node.settings.SaveTICs, c.save_tics) << label;
    EXPECT_EQ(node.settings.CreateEchoInfo, c.create_echo_info) << label;
    EXPECT_EQ(node.settings.MoveInvalid, c.move_invalid) << label;
    EXPECT_EQ(node.settings.ReplacesAllowed, c.replaces_allowed) << label;
    // Read returned 0, so the session is still open; it has to be closed before its file is
    // compared.
    node.log.Close();
    std::vector<std::string> expected = {"---", kStarted};
    for (std::string line : c.log) expected.push_back(InFile(line, node.dir / "KORVEN.CTL"));
    EXPECT_EQ(CrLfLines(ReadFileBytes(node.dir / "KORVEN.LOG")), expected) << label;
  }
}

TEST_F(ReadSettingsTest, ProcessMasksLongerThan12AreRejected) {
  // "ABCDEFGHI.ZIP" has 9 + 1 + 3 = 13 characters, one too many, while "ABCDEFGH.ZIP" has exactly
  // 12 and fits. The rejected row takes no slot, so the row after it lands in slot 0.
  WriteValidControlFile({"[Processes]", "ABCDEFGHI.ZIP toolong %1", "ABCDEFGH.ZIP fits %1",
                         "NOCOMMAND", "*.ARJ unarj e %1"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(settings_.Processes[0].Mask, "ABCDEFGH.ZIP");
  EXPECT_EQ(settings_.Processes[0].Command, "fits %1");
  // A row without a command has no name: an empty slot, no process.
  EXPECT_EQ(settings_.Processes[1].Mask, "");
  EXPECT_EQ(settings_.Processes[1].Command, "NOCOMMAND");
  EXPECT_EQ(settings_.Processes[2].Mask, "*.ARJ");
  EXPECT_EQ(
      LinesAfterStart(),
      (Strings{"!!! Error - CtlFile: [Processes List] Invalid filemask",
               ">>> " + dir_.path() + "KORVEN.CTL, line 6: a mask has at most 12 characters"}));
}

TEST_F(ReadSettingsTest, AtMost50ProcessRowsAreUsed) {
  const std::vector<std::string> too_many = {
      "!!! Error - CtlFile: [Processes List] Too Many Processes",
      ">>> CtlFile: [Processes List] Used only first 50 processes.",
      ">>> @, line 56: this row and those after it are not used"};
  const struct {
    const char* label;
    int rows;
    bool first_rejected;
    // The limit counts rows read, not slots filled: with 51 rows and the first rejected, rows 2 to
    // 50 are used, which makes 49, and row 51 is not taken in as a replacement.
    std::size_t used;  // slots with a mask
    std::vector<std::string> log;
  } cases[] = {
      {"50 rows", 50, false, 50, {}},
      {"51 rows", 51, false, 50, too_many},
      {"80 rows", 80, false, 50, too_many},
      {"51 rows, the first rejected",
       51,
       true,
       49,
       {"!!! Error - CtlFile: [Processes List] Invalid filemask",
        ">>> @, line 6: a mask has at most 12 characters", too_many[0], too_many[1], too_many[2]}},
  };
  for (const auto& c : cases) {
    CaseNode node(host_);
    std::string text = "[Paths]\r\nLogPath " + node.dir.path() + "\r\nFilesPath /tmp\r\n" +
                       "EchosPath /echo\r\n[Processes]\r\n";
    for (int row = 1; row <= c.rows; ++row) {
      // "LONGERTHAN.12" has 13 characters and is refused for its length alone; the "R" masks are
      // far shorter than the limit.
      std::string mask =
          (row == 1 && c.first_rejected) ? "LONGERTHAN.12" : "R" + std::to_string(row);
      text += mask + " run " + std::to_string(row) + "\r\n";
    }
    WriteFileBytes(node.dir / "KORVEN.CTL", text);
    EXPECT_EQ(node.Read(), 0) << c.label;
    std::size_t used = 0;
    for (const ProcessEntry& entry : node.settings.Processes) used += entry.Mask.empty() ? 0 : 1;
    EXPECT_EQ(used, c.used) << c.label;
    EXPECT_EQ(node.settings.Processes[0].Mask, c.first_rejected ? "R2" : "R1") << c.label;
    node.log.Close();
    std::vector<std::string> expected = {"---", kStarted};
    for (std::string line : c.log) expected.push_back(InFile(line, node.dir / "KORVEN.CTL"));
    EXPECT_EQ(CrLfLines(ReadFileBytes(node.dir / "KORVEN.LOG")), expected) << c.label;
  }
}

TEST_F(ReadSettingsTest, LinesAfterALaterHeaderAreProcessRowsToo) {
  // [Processes] does not end at the next header, so these lines are read twice: once as the [Misc]
  // section, which turns SaveTICs on, and once as process rows. "[Misc]" is a single word and
  // fills a slot without a mask, while "SaveTICs ON" becomes a mask with a command. Nothing is
  // logged about it.
  WriteValidControlFile({"[Processes]", "*.ZIP unzip %1", "[Misc]", "SaveTICs ON"});
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(settings_.SaveTICs);
  EXPECT_EQ(settings_.Processes[0].Mask, "*.ZIP");
  EXPECT_EQ(settings_.Processes[1].Mask, "");
  EXPECT_EQ(settings_.Processes[1].Command, "[Misc]");
  EXPECT_EQ(settings_.Processes[2].Mask, "SaveTICs");
  EXPECT_EQ(settings_.Processes[2].Command, "ON");
  EXPECT_EQ(LinesAfterStart(), Strings{});
}

TEST_F(ReadSettingsTest, LinksAreReadWhereverTheSectionStands) {
  WriteValidControlFile({"[Links]", "2:5020/10 secret R", "1:2/3 bad R R", "[Misc]", "SaveTICs ON",
                         "[Processes]", "*.ZIP unzip %1"});
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(settings_.Links.Active);
  ASSERT_EQ(settings_.Links.Links.size(), 1u);
  EXPECT_TRUE(settings_.Links.Links[0].MayReplace);
  EXPECT_TRUE(settings_.SaveTICs);
  EXPECT_EQ(settings_.Processes[0].Mask, "*.ZIP");
  EXPECT_EQ(LinesAfterStart(),
            (Strings{"!!! Error - CtlFile: [Links List] Invalid link in row 2",
                     ">>> " + dir_.path() +
                         "KORVEN.CTL, line 7: a [Links] row reads ADDRESS PASSWORD, then R, "
                         "Paused and one of Normal, Crash, Hold, Direct, Immediate"}));
}

// Fails each host call of the settings read in turn: a run that goes on
// has read the listed link, the switches and the commands, whatever failed.
TEST_F(ReadSettingsTest, NoFailingCallLeavesASectionUnread) {
  WriteValidControlFile(
      {"[Misc]", "SaveTICs ON", "[Links]", "2:5020/10 secret", "[Processes]", "*.ZIP unzip %1"});
  // Moves the fault one call further each round, so every call gets its turn, and stops at the
  // first round in which the single fault was never reached.
  for (int fail_at = 1;; ++fail_at) {
    bool failed = false;
    // Each position is tried twice: with that one call failing, and with all calls from there on
    // failing.
    for (const bool sticky : {false, true}) {
      // The faults hit the control file; the log stays on the healthy host.
      FaultyDos faulty(dos_, fail_at, kDosReadFault, sticky);
      SessionLog log(dos_);
      log.SetLogDirectory(ProgramDirectory(dos_));
      // Fresh settings for every run, since values left by an earlier one could hide a section
      // that was not read.
      Settings settings;
      const int code = ReadInSession(faulty, log, dir_ / "KORVEN.CTL", settings);
      if (log.IsOpen()) log.Close();
      // A run that cannot read its control file ends (code 1 or 3).
      if (code == 0) {
        const std::string label =
            "failing call " + std::to_string(fail_at) + (sticky ? " and later" : "");
        EXPECT_EQ(settings.Links.Links.size(), 1u) << label;
        EXPECT_TRUE(settings.SaveTICs) << label;
        EXPECT_EQ(settings.Processes[0].Mask, "*.ZIP") << label;
      }
      // Only the run with the single fault decides whether to go on, so that the result of the
      // second run does not overwrite it.
      if (!sticky) failed = faulty.failed();
    }
    if (!failed) break;
  }
}

TEST_F(ReadSettingsTest, ReadFailureInLinksEndsTheRun) {
  // A file too large to be kept in memory is read again for every section.
  WriteValidControlFile({"[Links]", "2:5020/10 secret", ";" + std::string(70000, 'x')});
  // Every open after the first, where [Paths] was read, gives a file that
  // cannot be read: the [Links] search is the first of the settings' own
  // searches to open it again.
  class LinksReadFails : public ForwardingDos {
   public:
    using ForwardingDos::ForwardingDos;
    DosStatus OpenFile(const std::string& path, OpenMode mode, DosHandle& handle) override {
      DosStatus status = ForwardingDos::OpenFile(path, mode, handle);
      // The path is tested first, so only opens of the control file are counted. From the second
      // one on, the latest handle is remembered as the one whose reads fail.
      if (path.find("KORVEN.CTL") != std::string::npos && ++opens >= 2) control = handle;
      return status;
    }
    DosStatus ReadFile(DosHandle h, void* b, std::size_t c, std::size_t& g) override {
      return h == control ? kDosReadFault : ForwardingDos::ReadFile(h, b, c, g);
    }
    int opens = 0;
    // No open file matches this value, so reads of the first open go through and [Paths] is read
    // normally.
    DosHandle control = kNoHandle;
  } failing(dos_);
  log_.SetLogDirectory(ProgramDirectory(dos_));
  EXPECT_EQ(ReadInSession(failing, log_, dir_ / "KORVEN.CTL", settings_), kExitControlFileUnusable);
  // The run must end here: going on without the links would look the same as a control file that
  // has no [Links] section. This error carries no second line with the path, unlike a read fault
  // during the [Paths] search.
  EXPECT_EQ(LinesAfterStart(), (Strings{"!!! Error - CtlFile: Read Error", kTerminated}));
}

TEST_F(ReadSettingsTest, NoLinksSectionLeavesTheCheckOffWithoutALine) {
  WriteValidControlFile({"[Misc]", "SaveTICs ON"});
  // Set beforehand to show that the read itself turns the check off, rather than leaving whatever
  // the record held. A control file without [Links] is a valid choice, so nothing is logged.
  settings_.Links.Active = true;
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(settings_.Links.Active);
  EXPECT_EQ(LinesAfterStart(), Strings{});
}

}  // namespace
