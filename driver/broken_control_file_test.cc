// The mistakes operators make in KORVEN.CTL, each met by a whole run: a line
// that names the file, the line and what is wrong, and, where the file is
// unusable, no ticket touched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/arguments.h"
#include "driver/exit_code.h"
#include "driver/testing_run.h"
#include "testing/test_node.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Lines = std::vector<std::string>;

// A node with one ticket whose file has arrived, so that a run that goes on
// stores it.
struct CaseNode : TestNode {
  // The ticket's Crc matches the bytes added, so nothing about the pair itself keeps a run from
  // storing it. The area NEWS gets no directory here, which leaves files() empty until a run makes
  // one; TicketUntouched counts on that.
  CaseNode() {
    AddTicket("WAITING.TIC", {"Area NEWS", "File NEWS.TXT", "Crc " + TicketCrc("news")});
    AddFile("NEWS.TXT", "news");
  }
  // text with "@ROOT@", "@IN@" and "@FILES@" standing for the directories.
  std::string Fill(std::string text) const {
    for (const auto& [mark, path] : {std::pair<std::string, std::string>{"@ROOT@", root()},
                                     {"@IN@", in()},
                                     {"@FILES@", files()}}) {
      // Each search starts again at the beginning of the text, so several marks in one line are
      // all replaced, but the loop ends only if no path contains its own mark. The directories end
      // in a slash, so @ROOT@inbox becomes the root's path with inbox directly after it.
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), path);
    }
    return text;
  }
  // Every line gets line_end, the last one too, while start goes in front of the first line
  // without an ending of its own, as a byte-order mark needs.
  void WriteControlFile(const Lines& lines, const std::string& line_end = "\r\n",
                        const std::string& start = "") {
    std::string text = start;
    for (const std::string& line : lines) text += Fill(line) + line_end;
    WriteFileBytes(root() + "KORVEN.CTL", text);
  }
  // Both inbound files must still be there with nothing beside them, and no area directory may
  // exist. A test that makes an area directory itself cannot use this and compares the inbound
  // listing on its own.
  bool TicketUntouched() const {
    return ListDir(in()) == Lines{"NEWS.TXT", "WAITING.TIC"} && ListDir(files()).empty();
  }
  bool TicketStored() const { return PathExists(Area("NEWS") + "NEWS.TXT"); }
  std::string Log() const {
    return PathExists(root() + "KORVEN.LOG") ? ReadFileBytes(root() + "KORVEN.LOG") : "";
  }
  // Names the control file outright, where a run started without arguments has to find it in the
  // node's directories. The report goes to the node's console.
  int Check() {
    Arguments arguments;
    arguments.action = Action::kCheck;
    arguments.control_file = root() + "KORVEN.CTL";
    return RunInProcess(*this, arguments);
  }
};

const Lines kPaths = {"[Paths]", "LogPath @ROOT@", "FilesPath @IN@", "EchosPath @FILES@"};

Lines With(Lines lines, const Lines& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Each case runs on two fresh nodes, once as a plain run that reports in the log and once as
// --check, which reports on the console. Rows with exit code 0 are mistakes a run reports and then
// works past; --check ends with kExitControlFileUnusable for every row.
TEST(BrokenControlFileTest, EveryMistakeIsNamedWithItsFileAndLine) {
  const struct {
    const char* label;
    // The malformed address in the table ends in a capital letter O, not a zero: 2:5020/1O is
    // refused where 2:5020/10 would be read.
    Lines lines;
    int exit_code;
    const char* error;  // the error line, without its prefix
    // Matched as a beginning, so the full list of sections is spelled out in one case and the
    // others stop after the words that lead into it.
    const char* where;  // the line naming file and line, after ">>> @ROOT@"
  } cases[] = {
      {"[Link] for [Links]", With(kPaths, {"[Link]", "2:5020/10 secret"}), kExitControlFileUnusable,
       "CtlFile: Unknown section [Link]",
       "KORVEN.CTL, line 5: sections are [Paths], [Links], [Misc], [Processes], [Areas], "
       "[Purge] and [Announce]"},
      {"[Misk] for [Misc]", With(kPaths, {"[Misk]", "SaveTICs ON"}), kExitControlFileUnusable,
       "CtlFile: Unknown section [Misk]", "KORVEN.CTL, line 5: sections are"},
      {"[Process] before [Paths]", With({"[Process]", "*.TXT echo"}, kPaths),
       kExitControlFileUnusable, "CtlFile: Unknown section [Process]",
       "KORVEN.CTL, line 1: sections are"},
      {"a header with spaces", With(kPaths, {"[ Misc ]"}), kExitControlFileUnusable,
       "CtlFile: Unknown section [ Misc ]", "KORVEN.CTL, line 5: sections are"},
      {"[Paths] mistyped",
       {"[Path]", "FilesPath @IN@", "EchosPath @FILES@"},
       kExitControlFileUnusable,
       "CtlFile: Unknown section [Path]",
       "KORVEN.CTL, line 1: sections are"},
      {"a missing inbound",
       {"[Paths]", "LogPath @ROOT@", "FilesPath @ROOT@inbox", "EchosPath @FILES@"},
       kExitControlFileUnusable,
       "CtlFile: Inbound directory not found: @ROOT@inbox/",
       "KORVEN.CTL, line 3: FilesPath names no existing directory"},
      {"a missing unprotected inbound", With(kPaths, {"InsecurePath @ROOT@insecure"}),
       kExitControlFileUnusable, "CtlFile: Inbound directory not found: @ROOT@insecure/",
       "KORVEN.CTL, line 5: InsecurePath names no existing directory"},
      {"a malformed link address", With(kPaths, {"[Links]", "2:5020/1O secret"}), 0,
       "CtlFile: [Links List] Invalid link in row 1",
       "KORVEN.CTL, line 6: a [Links] row starts with a node address such as 2:5020/10"},
      {"a switch neither ON nor OFF", With(kPaths, {"[Misc]", "KeepLongNameCase yes"}), 0,
       "CtlFile: Invalid Value", "KORVEN.CTL, line 6: KeepLongNameCase is ON or OFF"},
      {"a misspelt switch", With(kPaths, {"[Misc]", "SaveTIC ON"}), 0,
       "CtlFile: Unknown variable SaveTIC in [Misc]",
       "KORVEN.CTL, line 6: [Misc] reads SaveTICs, CreateEchoInfo, MoveInvalid, "
       "ReplacesAllowed, KeepLongNameCase, FileWaitHours, Address, FileIdDiz and RecordDays"},
      {"hours that are no number", With(kPaths, {"[Misc]", "FileWaitHours 3d"}), 0,
       "CtlFile: Invalid Value",
       "KORVEN.CTL, line 6: FileWaitHours is a whole number of hours, 0 for no limit"},
  };
  for (const auto& c : cases) {
    CaseNode node;
    node.WriteControlFile(c.lines);
    EXPECT_EQ(RunInProcess(node), c.exit_code) << c.label;
    const std::string log = node.Log();
    // The added line end makes the match reach the end of the log line, so a message with anything
    // after the expected text does not pass. The log is looked for in the root even for rows whose
    // file has no LogPath line, such as the one that opens with [Path].
    EXPECT_THAT(log, HasSubstr(node.Fill(std::string("!!! Error - ") + c.error + "\r\n")))
        << c.label;
    EXPECT_THAT(log, HasSubstr(node.Fill(std::string(">>> @ROOT@") + c.where))) << c.label;
    if (c.exit_code != 0) {
      EXPECT_TRUE(node.TicketUntouched()) << c.label;
    }
    // --check finds the same mistake and touches nothing.
    CaseNode checked;
    // A second node, because the run above has written a log and may have moved the files of the
    // first.
    checked.WriteControlFile(c.lines);
    EXPECT_EQ(checked.Check(), kExitControlFileUnusable) << c.label;
    EXPECT_THAT(checked.console, HasSubstr(checked.Fill(std::string(">>> @ROOT@") + c.where)))
        << c.label;
    EXPECT_FALSE(PathExists(checked.root() + "KORVEN.LOG")) << c.label;
    EXPECT_TRUE(checked.TicketUntouched()) << c.label;
  }
}

// Tabs, a byte-order mark and lines ended by CR alone are how other editors
// save a file: each reads as the plain file does, in every section.
TEST(BrokenControlFileTest, EditorsWaysOfWritingReadAsThePlainFile) {
  // Tabs stand before a header, before a comment, doubled between name and value, mixed with
  // spaces and at a line's end. [Processes] comes last so that the row added below lands in it.
  const Lines tabbed = {"\t[Paths]\t; the node",
                        "LogPath\t@ROOT@",
                        "FilesPath\t\t@IN@\t",
                        "EchosPath \t @FILES@",
                        "[Misc]",
                        "SaveTICs\tON",
                        "[Processes]"};
  const struct {
    const char* label;
    Lines lines;
    const char* line_end;
    const char* start;
  } cases[] = {
      {"tabs", tabbed, "\r\n", ""},
      {"a byte-order mark", tabbed, "\r\n", "\xEF\xBB\xBF"},
      {"CR alone", tabbed, "\r", ""},
      {"LF alone, with a mark", tabbed, "\n", "\xEF\xBB\xBF"},
  };
  for (const auto& c : cases) {
    CaseNode node;
    // The row's mask is the name of the ticket's file, so a run that reads the row and handles the
    // ticket leaves hook-ran behind.
    node.WriteControlFile(With(c.lines, {"NEWS.TXT\t" + TouchHook(node.root() + "hook-ran")}),
                          c.line_end, c.start);
    EXPECT_EQ(RunInProcess(node), 0) << c.label;
    EXPECT_THAT(node.Log(), Not(HasSubstr("CtlFile"))) << c.label;
    EXPECT_TRUE(node.TicketStored()) << c.label;
    EXPECT_TRUE(PathExists(node.in() + "WAITING.TI!")) << c.label << ": SaveTICs ON read";
    EXPECT_TRUE(PathExists(node.root() + "hook-ran")) << c.label << ": the command row read";
  }
}

// A missing log directory would send the log elsewhere: the run ends before
// anything is written, and standard error names the setting and its line.
TEST(BrokenControlFileTest, MissingLogDirectoryEndsWithExitCode1) {
  CaseNode node;
  // LogPath stands third here, unlike in kPaths, so the line number expected is 3.
  node.WriteControlFile({"[Paths]", "FilesPath @IN@", "LogPath @ROOT@logs", "EchosPath @FILES@"});
  EXPECT_EQ(RunInProcess(node), kExitLogCannotBeCreated);
  EXPECT_EQ(node.errors, node.Fill("korven: @ROOT@KORVEN.CTL, line 3: LogPath @ROOT@logs is no "
                                   "existing directory\n"));
  EXPECT_FALSE(PathExists(node.root() + "KORVEN.LOG"));
  EXPECT_TRUE(node.TicketUntouched());
  EXPECT_EQ(node.Check(), kExitControlFileUnusable);
  EXPECT_THAT(node.console, HasSubstr(node.Fill("!!! Error - @ROOT@KORVEN.CTL, line 3: LogPath")));
}

TEST(BrokenControlFileTest, NoControlFileAtAllTouchesNothing) {
  CaseNode node;
  EXPECT_EQ(RunInProcess(node), kExitControlFileUnusable);
  EXPECT_THAT(node.errors, HasSubstr("korven: no control file: KORVEN.CTL is not in " +
                                     node.root() + " or " + node.system_directory()));
  // control_file stays unset, so this check has to search for the file as the run did;
  // CaseNode::Check would name a path.
  Arguments check;
  check.action = Action::kCheck;
  EXPECT_EQ(RunInProcess(node, check), kExitControlFileUnusable);
  EXPECT_FALSE(PathExists(node.root() + "KORVEN.LOG"));
  EXPECT_TRUE(node.TicketUntouched());
}

// A fileecho root Korven may not write in leaves every ticket waiting; the
// check says so before the first run does. Read-only is the owner's write
// bit, honoured for root too.
TEST(BrokenControlFileTest, CheckReportsAnUnwritableFileechoRoot) {
  if (kWindowsHost)
    GTEST_SKIP() << "a directory's read-only attribute does not stop writes on Windows";
  CaseNode node;
  // Nothing but kPaths, so the read-only root is the single problem and the count below is exactly
  // 1.
  node.WriteControlFile(kPaths);
  SetReadOnly(node.files(), true);
  EXPECT_EQ(node.Check(), kExitControlFileUnusable);
  SetReadOnly(node.files(), false);
  EXPECT_THAT(node.console,
              HasSubstr("!!! Error - Fileecho root is read-only: " + node.files() + "\n"));
  EXPECT_THAT(node.console, HasSubstr("1 problem found.\n"));
  EXPECT_TRUE(node.TicketUntouched());
}

TEST(BrokenControlFileTest, CheckShowsWhatItUnderstoodWithoutPasswords) {
  CaseNode node;
  // The directories must exist first: a missing InsecurePath makes the file unusable, and the NEWS
  // directory is what the report counts under Areas, the control file having no [Areas] section.
  MakeDirs(node.root() + "insecure");
  MakeDirs(node.Area("NEWS"));
  node.WriteControlFile(
      With(kPaths,
           {"InsecurePath @ROOT@insecure", "[Links]", "2:5020/10 Hunter2 R", "1:2/3 Swordfish",
            "[Misc]", "FileWaitHours 72", "KeepLongNameCase ON", "[Processes]", "*.ZIP unzip %2"}));
  EXPECT_EQ(node.Check(), 0);
  // The whole console text is compared, so a password printed anywhere fails the test. A link row
  // keeps its first and third fields, as in 2:5020/10 R, and a row of two fields prints the
  // address alone.
  EXPECT_EQ(node.console, node.Fill("Control file: @ROOT@KORVEN.CTL\n"
                                    "LogPath: @ROOT@\n"
                                    "FilesPath: @IN@\n"
                                    "InsecurePath: @ROOT@insecure/\n"
                                    "EchosPath: @FILES@\n"
                                    "SaveTICs OFF, CreateEchoInfo ON, MoveInvalid OFF, "
                                    "ReplacesAllowed OFF, KeepLongNameCase ON\n"
                                    "FileWaitHours: 72\n"
                                    "Links: 2\n"
                                    "  2:5020/10 R\n"
                                    "  1:2/3\n"
                                    "Processes: 1\n"
                                    "  *.ZIP unzip %2\n"
                                    "PacketPath: none\n"
                                    "Announce: none, no file is announced\n"
                                    "Areas: 1\n"
                                    "  NEWS\n"
                                    "No problems found.\n"));
  EXPECT_EQ(ListDir(node.root()), (Lines{"KORVEN.CTL", "files", "in", "insecure"}));
  // The inbound is compared directly since files() holds NEWS here and TicketUntouched would be
  // false.
  EXPECT_EQ(ListDir(node.in()), (Lines{"NEWS.TXT", "WAITING.TIC"}));
}

// The control file the package installs, its directories made: it reads
// without a mistake and sets what the package promises.
TEST(BrokenControlFileTest, PackagedControlFileReadsWithoutAMistake) {
  CaseNode node;
  std::string text = ReadFileBytes(KORVEN_SAMPLE_CONTROL_FILE);
  for (const auto& [packaged, here] :
       {std::pair<std::string, std::string>{"/var/log/korven", node.root()},
        {"/var/spool/ftn/inb", node.in()},
        {"/var/spool/ftn/fileecho", node.files()}}) {
    // Only the first occurrence is replaced, so the packaged file must name each directory in its
    // setting before any other mention. Without the assertion a path that is gone would give npos,
    // and replace would throw.
    const std::size_t at = text.find(packaged);
    ASSERT_NE(at, std::string::npos) << packaged;
    text.replace(at, packaged.size(), here);
  }
  WriteFileBytes(node.root() + "KORVEN.CTL", text);
  EXPECT_EQ(node.Check(), 0);
  EXPECT_THAT(node.console, HasSubstr("KeepLongNameCase ON\n"));
  // Pins the packaged wait at 168 hours, seven days, so a change to the sample file has to be made
  // here too.
  EXPECT_THAT(node.console, HasSubstr("FileWaitHours: 168\n"));
  EXPECT_THAT(node.console, HasSubstr("No problems found.\n"));
}

}  // namespace
