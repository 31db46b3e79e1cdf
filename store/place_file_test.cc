#include "store/place_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "store/file_copy.h"
#include "store/staged_file.h"
#include "store/store_testing.h"
#include "testing/test_hosts.h"

namespace {

using PlaceFileTest = StoreTest;

std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 2463534242u;
  for (char& ch : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    ch = static_cast<char>(state);
  }
  return bytes;
}

// Every rename of the inbound file fails with the given status; the store's
// own temporary files still rename.
FailingRenameDos InboundRenamesFail(Dos& target, DosStatus status) {
  return FailingRenameDos(target, status, [](const std::string& path) {
    return path.find(kTemporaryPrefix) == std::string::npos;
  });
}

// Reports every file a little larger than it is, as if it shrank after the
// size was taken.
class ShrinkingSourceDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus FileSize(DosHandle handle, std::int64_t& size) override {
    DosStatus status = target_.FileSize(handle, size);
    size += 100;
    return status;
  }
};

// Every write stops one byte short.
class ShortWriteDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                      std::size_t& written) override {
    return target_.WriteFile(handle, buffer, count - 1, written);
  }
};

// Serves the opened file as one of `size` bytes and swallows what is written
// to the created one, so a copy of several GiB costs no disk.
class HugeSourceDos : public ForwardingDos {
 public:
  HugeSourceDos(Dos& target, std::int64_t size) : ForwardingDos(target), size_(size) {}
  DosStatus OpenRegularFile(const std::string& path, OpenMode mode, DosHandle& handle) override {
    DosStatus status = target_.OpenRegularFile(path, mode, handle);
    source_ = handle;
    return status;
  }
  DosStatus CreateNewFile(const std::string& path, DosHandle& handle) override {
    DosStatus status = target_.CreateNewFile(path, handle);
    target_handle_ = handle;
    return status;
  }
  DosStatus FileSize(DosHandle handle, std::int64_t& size) override {
    if (handle != source_) return target_.FileSize(handle, size);
    size = size_;
    return kDosOk;
  }
  DosStatus ReadFile(DosHandle handle, void* buffer, std::size_t count, std::size_t& got) override {
    if (handle != source_) return target_.ReadFile(handle, buffer, count, got);
    got = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - read_));
    read_ += static_cast<std::int64_t>(got);
    return kDosOk;
  }
  DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                      std::size_t& written) override {
    if (handle != target_handle_) return target_.WriteFile(handle, buffer, count, written);
    written = count;
    written_ += static_cast<std::int64_t>(count);
    return kDosOk;
  }
  std::int64_t written() const { return written_; }

 private:
  std::int64_t size_;
  std::int64_t read_ = 0;
  std::int64_t written_ = 0;
  DosHandle source_ = kNoHandle;
  DosHandle target_handle_ = kNoHandle;
};

// EchosPath spelled so that it names the same tree but its first character
// differs from FilesPath's, so the file is copied: with "\" on POSIX, with
// the drive letter in lower case on Windows.
void SpellEchosPathApart(Settings& settings) {
  if (kWindowsHost) {
    settings.EchosPath[0] = static_cast<char>(std::tolower(settings.EchosPath[0]));
    return;
  }
  std::replace(settings.EchosPath.begin(), settings.EchosPath.end(), '/', '\\');
}

TEST_F(PlaceFileTest, SameFirstCharacterRenames) {
  MakeArea("NEWFILES");
  WriteFileBytes(Inbound("foo.zip"), "data");
  StoreContext run = Run();
  StoreTicket ticket = MakeTicket("NEWFILES", "FOO.ZIP");
  ticket.ErrorFlag = PlaceFile(run, Target(ticket)) != StoreStatus::kDone;

  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_FALSE(PathExists(Inbound("foo.zip")));
  EXPECT_EQ(ReadFileBytes(AreaPath("NEWFILES") + "FOO.ZIP"), "data");
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(PlaceFileTest, OlderFileSpelledOtherwiseIsKeptBesideByRenameAndByCopy) {
  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copy" : "rename");
    if (copy) SpellEchosPathApart(settings_);
    const std::string area = MakeArea(copy ? "COPIED" : "RENAMED");
    WriteFileBytes(area + "foo.zip", "old contents");
    WriteFileBytes(Inbound("foo.zip"), "new");
    HostDos dos;
    StoreContext run = Run(dos);
    StoreTicket ticket = MakeTicket(copy ? "COPIED" : "RENAMED", "FOO.ZIP");
    ticket.ErrorFlag = PlaceFile(run, Target(ticket)) != StoreStatus::kDone;

    EXPECT_FALSE(ticket.ErrorFlag);
    // The new file takes the ticket's spelling; an older copy spelled
    // otherwise stays beside it for the ticket's last step to erase, where
    // the host tells the two apart. Where it does not, the older copy is
    // the entry replaced (wine cannot change its spelling: the host's
    // contract test says where).
    if (kWindowsHost) {
      EXPECT_EQ(ListDir(area).size(), 1u);
    } else {
      EXPECT_EQ(ListDir(area), (std::vector<std::string>{"FOO.ZIP", "foo.zip"}));
      EXPECT_EQ(ReadFileBytes(area + "foo.zip"), "old contents");
    }
    EXPECT_EQ(ReadFileBytes(area + "FOO.ZIP"), "new");
    EXPECT_FALSE(PathExists(Inbound("foo.zip")));
  }
  std::vector<std::string> expected = {
      ">>> Fileecho RENAMED already has file FOO.ZIP - overwriting.",
      ">>> Fileecho COPIED already has file FOO.ZIP - overwriting.",
      ">>> Copying file, instead of renaming.",
  };
  EXPECT_EQ(LogLines(), expected);
}

TEST_F(PlaceFileTest, ReadOnlyOlderFileStopsBeforeAnythingMoves) {
  const std::string area = MakeArea("NEWFILES");
  WriteFileBytes(area + "FOO.ZIP", "old");
  SetReadOnly(area + "FOO.ZIP", true);
  WriteFileBytes(Inbound("FOO.ZIP"), "new");
  StoreContext run = Run();
  StoreTicket ticket = MakeTicket("NEWFILES", "FOO.ZIP");
  ticket.ErrorFlag = PlaceFile(run, Target(ticket)) != StoreStatus::kDone;

  EXPECT_TRUE(ticket.ErrorFlag);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            ">>> Fileecho NEWFILES already has file FOO.ZIP - overwriting.",
                            "!!! Error - Cannot erase file FOO.ZIP in a fileecho NEWFILES !",
                            "Maybe it has R/O attribute.",
                        }));
  EXPECT_EQ(ReadFileBytes(area + "FOO.ZIP"), "old");
  EXPECT_EQ(ReadFileBytes(Inbound("FOO.ZIP")), "new");
}

// Sizes around the copy block: none, less than one, exactly one, one more.
TEST_F(PlaceFileTest, CopyMovesEveryByte) {
  SpellEchosPathApart(settings_);
  for (std::size_t size : {std::size_t{0}, std::size_t{3}, kCopyBufferSize, kCopyBufferSize + 1,
                           3 * kCopyBufferSize + 17}) {
    SCOPED_TRACE(size);
    const std::string area = MakeArea("SIZE" + std::to_string(size));
    const std::string bytes = Bytes(size);
    WriteFileBytes(Inbound("foo.zip"), bytes);
    HostDos dos;
    StoreContext run = Run(dos);
    StoreTicket ticket = MakeTicket("SIZE" + std::to_string(size), "FOO.ZIP");
    ticket.ErrorFlag = PlaceFile(run, Target(ticket)) != StoreStatus::kDone;

    EXPECT_FALSE(ticket.ErrorFlag);
    EXPECT_FALSE(PathExists(Inbound("foo.zip")));
    EXPECT_TRUE(ReadFileBytes(area + "FOO.ZIP") == bytes);
  }
  EXPECT_EQ(LogLines(), std::vector<std::string>(5, ">>> Copying file, instead of renaming."));
}

TEST_F(PlaceFileTest, RenameAcrossFileSystemsFallsBackToCopy) {
  MakeArea("NEWFILES");
  WriteFileBytes(Inbound("foo.zip"), "data");
  FailingRenameDos cross_device = InboundRenamesFail(dos_, kDosNotSameDevice);
  StoreContext run = Run(cross_device);
  StoreTicket ticket = MakeTicket("NEWFILES", "FOO.ZIP");
  ticket.ErrorFlag = PlaceFile(run, Target(ticket)) != StoreStatus::kDone;

  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{">>> Copying file, instead of renaming."}));
  EXPECT_EQ(ReadFileBytes(AreaPath("NEWFILES") + "FOO.ZIP"), "data");
  EXPECT_FALSE(PathExists(Inbound("foo.zip")));
}

// With the inbound directly under the fileecho root, the area "IN" is the
// inbound: the file there is the one to move, not an older copy to erase.
TEST_F(PlaceFileTest, AreaThatIsTheInboundKeepsTheFile) {
  settings_.EchosPath = UpperCp866(node_.root());
  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copy" : "rename");
    if (copy) SpellEchosPathApart(settings_);
    WriteFileBytes(Inbound("foo.zip"), "only copy");
    HostDos dos;
    StoreContext run = Run(dos);
    StoreTicket ticket = MakeTicket("IN", "FOO.ZIP");
    ticket.ErrorFlag = PlaceFile(run, Target(ticket)) != StoreStatus::kDone;

    EXPECT_TRUE(ticket.ErrorFlag);
    EXPECT_EQ(ReadFileBytes(Inbound("foo.zip")), "only copy");
  }
  EXPECT_EQ(LogLines(),
            std::vector<std::string>(2, "!!! Error - Cannot move file to fileecho directory !"));
}

// One classic transfer block of free memory is enough for a copy, in
// smaller blocks.
TEST_F(PlaceFileTest, CopyNeedsOnlyOneTransferBlockOfMemory) {
  SpellEchosPathApart(settings_);
  const std::string bytes = Bytes(3 * kSmallCopyBufferSize + 5);
  for (std::uint64_t free_memory :
       {std::uint64_t{kCopyMemoryNeeded}, std::uint64_t{kCopyBufferSize - 1}}) {
    SCOPED_TRACE(free_memory);
    const std::string area_tag = "FREE" + std::to_string(free_memory);
    const std::string area = MakeArea(area_tag);
    WriteFileBytes(Inbound("foo.zip"), bytes);
    LowMemoryDos low_memory(dos_, free_memory);
    StoreContext run = Run(low_memory);
    StoreTicket ticket = MakeTicket(area_tag, "FOO.ZIP");
    ticket.ErrorFlag = PlaceFile(run, Target(ticket)) != StoreStatus::kDone;

    EXPECT_FALSE(ticket.ErrorFlag);
    EXPECT_TRUE(ReadFileBytes(area + "FOO.ZIP") == bytes);
    EXPECT_FALSE(PathExists(Inbound("foo.zip")));
  }
  EXPECT_EQ(LogLines(), std::vector<std::string>(2, ">>> Copying file, instead of renaming."));
}

// The store steps of one file, as the ticket processor calls them.
StoreStatus PlaceInto(const StoreContext& run, const std::string& area,
                      const std::string& file_name) {
  StoreTarget target;
  if (!ResolveStoreTarget(run, area, file_name, target)) return StoreStatus::kFailed;
  return PlaceFile(run, target);
}

// Whatever the host refuses on the way (a rename, memory for the copy, a
// read, a write, room on the disk) is the node's fault: the step's own error
// line comes with one naming the path and the reason, the inbound file and
// an older copy stay, nothing of the store is left over, and the ticket
// waits.
TEST_F(PlaceFileTest, HostRefusalsLeaveTheFileAndLetTheTicketWait) {
  const std::string area = AreaPath("NEWFILES");
  const std::string copy = area + kCopyTemporary;
  const std::string waits = " - the ticket waits for the next run.";
  const std::string moving = "!!! Error - Cannot move file to fileecho directory !";
  const std::string reading = "!!! Error - DOS reported error while reading \"FOO.ZIP\" !";
  const std::string writing =
      "!!! Error - DOS reported error while moving file to fileecho directory !";
  HostDos real;
  FailingRenameDos denied = InboundRenamesFail(real, kDosAccessDenied);
  FailingRenameDos read_only_tree = InboundRenamesFail(real, kDosWriteProtect);
  LowMemoryDos low_memory(real, kCopyMemoryNeeded - 1);
  ShrinkingSourceDos shrinking(real);
  ShortWriteDos short_write(real);
  FaultyDos full_disk(real, 1, kDosDiskFull, true, FaultScope::kWrites);
  FaultyDos failing_disk(real, 2, kDosReadFault, true, FaultScope::kReadsAndCommits);
  const struct {
    const char* name;
    Dos& dos;
    bool copy;
    std::vector<std::string> last_lines;
  } cases[] = {
      {"rename refused",
       denied,
       false,
       {moving, ">>> " + area + "FOO.ZIP: permission denied" + waits}},
      {"read-only file system",
       read_only_tree,
       false,
       {moving, ">>> " + area + "FOO.ZIP: read-only file system" + waits}},
      {"no memory for the copy",
       low_memory,
       true,
       {"!!! Error - Not enough memory available for copy.",
        ">>> " + Inbound("foo.zip") + ": not enough memory" + waits}},
      {"source ending early",
       shrinking,
       true,
       {reading, ">>> " + Inbound("foo.zip") + ": input/output error" + waits}},
      {"short write", short_write, true, {writing, ">>> " + copy + ": disk full" + waits}},
      {"full disk", full_disk, true, {writing, ">>> " + copy + ": disk full" + waits}},
      {"failing commit",
       failing_disk,
       true,
       {writing, ">>> " + copy + ": input/output error" + waits}},
  };
  MakeArea("NEWFILES");
  WriteFileBytes(area + "FOO.ZIP", "old");
  const std::string echos = settings_.EchosPath;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.EchosPath = echos;
    if (c.copy) SpellEchosPathApart(settings_);
    WriteFileBytes(Inbound("foo.zip"), "new");
    const std::size_t logged = LogLines().size();
    StoreContext run = Run(c.dos);
    EXPECT_EQ(PlaceInto(run, "NEWFILES", "FOO.ZIP"), StoreStatus::kUnfinished);

    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), logged + c.last_lines.size());
    EXPECT_EQ(AsHostCompares(std::vector<std::string>(log.end() - c.last_lines.size(), log.end())),
              AsHostCompares(c.last_lines));
    EXPECT_EQ(ReadFileBytes(Inbound("foo.zip")), "new");
    EXPECT_EQ(ListDir(area), (std::vector<std::string>{"FOO.ZIP"}));
    EXPECT_EQ(ReadFileBytes(area + "FOO.ZIP"), "old");
  }
}

// A read-only inbound file needs no write permission to be copied, and can
// never be erased: once the copy is in place the file is stored, and stays
// in the inbound too.
TEST_F(PlaceFileTest, ReadOnlySourceIsCopiedAndStaysInTheInbound) {
  SpellEchosPathApart(settings_);
  const std::string area = MakeArea("NEWFILES");
  WriteFileBytes(Inbound("foo.zip"), "data");
  SetReadOnly(Inbound("foo.zip"), true);
  StoreContext run = Run();
  EXPECT_EQ(PlaceInto(run, "NEWFILES", "FOO.ZIP"), StoreStatus::kDone);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            ">>> Copying file, instead of renaming.",
                            "!!! Error - Cannot erase file FOO.ZIP in the inbound !",
                            "Maybe it has R/O attribute.",
                        }));
  EXPECT_EQ(ReadFileBytes(area + "FOO.ZIP"), "data");
  EXPECT_EQ(ReadFileBytes(Inbound("foo.zip")), "data");
  SetReadOnly(Inbound("foo.zip"), false);
}

// Counts of 32 bits would turn negative past 2 GiB and end the copy early.
TEST_F(PlaceFileTest, CopyCountsPastTwoGibibytes) {
  SpellEchosPathApart(settings_);
  MakeArea("NEWFILES");
  WriteFileBytes(Inbound("foo.zip"), "x");
  const std::int64_t size = (std::int64_t{1} << 32) + 5;
  HugeSourceDos huge(dos_, size);
  StoreContext run = Run(huge);
  StoreTicket ticket = MakeTicket("NEWFILES", "FOO.ZIP");
  ticket.ErrorFlag = PlaceFile(run, Target(ticket)) != StoreStatus::kDone;

  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_EQ(huge.written(), size);
  EXPECT_FALSE(PathExists(Inbound("foo.zip")));
}

// Fails each host call of one copy in turn, once or for good: the file is
// never lost, and a source is erased only after a complete copy.
TEST_F(PlaceFileTest, FaultSweepOverACopyLosesNothing) {
  SpellEchosPathApart(settings_);
  const std::string area = MakeArea("NEWFILES");
  const std::string bytes = Bytes(2 * kCopyBufferSize + 10);
  for (bool sticky : {false, true}) {
    for (int fail_at = 1;; ++fail_at) {
      SCOPED_TRACE(testing::Message() << "call " << fail_at << (sticky ? " sticky" : ""));
      for (const std::string& name : ListDir(area)) std::remove((area + name).c_str());
      WriteFileBytes(Inbound("foo.zip"), bytes);
      HostDos dos;
      FaultyDos faulty(dos, fail_at, kDosDiskFull, sticky);
      StoreContext run = Run(faulty);
      StoreTicket ticket = MakeTicket("NEWFILES", "FOO.ZIP");
      ticket.ErrorFlag = PlaceFile(run, Target(ticket)) != StoreStatus::kDone;

      if (PathExists(Inbound("foo.zip"))) {
        EXPECT_TRUE(ReadFileBytes(Inbound("foo.zip")) == bytes);
      } else {
        EXPECT_TRUE(ReadFileBytes(area + "FOO.ZIP") == bytes);
      }
      if (!ticket.ErrorFlag) {
        EXPECT_TRUE(ReadFileBytes(area + "FOO.ZIP") == bytes);
      }
      if (!faulty.failed()) break;
    }
  }
}

TEST_F(PlaceFileTest, MovesAcrossRealFileSystems) {
  const std::string other = OtherFileSystemParent(node_.root());
  if (other.empty())
    GTEST_SKIP() << "no second file system beside " << node_.root()
                 << " to move across (/dev/shm on Linux)";
  TempDir shm(other);
  MakeDirs(shm / "echos/newfiles");
  settings_.EchosPath = UpperCp866(shm / "echos/");
  ASSERT_EQ(settings_.FilesPath[0], settings_.EchosPath[0]);
  const std::string bytes = Bytes(kCopyBufferSize + 99);
  WriteFileBytes(Inbound("foo.zip"), bytes);
  StoreContext run = Run();
  StoreTicket ticket = MakeTicket("NEWFILES", "FOO.ZIP");
  ticket.ErrorFlag = PlaceFile(run, Target(ticket)) != StoreStatus::kDone;

  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{">>> Copying file, instead of renaming."}));
  EXPECT_TRUE(ReadFileBytes(shm / "echos/newfiles/FOO.ZIP") == bytes);
  EXPECT_FALSE(PathExists(Inbound("foo.zip")));
}

}  // namespace

// The inbound file is the only other copy of the file: it goes only once the
// copy's data and its name in the area are both on stable storage.
TEST_F(PlaceFileTest, InboundFileIsErasedOnlyAfterTheCopyIsOnStableStorage) {
  SpellEchosPathApart(settings_);
  const std::string area = MakeArea("COPIED");
  WriteFileBytes(area + "foo.zip", "old contents");
  WriteFileBytes(Inbound("foo.zip"), "new");
  RecordingDos recording(dos_, node_.root());
  StoreContext run = Run(recording);
  StoreTicket ticket = MakeTicket("COPIED", "FOO.ZIP");
  ticket.ErrorFlag = PlaceFile(run, Target(ticket)) != StoreStatus::kDone;

  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_EQ(recording.changes, (std::vector<std::string>{
                                   "create FILES/COPIED/.KORVEN-TMP.COPY",
                                   "write FILES/COPIED/.KORVEN-TMP.COPY",
                                   "commit FILES/COPIED/.KORVEN-TMP.COPY",
                                   "replace FILES/COPIED/.KORVEN-TMP.COPY -> FILES/COPIED/FOO.ZIP",
                                   "commit-dir FILES/COPIED",
                                   "erase IN/FOO.ZIP",
                               }));
}
