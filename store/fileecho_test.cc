#include "store/fileecho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/testing.h"
#include "store/store_testing.h"

namespace {

using FileechoTest = StoreTest;

// Refuses to create any file.
class NoCreateDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus CreateNewFile(const std::string&, DosHandle&) override { return kDosAccessDenied; }
};

TEST_F(FileechoTest, NewAreaGetsDirectoryAndEchoInfoByteForByte) {
  RunContext run = Run();
  StoreTicket ticket = MakeTicket("NEWFILES", "FOO.ZIP");
  ticket.AreaDesc = "New Files";
  CreateFileecho(run, ticket);

  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_EQ(ReadFileBytes(AreaPath("NEWFILES") + "ECHOINFO.TXT"),
            "Fileecho:NEWFILES\r\n"
            "Description: New Files\r\n"
            "File created by Korven v2.03.\r\n"
            "You can modify this file as you want (add comments, for example).\r\n");
  EXPECT_TRUE(LogLines().empty());
  EXPECT_TRUE(FileechoExists(run, "NEWFILES"));
}

TEST_F(FileechoTest, LongTagWithoutDescriptionKeepsTrailingSpace) {
  RunContext run = Run();
  StoreTicket ticket = MakeTicket("VERY.LONG.AREA.TAG", "FOO.ZIP");
  CreateFileecho(run, ticket);

  EXPECT_FALSE(ticket.ErrorFlag);
  std::vector<std::string> lines =
      CrLfLines(ReadFileBytes(AreaPath("VERY.LONG.AREA.TAG") + "ECHOINFO.TXT"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Fileecho:VERY.LONG.AREA.TAG");
  EXPECT_EQ(lines[1], "Description: ");
}

TEST_F(FileechoTest, WithoutEchoInfoTheDirectoryStaysEmpty) {
  settings_.CreateEchoInfo = false;
  RunContext run = Run();
  StoreTicket ticket = MakeTicket("NEWFILES", "FOO.ZIP");
  CreateFileecho(run, ticket);

  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_TRUE(IsDirectory(AreaPath("NEWFILES")));
  EXPECT_TRUE(ListDir(AreaPath("NEWFILES")).empty());
}

TEST_F(FileechoTest, MissingRootFailsAndCreatesNothing) {
  settings_.EchosPath = UpperCp866(node_.root() + "nowhere/");
  RunContext run = Run();
  StoreTicket ticket = MakeTicket("NEWFILES", "FOO.ZIP");
  CreateFileecho(run, ticket);

  EXPECT_TRUE(ticket.ErrorFlag);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "!!! Error - Cannot create fileecho folder !",
                            "Check fileecho path, folder must be created.",
                        }));
  EXPECT_FALSE(PathExists(node_.root() + "nowhere"));
}

TEST_F(FileechoTest, DescriptorFailureLogsTerminationAndKeepsEmptyDirectory) {
  NoCreateDos no_create(dos_);
  RunContext run = Run(no_create);
  StoreTicket ticket = MakeTicket("NEWFILES", "FOO.ZIP");
  CreateFileecho(run, ticket);

  EXPECT_TRUE(ticket.ErrorFlag);
  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "!!! Error - Cannot create fileecho descriptor file !");
  EXPECT_TRUE(lines[1].ends_with(" Korven v2.03 session terminated.")) << lines[1];
  EXPECT_TRUE(ListDir(AreaPath("NEWFILES")).empty());
  EXPECT_TRUE(FileechoExists(run, "NEWFILES"));
}

TEST_F(FileechoTest, PlainFileOfTheTagCountsAsExisting) {
  WriteFileBytes(node_.files() + "newfiles", "x");
  RunContext run = Run();
  EXPECT_TRUE(FileechoExists(run, "NEWFILES"));
  EXPECT_FALSE(FileechoExists(run, "OTHER"));
}

// Tags that are no single name must neither find nor make a directory
// anywhere, though EchosPath + tag may name an existing one.
TEST_F(FileechoTest, TagsThatAreNoNameStayInside) {
  MakeDirs(node_.files() + "sub");
  for (const std::string area : {"", ".", "..", "SUB/..", "../ESCAPED", "SUB\\NEW", "A\nB"}) {
    RunContext run = Run();
    EXPECT_FALSE(FileechoExists(run, area)) << area;
    StoreTicket ticket = MakeTicket(area, "FOO.ZIP");
    CreateFileecho(run, ticket);
    EXPECT_TRUE(ticket.ErrorFlag) << area;
  }
  EXPECT_EQ(ListDir(node_.root()), (std::vector<std::string>{"KORVEN.LOG", "files", "in"}));
  EXPECT_EQ(ListDir(node_.files()), (std::vector<std::string>{"sub"}));
  EXPECT_TRUE(ListDir(node_.files() + "sub").empty());
}

}  // namespace
