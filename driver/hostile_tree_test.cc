// Inbound entries planted by a sender or a local user: symbolic links to
// files and directories outside the node, and files named like the areas'
// own files. Nothing outside the node may be read, moved or changed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/testing_run.h"
#include "testing/test_node.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using ::testing::Contains;
using ::testing::HasSubstr;

// Every entry under root, links not followed, with what it holds.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& path = entry.path();
    std::string state;
    if (entry.is_symlink()) {
      state = "link " + fs::read_symlink(path).string();
    } else if (entry.is_directory()) {
      state = "directory";
    } else {
      state = "file " + ReadFileBytes(path.string());
    }
    state += " mode " + std::to_string(static_cast<int>(fs::symlink_status(path).permissions()));
    entries[path.string()] = state;
  }
  return entries;
}

void Link(const std::string& target, const std::string& link) {
  ASSERT_TRUE(MakeSymlink(target, link)) << link;
}

void AddTicket(TestNode& node, const std::string& ticket, const std::string& file,
               const Lines& extra = {}) {
  Lines lines = {"Area NEWS", "Origin 2:5020/1", "From 2:5020/10", "File " + file, "Desc Evil"};
  lines.insert(lines.end(), extra.begin(), extra.end());
  node.AddTicket(ticket, lines);
}

TEST(HostileTreeTest, LinksAndReservedNamesInTheInboundTouchNothingOutside) {
  if (kWindowsHost) GTEST_SKIP() << "symbolic links need privileges on Windows";
  for (bool move_invalid : {false, true}) {
    SCOPED_TRACE(move_invalid ? "MoveInvalid ON" : "MoveInvalid OFF");
    TempDir outside;
    const std::string secret = "the operator's secret\r\n";
    WriteFileBytes(outside / "secret.txt", secret);
    MakeDirs(outside / "tree/inner");
    WriteFileBytes(outside / "tree/inner/data", "data");
    const auto before = Snapshot(outside.path());

    TestNode node;
    node.WriteControlFile(move_invalid ? "MoveInvalid ON\r\nReplacesAllowed ON\r\n"
                                       : "ReplacesAllowed ON\r\n");
    MakeDirs(node.files() + "NEWS");
    WriteFileBytes(node.files() + "NEWS/FILES.BBS", "OLD.ZIP Old\r\n");
    WriteFileBytes(node.files() + "NEWS/OLD.ZIP", "old");
    // Links whose target's CRC the ticket gives, so that following one
    // would pass the check; links without a CRC; a link to a directory; a
    // link named like the list, which a write would go through.
    Link(outside / "secret.txt", node.in() + "LINKCRC.ZIP");
    AddTicket(node, "LINK0001.TIC", "LINKCRC.ZIP", {"Crc " + TicketCrc(secret)});
    Link(outside / "secret.txt", node.in() + "LINK.ZIP");
    AddTicket(node, "LINK0002.TIC", "LINK.ZIP");
    Link(outside / "tree", node.in() + "TREE.ZIP");
    AddTicket(node, "LINK0003.TIC", "TREE.ZIP");
    Link(outside / "secret.txt", node.in() + "FILES.BBS");
    AddTicket(node, "LINK0004.TIC", "FILES.BBS");
    // Real files named like the area's own files.
    for (const char* name : {"files.bak", "EchoInfo.Txt", ".korven-tmp.list"}) {
      node.AddFile(name, "sender's text\r\n");
      AddTicket(node, std::string("OWN") + name[1] + ".TIC", name);
    }
    EXPECT_EQ(RunInProcess(node), 0);

    EXPECT_EQ(Snapshot(outside.path()), before);
    EXPECT_THAT(fs::is_symlink(node.in() + "LINKCRC.ZIP"), true);
    EXPECT_THAT(fs::is_symlink(node.in() + "LINK.ZIP"), true);
    EXPECT_THAT(fs::is_symlink(node.in() + "TREE.ZIP"), true);
    EXPECT_THAT(fs::is_symlink(node.in() + "FILES.BBS"), true);
    EXPECT_EQ(ReadFileBytes(node.in() + "files.bak"), "sender's text\r\n");
    // Every ticket was saved for the operator; none waits or is lost.
    for (const std::string& name : ListDir(node.in())) EXPECT_FALSE(name.ends_with(".TIC")) << name;
    EXPECT_EQ(ListDir(node.files() + "NEWS"), (Lines{"FILES.BBS", "OLD.ZIP"}));
    EXPECT_EQ(ReadFileBytes(node.files() + "NEWS/FILES.BBS"), "OLD.ZIP Old\r\n");
    const Lines log = node.RunLines();
    // A link is refused whether or not its ticket gives a CRC.
    EXPECT_THAT(log, Contains(HasSubstr("File LINKCRC.ZIP is no ordinary file, refused !")));
    EXPECT_THAT(log, Contains(HasSubstr("File LINK.ZIP is no ordinary file, refused !")));
    EXPECT_THAT(log, Contains(HasSubstr("File TREE.ZIP is no ordinary file, refused !")));
    EXPECT_THAT(log, Contains(HasSubstr("File name FILES.BBS is reserved")));
    EXPECT_THAT(log, Contains(HasSubstr("File name FILES.BAK is reserved")));
    EXPECT_THAT(log, Contains(HasSubstr("File name ECHOINFO.TXT is reserved")));
    EXPECT_THAT(log, Contains(HasSubstr("File name .KORVEN-TMP.LIST is reserved")));
  }
}

}  // namespace
