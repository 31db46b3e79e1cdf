// Whole runs on a node whose host refuses the store's steps (a full or a
// read-only fileecho tree, a missing fileecho root): each ticket waits with
// a line that names the path and the reason, and the first run once the
// node is repaired finishes it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos/text.h"
#include "driver/testing_run.h"
#include "testing/test_node.h"

namespace {

using Lines = std::vector<std::string>;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kWaits[] = " - the ticket waits for the next run.";

// Every write into a file created or appended to under root (an area) fails
// as on a full disk; the rest of the host works.
class FullTreeDos : public ForwardingDos {
 public:
  FullTreeDos(Dos& target, const std::string& root)
      : ForwardingDos(target), root_(AsHostCompares(UpperCp866(root))) {}
  DosStatus CreateNewFile(const std::string& path, DosHandle& handle) override {
    const DosStatus status = target_.CreateNewFile(path, handle);
    return Note(status, path, handle);
  }
  DosStatus CreateNewFileAsSpelled(const std::string& path, DosHandle& handle) override {
    const DosStatus status = target_.CreateNewFileAsSpelled(path, handle);
    return Note(status, path, handle);
  }
  DosStatus OpenOrCreateAppending(const std::string& path, DosHandle& handle) override {
    const DosStatus status = target_.OpenOrCreateAppending(path, handle);
    return Note(status, path, handle);
  }
  DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                      std::size_t& written) override {
    written = 0;
    if (full_.count(handle) != 0) return kDosDiskFull;
    return target_.WriteFile(handle, buffer, count, written);
  }
  DosStatus CloseFile(DosHandle handle) override {
    full_.erase(handle);
    return target_.CloseFile(handle);
  }
  DosStatus EraseOpenFile(DosHandle handle, const std::string& path) override {
    full_.erase(handle);
    return target_.EraseOpenFile(handle, path);
  }

 private:
  DosStatus Note(DosStatus status, const std::string& path, DosHandle handle) {
    if (status == kDosOk && AsHostCompares(UpperCp866(path)).starts_with(root_))
      full_.insert(handle);
    return status;
  }
  std::string root_;
  std::set<DosHandle> full_;
};

void AddDelivery(TestNode& node, const std::string& ticket, const std::string& area,
                 const std::string& file, const std::string& bytes) {
  node.AddFile(file, bytes);
  node.AddTicket(ticket, {"Area " + area, "Origin 2:5020/1", "From 2:5020/10", "File " + file,
                          "Desc About " + file, "Crc " + TicketCrc(bytes)});
}

// The ticket is gone, its file is in the area and listed.
void ExpectStored(const TestNode& node, const std::string& ticket, const std::string& area,
                  const std::string& file, const std::string& bytes) {
  SCOPED_TRACE(ticket);
  EXPECT_FALSE(PathExists(node.in() + ticket));
  EXPECT_FALSE(PathExists(node.in() + file));
  EXPECT_TRUE(ReadFileBytes(node.Area(area) + file) == bytes);
  EXPECT_THAT(ReadFileBytes(node.Area(area) + "FILES.BBS"), HasSubstr(file + " About " + file));
}

// The ticket waits under its own name beside its file; nothing is saved.
void ExpectWaiting(const TestNode& node, const std::string& ticket, const std::string& file,
                   const std::string& bytes) {
  SCOPED_TRACE(ticket);
  EXPECT_TRUE(PathExists(node.in() + ticket));
  EXPECT_TRUE(ReadFileBytes(node.in() + file) == bytes);
  for (const std::string& name : ListDir(node.in()))
    EXPECT_FALSE(name.ends_with(".TI!")) << "set aside: " << name;
}

TEST(NodeFaultTest, FullFileSystemThenGivenRoom) {
  TestNode node;
  TmpfsMount small(node.files(), 64 * 1024);
  if (!small.mounted()) GTEST_SKIP() << "the host refuses to mount a tmpfs";
  node.WriteControlFile();
  MakeDirs(node.Area("NEWS"));
  const std::string big(256 * 1024, 'b');
  AddDelivery(node, "BIG00001.TIC", "NEWS", "BIG.ZIP", big);
  EXPECT_EQ(RunInProcess(node), 0);

  ExpectWaiting(node, "BIG00001.TIC", "BIG.ZIP", big);
  const Lines log = node.RunLines();
  EXPECT_THAT(log, Contains("!!! Error - DOS reported error while moving file to fileecho "
                            "directory !"));
  EXPECT_THAT(log, Contains(">>> " + node.Area("NEWS") + ".korven-tmp.copy: disk full" + kWaits));
  EXPECT_EQ(ListDir(node.Area("NEWS")), Lines{}) << "a partial copy was left";

  ASSERT_TRUE(small.Remount(4 * 1024 * 1024, false));
  EXPECT_EQ(RunInProcess(node), 0);
  ExpectStored(node, "BIG00001.TIC", "NEWS", "BIG.ZIP", big);
}

TEST(NodeFaultTest, ReadOnlyFileechoTreeThenWritableAgain) {
  TestNode node;
  TmpfsMount tree(node.files(), 4 * 1024 * 1024);
  if (!tree.mounted()) GTEST_SKIP() << "the host refuses to mount a tmpfs";
  node.WriteControlFile();
  MakeDirs(node.Area("NEWS"));
  AddDelivery(node, "OLD00001.TIC", "NEWS", "OLD.ZIP", "into an area that is there");
  AddDelivery(node, "NEW00001.TIC", "FRESH", "NEW.ZIP", "into a new area");
  ASSERT_TRUE(tree.Remount(4 * 1024 * 1024, true));
  EXPECT_EQ(RunInProcess(node), 0);

  ExpectWaiting(node, "OLD00001.TIC", "OLD.ZIP", "into an area that is there");
  ExpectWaiting(node, "NEW00001.TIC", "NEW.ZIP", "into a new area");
  const Lines log = node.RunLines();
  EXPECT_THAT(log, Contains("!!! Error - Cannot create fileecho folder !"));
  EXPECT_THAT(log, Contains(HasSubstr(": read-only file system" + std::string(kWaits))));
  EXPECT_THAT(log, Not(Contains(HasSubstr("autosaving"))));

  ASSERT_TRUE(tree.Remount(4 * 1024 * 1024, false));
  EXPECT_EQ(RunInProcess(node), 0);
  ExpectStored(node, "OLD00001.TIC", "NEWS", "OLD.ZIP", "into an area that is there");
  ExpectStored(node, "NEW00001.TIC", "FRESH", "NEW.ZIP", "into a new area");
}

// The same through the seam, where no file system can be mounted: every
// write into the fileecho tree fails as on a full disk, then none does.
TEST(NodeFaultTest, WritesRefusedThenAllowed) {
  TestNode node;
  node.WriteControlFile();
  MakeDirs(node.Area("NEWS"));
  AddDelivery(node, "ARC00001.TIC", "NEWS", "ARC.ZIP", "archive bytes");
  {
    HostDos real;
    // Renames of the inbound file fail as between file systems, so the
    // file is copied; then every write fails with a full disk. The log,
    // written through the same host, is written before the first failure.
    FailingRenameDos crossing(real, kDosNotSameDevice, [&](const std::string& path) {
      return path.find("ARC.ZIP") != std::string::npos || path.find("arc.zip") != std::string::npos;
    });
    FullTreeDos full(crossing, node.Area("NEWS"));
    EXPECT_EQ(RunInProcess(node, full), 0);
  }
  ExpectWaiting(node, "ARC00001.TIC", "ARC.ZIP", "archive bytes");
  EXPECT_THAT(node.RunLines(), Contains(HasSubstr(".korven-tmp.copy: disk full")));
  EXPECT_EQ(RunInProcess(node), 0);
  ExpectStored(node, "ARC00001.TIC", "NEWS", "ARC.ZIP", "archive bytes");
}

TEST(NodeFaultTest, MissingFileechoRootWaitsWithALineNamingIt) {
  TestNode node;
  node.WriteControlFile();
  AddDelivery(node, "ARC00001.TIC", "NEWS", "ARC.ZIP", "archive bytes");
  std::filesystem::remove_all(node.files());
  EXPECT_EQ(RunInProcess(node), 0);

  ExpectWaiting(node, "ARC00001.TIC", "ARC.ZIP", "archive bytes");
  EXPECT_THAT(AsHostCompares(node.RunLines()),
              Contains(AsHostCompares(">>> " + node.files() + ": no such directory" + kWaits)));
  MakeDirs(node.files());
  EXPECT_EQ(RunInProcess(node), 0);
  ExpectStored(node, "ARC00001.TIC", "NEWS", "ARC.ZIP", "archive bytes");
}

}  // namespace
