/*
 * Checks which control file StartKorven settles on, what it prints and returns, and that refused
 * or purely informative calls leave the node alone. The fixture prepares a ticket ready to be
 * stored, so an unwanted run shows up as changed directories. Tests use RunInProcess where they
 * can, call StartKorven directly where they need a host that refuses a file, and finish with
 * RunProgram on a command line given as text.
 */
#include "driver/start.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "driver/exit_code.h"
#include "driver/testing_run.h"
#include "testing/test_node.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Words = std::vector<std::string>;

// Compared as whole log lines, time stamp included, so they match only while the run's clock
// stands at this moment. They also hold the version, which has to change together with the "korven
// 2.03" outputs expected below.
const char kStarted[] = "20/12/2026 12:00:00 Korven v2.03 session started.";
const char kTerminated[] = "20/12/2026 12:00:00 Korven v2.03 session terminated.";

// A node with a control file and one ticket whose file has arrived, so that
// any run would change it.
class StartTest : public ::testing::Test {
 protected:
  // The checksum is taken from the same bytes that AddFile writes. The names and contents are
  // repeated in the two helpers below, so a change here has to be made there too.
  StartTest() {
    node.WriteControlFile();
    node.AddTicket("WAITING.TIC", {"Area NEWS", "File NEWS.TXT", "Crc " + TicketCrc("news")});
    node.AddFile("NEWS.TXT", "news");
  }
  // Compares complete listings, so a log or a leftover file in the root fails it as surely as a
  // moved ticket. A test that adds files to the root must remove them before calling this.
  void ExpectNodeUntouched(const std::string& label) {
    EXPECT_THAT(ListDir(node.root()), ElementsAre("KORVEN.CTL", "files", "in")) << label;
    EXPECT_THAT(ListDir(node.in()), ElementsAre("NEWS.TXT", "WAITING.TIC")) << label;
    EXPECT_THAT(ListDir(node.files()), IsEmpty()) << label;
  }
  // Stored means both halves: ticket and file have left the inbound, and the file's bytes are in
  // the directory of its area.
  void ExpectTicketStored() {
    EXPECT_THAT(ListDir(node.in()), IsEmpty());
    EXPECT_EQ(ReadFileBytes(node.files() + "NEWS/NEWS.TXT"), "news");
  }

  // GoogleTest builds a new fixture object for each test, so a test may delete or replace control
  // files without disturbing the next.
  TestNode node;
};

TEST_F(StartTest, HelpAndVersionTouchNothing) {
  const std::string usage = "Usage: korven [-c FILE] [--retry [NAME]...] [ARGUMENT]...\n";
  const struct {
    const char* word;
    std::string output_start;
  } cases[] = {
      {"-h", usage},
      {"--help", usage},
      {"-V", "korven 2.03\n"},
      {"--version", "korven 2.03\n"},
  };
  for (const auto& c : cases) {
    node.console.clear();
    // The control file named here does not exist, so a result of 0 shows that help and version
    // answer before it is looked at; otherwise the result would be that of an unusable control
    // file.
    EXPECT_EQ(RunInProcess(node, ParseArguments({c.word, "-c", "/nonexistent"})), 0) << c.word;
    EXPECT_TRUE(node.console.starts_with(c.output_start)) << c.word << ": " << node.console;
    ExpectNodeUntouched(c.word);
  }
  // The console still holds the output of the last case, so --version has to stay last in the
  // table. The exact comparison shows that nothing follows the version line.
  EXPECT_EQ(node.console, "korven 2.03\n");
  EXPECT_EQ(node.errors, "");
  node.console.clear();
  RunInProcess(node, ParseArguments({"--help"}));
  EXPECT_NE(node.console.find("from " + node.system_directory() + ". Other arguments"),
            std::string::npos)
      << node.console;
  // Windows has no man page to point at.
  EXPECT_TRUE(node.console.ends_with(kWindowsHost ? "See README.TXT beside korven.exe.\n"
                                                  : "See korven(1).\n"))
      << node.console;
}

// Stands for a file the host refuses to open, which root cannot be shown.
class DeniedDos : public ProgramDos {
 public:
  DeniedDos(Dos& target, std::string program_path, std::string denied)
      : ProgramDos(target, std::move(program_path)), denied_(std::move(denied)) {}
  // Refuses only the path spelled exactly as denied_; other paths get the real check, so the
  // missing file and the directory keep their own reasons.
  std::string UnreadableFileReason(const std::string& path) override {
    return path == denied_ ? "Permission denied" : ProgramDos::UnreadableFileReason(path);
  }

 private:
  std::string denied_;
};

TEST_F(StartTest, NamedControlFileThatCannotBeReadEndsWith3BeforeAnythingElse) {
  // Adds two characters at a time, so from a short root the directory ends at 250 or 251
  // characters. With the 10 of "KORVEN.CTL" the path has 260 or 261, past the limit of 255. The
  // file exists and can be read, so length alone is what refuses it.
  std::string deep = node.root() + "deep/";
  while (deep.size() < 250) deep += "d/";
  MakeDirs(deep);
  WriteFileBytes(deep + "KORVEN.CTL", "");
  MakeDirs(node.root() + "ctl.d");
  WriteFileBytes(node.root() + "denied.ctl", "");
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {node.root() + "missing.ctl", MissingFileReason()},
      {node.root() + "ctl.d", "Is a directory"},
      {node.root() + "denied.ctl", "Permission denied"},
      {deep + "KORVEN.CTL", "path longer than 255 characters"},
  };
  for (const auto& c : cases) {
    // Each case gets its own hosts, so dos.errors holds the message of that case alone.
    HostDos real;
    DeniedDos dos(real, node.root() + "korven", node.root() + "denied.ctl");
    EXPECT_EQ(StartKorven(dos, ParseArguments({"-c", c.path}), node.system_directory()),
              kExitControlFileUnusable)
        << c.path;
    // The match is exact: unlike bad usage, an unreadable file gets one line and no pointer to
    // --help.
    EXPECT_THAT(dos.errors,
                ElementsAre("korven: cannot read control file " + c.path + ": " + c.reason));
    EXPECT_THAT(dos.console, IsEmpty()) << c.path;
    // A run without LogPath logs beside its control file, so that is where a log would show that
    // the run had gone too far.
    EXPECT_FALSE(PathExists(SplitPath(c.path).directory + "KORVEN.LOG")) << c.path;
  }
  // The extra files must go first, because ExpectNodeUntouched accepts nothing in the root beyond
  // the original entries.
  std::filesystem::remove_all(node.root() + "deep");
  std::filesystem::remove(node.root() + "denied.ctl");
  std::filesystem::remove(node.root() + "ctl.d");
  ExpectNodeUntouched("after the refused runs");
}

TEST_F(StartTest, OptionWithoutItsFileNameIsReportedOnStandardError) {
  // The stray "*.tic" is not the mistake; -c is, having no word after it. The node's own control
  // file is usable, so this also shows that bad usage does not fall back to an ordinary run.
  EXPECT_EQ(RunInProcess(node, ParseArguments({"*.tic", "-c"})), kExitControlFileUnusable);
  EXPECT_EQ(node.errors, "korven: option -c needs a file name\nTry 'korven --help'.\n");
  EXPECT_EQ(node.console, "");
  ExpectNodeUntouched("-c");
}

TEST_F(StartTest, NamedControlFileWithoutLogPathLogsBesideItself) {
  MakeDirs(node.root() + "nodes");
  WriteFileBytes(node.root() + "nodes/two.ctl",
                 "[Paths]\r\nFilesPath " + node.in() + "\r\nEchosPath " + node.files() + "\r\n");
  // The run ends with 0 although the missing LogPath is logged as an error: the ticket is still
  // stored.
  EXPECT_EQ(RunInProcess(node, ParseArguments({"--config", node.root() + "nodes/two.ctl"})), 0);
  ExpectTicketStored();
  // The control file beside the program names the root as LogPath: not read.
  EXPECT_FALSE(PathExists(node.root() + "KORVEN.LOG"));
  std::vector<std::string> log = CrLfLines(ReadFileBytes(node.root() + "nodes/KORVEN.LOG"));
  // An ASSERT, since the iterator arithmetic below would run past the end of a shorter log.
  ASSERT_GE(log.size(), 4u);
  EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 4),
              ElementsAre("---", kStarted, "!!! Error - CtlFile: Variable Not Found",
                          ">>> Error occured while reading variable \"LogPath\"."));
  EXPECT_EQ(log.back(), kTerminated);
}

TEST_F(StartTest, SystemControlFileServesWhenNoneLiesBesideTheProgram) {
  // Without this the file beside the program would be found first and the system directory would
  // not be reached.
  std::filesystem::remove(node.root() + "KORVEN.CTL");
  MakeDirs(node.system_directory());
  // Written in lower case while the messages say KORVEN.CTL, so on a host that tells case apart
  // the search must also accept this spelling.
  WriteFileBytes(node.system_directory() + "korven.ctl",
                 "[Paths]\r\nFilesPath " + node.in() + "\r\nEchosPath " + node.files() + "\r\n");
  EXPECT_EQ(RunInProcess(node), 0);
  ExpectTicketStored();
  EXPECT_FALSE(PathExists(node.root() + "KORVEN.LOG"));
  std::vector<std::string> log = CrLfLines(ReadFileBytes(node.system_directory() + "KORVEN.LOG"));
  ASSERT_GE(log.size(), 2u);
  // Index 0 is the "---" separator, so the start line is the second one.
  EXPECT_EQ(log[1], kStarted);
}

TEST_F(StartTest, ProgramShowsItsVersionAndRefusesAMissingControlFile) {
  EXPECT_EQ(node.RunProgram("--version"), 0);
  EXPECT_EQ(node.console, "korven 2.03\n");
  EXPECT_EQ(node.RunProgram("-c missing.ctl"), kExitControlFileUnusable);
  // Here the error text is expected in console, where the in-process tests find it in errors. The
  // version printed before is gone without a clear, so each RunProgram call starts the console
  // afresh.
  EXPECT_EQ(node.console,
            "korven: cannot read control file missing.ctl: " + MissingFileReason() + "\n");
  EXPECT_FALSE(PathExists(node.root() + "KORVEN.LOG"));
  EXPECT_THAT(ListDir(node.in()), ElementsAre("NEWS.TXT", "WAITING.TIC"));
}

}  // namespace
