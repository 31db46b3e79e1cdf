/*
 * Checks the search order for KORVEN.CTL in a temporary tree, with ProgramDos placing the program
 * in bin, and the directory part taken from a control file's path.
 */
#include "config/control_file_search.h"

#include <gtest/gtest.h>

#include "testing/test_hosts.h"

namespace {

class FindControlFileTest : public ::testing::Test {
 protected:
  TempDir tmp;
  HostDos host;
  ProgramDos dos{host, tmp / "bin/korven"};
  std::string etc = tmp / "etc/korven";  // as configured, without a trailing "/"
};

TEST_F(FindControlFileTest, BesideTheProgramThenTheSystemDirectory) {
  MakeDirs(tmp / "bin");
  MakeDirs(etc);
  EXPECT_EQ(FindControlFile(dos, etc), std::nullopt);
  EXPECT_EQ(ControlFileDirectories(dos, etc), (std::vector<std::string>{tmp / "bin/", etc + "/"}));
  // The file on disk is in lower case, but the path returned ends in KORVEN.CTL, since
  // FindControlFile returns the path it built and not the name it met.
  WriteFileBytes(etc + "/korven.ctl", "");
  EXPECT_EQ(FindControlFile(dos, etc), etc + "/KORVEN.CTL");
  EXPECT_EQ(FindControlFile(dos, ""), std::nullopt);
  EXPECT_EQ(ControlFileDirectories(dos, ""), std::vector<std::string>{tmp / "bin/"});
  // Both directories hold a file from here on, so the result shows which comes first.
  WriteFileBytes(tmp / "bin/Korven.Ctl", "");
  EXPECT_EQ(FindControlFile(dos, etc), tmp / "bin/KORVEN.CTL");
}

TEST(ControlFileDirectoryTest, DirectoryPartWithItsSeparator) {
  EXPECT_EQ(ControlFileDirectory("/etc/korven/KORVEN.CTL"), "/etc/korven/");
  EXPECT_EQ(ControlFileDirectory("nodes/two.ctl"), "nodes/");
  EXPECT_EQ(ControlFileDirectory("two.ctl"), "./");
}

}  // namespace
