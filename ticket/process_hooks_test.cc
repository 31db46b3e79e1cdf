#include "ticket/process_hooks.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/test_node.h"

namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct MaskCase {
  const char* mask;
  const char* name;
  bool matches;
};

TEST(MaskMatchesTest, ComparesOnlyThePositionsOfTheNamesParts) {
  const MaskCase cases[] = {
      {"*.ZIP", "ARC.ZIP", true},
      {"*.ZIP", "ARC.ARJ", false},
      {"*.ZIP", "README", true},  // no extension passes the extension pass
      {"*", "README", true},
      {"*", "ARC.ZIP", false},  // a "*" does not carry into the extension
      {"*.*", "ARC.ZIP", true},
      {"*.*", "README", true},
      {"*.*", ".PROFILE", true},
      {"ABCDEF.ZIP", "ABC.ZIP", true},  // mask characters past the name never count
      {"FILE?.ZIP", "FILE.ZIP", true},
      {"*.ZIP", "ARC.ZI", true},
      {"A?C.ZIP", "ABC.ZIP", true},
      {"A?C.ZIP", "AXC.ZIP", true},
      {"A?C.ZIP", "ABD.ZIP", false},
      {"A*B.ZIP", "AXYZ.ZIP", true},  // after "*" nothing in the part is compared
      {"A*B.ZIP", "A.ZIP", true},
      {"A*B.ZIP", "B.ZIP", false},
      {"LONGFILE.ZIP", "LONGFILENAME.ZIP", true},  // names compare on their first 8
      {"LONGFILX.ZIP", "LONGFILENAME.ZIP", false},
      {"ARC.Z*", "ARC.ZIP", true},
      {"ARC.ZIP", "ARC.ZIPPED", true},  // extensions compare on their first 4
      {"ARC", "ARC.ZIP", false},
      {"ARC.ZIP", "ARCH.ZIP", false},
      {"", "ARC.ZIP", false},  // an empty mask matches nothing with a name
      {"", "README", false},
      {"", ".ZIP", false},
      {"ARC.ZIP", "ARC.ZIP", true},
      {"ARC.ZIP", "arc.zip", false},  // bytes compare exactly; callers upper-case
      {"*.TAR", "ARCHIVE.TAR.GZ", true},
      {"SUB\\*.ZIP", "ARC.ZIP", true},  // directory parts are ignored
      {"????????.???", "NODELIST.Z45", true},
      {"?.*", "AB.Z", false},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(MaskMatches(c.mask, c.name), c.matches)
        << "mask '" << c.mask << "', name '" << c.name << "'";
  }
}

class ProcessHooksTest : public ::testing::Test {
 protected:
  ProcessHooksTest() {
    ticket_.Area = "NEWS";
    ticket_.FileName = "ARC.ZIP";
    MakeDirs(node_.files() + "news");
    WriteFileBytes(node_.files() + "news/arc.zip", "zip");
  }
  void SetRow(int row, const std::string& mask, const std::string& command) {
    node_.settings.Processes[row] = ProcessEntry{mask, command};
  }
  std::string Marker() const { return node_.root() + "marker"; }
  // The stored file's path, as the store hands it to the hooks.
  std::string Stored() const { return node_.files() + "news/arc.zip"; }
  // A command that appends its arguments to the marker file.
  std::string Record(const std::string& arguments) const { return AppendHook(arguments, Marker()); }

  SessionNode node_;
  Ticket ticket_;
};

struct ExpandCase {
  std::string command_template;
  std::string expected;
};

TEST_F(ProcessHooksTest, ExpandsTheTemplateSequences) {
  const std::string stored = node_.files() + "news/arc.zip";
  const ExpandCase cases[] = {
      {"UNPACK %2 /TMP", "UNPACK " + stored + " /TMP"},
      {"100%% %1", "100% ARC.ZIP"},
      {"%1%1", "ARC.ZIPARC.ZIP"},
      {"%%1", "%1"},
      {"END%", "END"},
      {"%", ""},
      {"", ""},
      {"plain text", "plain text"},
      // An unknown sequence drops the "%" and stays an escape.
      {"%x1", "xARC.ZIP"},
      {"%xy%1", "xy%1"},
      {"date +%Y", "date +Y"},
      {"%x%", "x%"},
  };
  for (const ExpandCase& c : cases) {
    EXPECT_EQ(AsHostCompares(ExpandCommand(c.command_template, ticket_, Stored())),
              AsHostCompares(c.expected))
        << "template: " << c.command_template;
  }
}

TEST_F(ProcessHooksTest, ExpansionIsCutTo255AndNoStoredPathGivesAnEmptyOne) {
  std::string many;
  for (int i = 0; i < 60; ++i) many += "%1 ";
  EXPECT_EQ(ExpandCommand(many, ticket_, Stored()).size(), kShortStringMax);
  EXPECT_EQ(ExpandCommand("[%2]", ticket_, ""), "[]");
}

TEST_F(ProcessHooksTest, RunsEveryMatchingRowInOrder) {
  SetRow(0, "*.zip", Record("first %1"));
  SetRow(1, "*.ARJ", Record("never"));
  SetRow(3, "ARC.*", Record("second %2"));
  SetRow(49, "*.*", Record("last"));
  RunProcessHooks(node_.run, ticket_, Stored());
  const std::string stored = node_.files() + "news/arc.zip";
  EXPECT_EQ(AsHostCompares(ReadFileBytes(Marker())),
            AsHostCompares(std::string("first ARC.ZIP") + kHookLineEnd + "second " + stored +
                           kHookLineEnd + "last" + kHookLineEnd));
  EXPECT_EQ(AsHostCompares(node_.LogLines()),
            AsHostCompares(std::vector<std::string>{
                ">>> Executing command \"" + Record("first ARC.ZIP") + "\".",
                ">>> Exit code: 0.",
                ">>> Executing command \"" + Record("second " + stored) + "\".",
                ">>> Exit code: 0.",
                ">>> Executing command \"" + Record("last") + "\".",
                ">>> Exit code: 0.",
            }));
}

TEST_F(ProcessHooksTest, LogsTheExitCodeOfEveryCommand) {
  const std::vector<std::pair<std::string, int>> posix_rows = {
      {"exit 3", 3}, {"kill -9 $$", 137}, {"", 0}, {"no-such-program-here 2>/dev/null", 127}};
  // cmd.exe has no signals; 9009 is its code for a command it cannot find.
  const std::vector<std::pair<std::string, int>> windows_rows = {
      {"exit 3", 3}, {"", 0}, {"no-such-program-here 2>nul", 9009}};
  std::vector<std::string> expected;
  int row = 0;
  for (const auto& [command, code] : kWindowsHost ? windows_rows : posix_rows) {
    SetRow(row++, "*.*", command);
    expected.push_back(">>> Executing command \"" + command + "\".");
    expected.push_back(">>> Exit code: " + std::to_string(code) + ".");
  }
  RunProcessHooks(node_.run, ticket_, Stored());
  EXPECT_EQ(node_.LogLines(), expected);
}

TEST_F(ProcessHooksTest, AFailedStartLogsItsStatusAndTheNextRowRuns) {
  SetRow(0, "*.*", Record("one"));
  SetRow(1, "*.*", Record("two"));
  FaultyDos faulty(node_.host, 1, kDosFileNotFound);
  RunContext run = node_.RunOver(faulty);
  RunProcessHooks(run, ticket_, Stored());
  EXPECT_EQ(ReadFileBytes(Marker()), std::string("two") + kHookLineEnd);
  EXPECT_THAT(node_.LogLines(),
              ElementsAre(">>> Executing command \"" + Record("one") + "\".", ">>> Exit code: 2.",
                          ">>> Executing command \"" + Record("two") + "\".", ">>> Exit code: 0."));
}

TEST_F(ProcessHooksTest, ValuesTheShellWouldInterpretRunNoCommand) {
  SetRow(0, "*", Record("%1 %2"));
  SetRow(1, "*.*", Record("%1 %2"));
  SetRow(2, "*.*", TouchHook(Marker()));
  const std::string unsafe[] = {"A;B.ZIP",
                                "A&B.ZIP",
                                "A|B.ZIP",
                                "$(X).ZIP",
                                "`X`.ZIP",
                                "A'B.ZIP",
                                "A\"B.ZIP",
                                "A B.ZIP",
                                "A\nB.ZIP",
                                "-RF.ZIP",
                                "-",
                                "A>B.ZIP",
                                "A<B.ZIP",
                                "A*B.ZIP",
                                "A?B.ZIP",
                                "A\\B.ZIP",
                                "A#B.ZIP",
                                "${X}.ZIP",
                                "A~B.ZIP",
                                "A(B).ZIP",
                                "A[B].ZIP",
                                "A!B.ZIP",
                                "A\tB.ZIP",
                                std::string("A\0B.ZIP", 7),
                                "A\x7f"
                                "B.ZIP",
                                "A%B.ZIP",
                                "A/B.ZIP"};
  for (const std::string& value : unsafe) {
    for (bool in_area : {false, true}) {
      Ticket ticket = ticket_;
      (in_area ? ticket.Area : ticket.FileName) = value;
      RunProcessHooks(node_.run, ticket, Stored());
      EXPECT_FALSE(PathExists(Marker())) << (in_area ? "area: " : "file: ") << value;
    }
  }
  EXPECT_THAT(node_.LogLines(), Each(HasSubstr("NOT executed")));
}

TEST_F(ProcessHooksTest, ACommandNotRunForAnUnsafeNameIsLoggedWithItsMask) {
  SetRow(0, "*.ZIP", TouchHook(Marker()));
  SetRow(1, "*.ARJ", TouchHook(Marker()));
  SetRow(2, "R*.*", TouchHook(Marker()));
  ticket_.FileName = "R&D.ZIP";
  RunProcessHooks(node_.run, ticket_, Stored());
  ticket_.FileName = "PLAIN.ZIP";
  ticket_.Area = "R&D";
  RunProcessHooks(node_.run, ticket_, Stored());
  EXPECT_FALSE(PathExists(Marker()));
  const std::string why = ": characters unsafe for the shell.";
  EXPECT_THAT(node_.LogLines(),
              ElementsAre("!!! Error - Command for *.ZIP NOT executed for file R&D.ZIP of fileecho "
                          "NEWS" +
                              why,
                          "!!! Error - Command for R*.* NOT executed for file R&D.ZIP of fileecho "
                          "NEWS" +
                              why,
                          "!!! Error - Command for *.ZIP NOT executed for file PLAIN.ZIP of "
                          "fileecho R&D" +
                              why));
}

TEST_F(ProcessHooksTest, PlainNamesOfEveryAllowedCharacterRun) {
  SetRow(0, "*.*", Record("%1"));
  ticket_.FileName = "AZ09._-+@,=\x80\xff.ZIP";
  ticket_.Area = "N-E_W.S+@,=\xa0";
  RunProcessHooks(node_.run, ticket_, Stored());
  if (kWindowsHost) {
    // cmd.exe writes the name in the console's code page, which need not be
    // 866: that the command ran is what can be checked.
    EXPECT_THAT(node_.LogLines(),
                ElementsAre(">>> Executing command \"" + Record(ticket_.FileName) + "\".",
                            ">>> Exit code: 0."));
    return;
  }
  EXPECT_EQ(ReadFileBytes(Marker()), ticket_.FileName + "\n");
}

}  // namespace
