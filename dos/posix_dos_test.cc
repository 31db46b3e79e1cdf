#include "dos/posix_dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "dos/directory_watch.h"
#include "dos/dos_file.h"
#include "dos/paths.h"
#include "testing/test_hosts.h"

namespace {

// What only the POSIX host shows (links, pipes, signals, the kernel's own
// words) and what its speed-ups must get right; the promises every host
// keeps are checked in host_contract_test.cc, with the speed-ups on and off.
class PosixDosTest : public ::testing::Test {
 protected:
  TempDir tmp;
  PosixDos dos{PosixDosOptions::Everything()};
};

TEST_F(PosixDosTest, ExactSpellingWinsOverOtherCases) {
  WriteFileBytes(tmp / "File.txt", "mixed");
  WriteFileBytes(tmp / "FILE.TXT", "upper");
  WriteFileBytes(tmp / "file.txt", "lower");
  EXPECT_EQ(ShortPathName(dos, tmp / "file.txt"), tmp / "file.txt");
  // Without an exact spelling the choice is the same every time.
  std::string first = ShortPathName(dos, tmp / "fILE.TXT");
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(ShortPathName(dos, tmp / "fILE.TXT"), first);
}

// Another process's change is seen even when the directory's modification
// time does not tell it: names in another letter case keep a rename from
// making a second file of the same name.
TEST_F(PosixDosTest, ResolutionSeesChangesThatLeaveTheModificationTimeAlone) {
  MakeDirs(tmp / "area");
  WriteFileBytes(tmp / "area/old.zip", "x");
  WriteFileBytes(tmp / "new.zip", "y");
  EXPECT_EQ(ShortPathName(dos, tmp / "AREA/OLD.ZIP"), tmp / "area/old.zip");
  EXPECT_EQ(ShortPathName(dos, tmp / "AREA/MISSING.ZIP"), "");
  struct stat before;
  ASSERT_EQ(::stat((tmp / "area").c_str(), &before), 0);
  WriteFileBytes(tmp / "area/new.zip", "z");
  ASSERT_EQ(::rename((tmp / "area/old.zip").c_str(), (tmp / "area/Gone.zip").c_str()), 0);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, (tmp / "area").c_str(), times, 0), 0);
  EXPECT_EQ(dos.Rename(tmp / "new.zip", tmp / "AREA/NEW.ZIP"), kDosAccessDenied);
  EXPECT_EQ(ShortPathName(dos, tmp / "AREA/OLD.ZIP"), "");
  EXPECT_EQ(ShortPathName(dos, tmp / "AREA/GONE.ZIP"), tmp / "area/Gone.zip");
  EXPECT_EQ(ReadFileBytes(tmp / "area/new.zip"), "z");
}

// A file erased through its handle whose name went meanwhile is reported,
// and the descriptor is closed all the same.
TEST_F(PosixDosTest, EraseOpenFileClosesTheDescriptorWhenTheNameWent) {
  WriteFileBytes(tmp / "D.TIC", "ticket");
  DosFile file(dos);
  ASSERT_EQ(file.OpenRegular(tmp / "D.TIC", OpenMode::kRead), kDosOk);
  std::filesystem::remove(tmp / "D.TIC");
  const DosHandle handle = file.Release();
  EXPECT_EQ(dos.EraseOpenFile(handle, tmp / "D.TIC"), kDosFileNotFound);
  EXPECT_EQ(::fcntl(handle, F_GETFD), -1);
}

TEST_F(PosixDosTest, ExecuteReportsExitCodesSignalsAndArguments) {
  int code = -1;
  EXPECT_EQ(dos.ExecuteCommand("exit 7", code), kDosOk);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(dos.ExecuteCommand("kill -TERM $$", code), kDosOk);
  EXPECT_EQ(code, 128 + 15);
  EXPECT_EQ(dos.ExecuteCommand("printf '%s' \"$0\" > " + (tmp / "out"), code), kDosOk);
  EXPECT_EQ(ReadFileBytes(tmp / "out"), "sh");
  // The break key is the child's again even though the run ignores it.
  dos.DisableBreak();
  EXPECT_EQ(dos.ExecuteCommand("kill -INT $$", code), kDosOk);
  EXPECT_EQ(code, 128 + 2);
}

TEST_F(PosixDosTest, AttributesTellOrdinaryFilesFromLinksAndPipes) {
  WriteFileBytes(tmp / "plain", "x");
  MakeDirs(tmp / "dir");
  ASSERT_EQ(::symlink((tmp / "plain").c_str(), (tmp / "link").c_str()), 0);
  ASSERT_EQ(::symlink((tmp / "dir").c_str(), (tmp / "dirlink").c_str()), 0);
  ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    DosStatus status;
    std::uint16_t attributes;
  } cases[] = {
      {"link", kDosOk, 0},
      {"dirlink", kDosOk, 0},
      {"pipe", kDosOk, 0},
      {"missing", kDosFileNotFound, 0},
  };
  for (const Case& c : cases) {
    std::uint16_t attributes = 0;
    EXPECT_EQ(dos.GetFileAttributes(tmp / c.name, attributes), c.status) << c.name;
    EXPECT_EQ(attributes, c.attributes) << c.name;
  }
}

TEST_F(PosixDosTest, RegularOpenNeverFollowsALinkNorOpensAPipe) {
  WriteFileBytes(tmp / "plain", "x");
  ASSERT_EQ(::symlink((tmp / "plain").c_str(), (tmp / "link").c_str()), 0);
  ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
  MakeDirs(tmp / "dir");
  DosFile file(dos);
  EXPECT_EQ(file.OpenRegular(tmp / "PLAIN", OpenMode::kRead), kDosOk);
  file.Close();
  for (const char* name : {"link", "pipe", "dir"})
    EXPECT_EQ(file.OpenRegular(tmp / name, OpenMode::kRead), kDosAccessDenied) << name;
  EXPECT_EQ(file.OpenRegular(tmp / "missing", OpenMode::kRead), kDosFileNotFound);
}

// An open for reading takes the size and kind a timed listing saw, once:
// a file that grew after the listing is read only as far as was listed, a
// link put in its place is still refused, and the next open looks again.
TEST_F(PosixDosTest, OpenAfterATimedListingReadsWhatTheListingSaw) {
  WriteFileBytes(tmp / "A.TIC", "seen");
  WriteFileBytes(tmp / "B.TIC", "seen");
  WriteFileBytes(tmp / "plain", "x");
  LongFindData find;
  ASSERT_EQ(dos.LongFindFirst(tmp / "*.TIC", FindScope::kEveryEntryTimed, find), kDosOk);
  while (dos.LongFindNext(find) == kDosOk) {
  }
  dos.LongFindClose(find);
  WriteFileBytes(tmp / "A.TIC", "seen and more");
  std::filesystem::remove(tmp / "B.TIC");
  ASSERT_EQ(::symlink((tmp / "plain").c_str(), (tmp / "B.TIC").c_str()), 0);
  auto read_all = [&](const std::string& path) {
    DosFile file(dos);
    std::string text(64, '\0');
    std::size_t got = 0;
    if (file.OpenRegular(path, OpenMode::kRead) != kDosOk ||
        dos.ReadFile(file.handle(), text.data(), text.size(), got) != kDosOk)
      return std::string("refused");
    return text.substr(0, got);
  };
  EXPECT_EQ(read_all(tmp / "A.TIC"), "seen");
  EXPECT_EQ(read_all(tmp / "A.TIC"), "seen and more");
  EXPECT_EQ(read_all(tmp / "B.TIC"), "refused");
}

// The watch's close handed to a child lets go of the watch all the same,
// and the child holds nothing else: a pipe's reader sees its end as soon as
// the caller closes its own write end.
TEST_F(PosixDosTest, HandedOffWatchCloseKeepsNoOtherDescriptor) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    DirectoryWatch watch(true);
    ASSERT_GE(watch.Add(tmp.path()), 0);
  }
  ::close(ends[1]);
  char byte = 0;
  EXPECT_EQ(::read(ends[0], &byte, 1), 0);
  ::close(ends[0]);
  int status = 0;
  ASSERT_GT(::waitpid(-1, &status, 0), 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PosixDosTest, CreateNewFailsForADanglingLink) {
  ASSERT_EQ(::symlink((tmp / "nowhere").c_str(), (tmp / "dangling").c_str()), 0);
  DosFile file(dos);
  EXPECT_EQ(file.CreateNew(tmp / "dangling"), kDosFileExists);
  EXPECT_FALSE(PathExists(tmp / "nowhere"));
}

TEST_F(PosixDosTest, ReplaceKeepsTheSpellingOnDisk) {
  WriteFileBytes(tmp / "new", "new");
  WriteFileBytes(tmp / "files.bbs", "old");
  EXPECT_EQ(dos.ReplaceFile(tmp / "new", tmp / "FILES.BBS"), kDosOk);
  EXPECT_EQ(ListDir(tmp.path()), (std::vector<std::string>{"files.bbs"}));
  EXPECT_EQ(ReadFileBytes(tmp / "files.bbs"), "new");
}

// Descriptors the process holds open.
int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

// What another process does to a list's path between two appends, and
// what the next append must meet: a list made anew at the path, or (""
// for the list after) a refusal. The area is node/top/echo/area.
struct ListPathChange {
  const char* label;
  std::function<void(const std::string& area)> change;
  const char* list_after;
  std::map<std::string, std::string> others;
};

std::vector<ListPathChange> ListPathChanges() {
  namespace fs = std::filesystem;
  return {
      {"nothing", [](const std::string&) {}, "a\r\nbc", {}},
      {"replaced by a rename over it",
       [](const std::string& area) {
         WriteFileBytes(area + "/new", "x");
         fs::rename(area + "/new", area + "/FILES.BBS");
       },
       "xc",
       {}},
      {"erased and made again",
       [](const std::string& area) {
         fs::remove(area + "/FILES.BBS");
         WriteFileBytes(area + "/FILES.BBS", "y");
       },
       "yc",
       {}},
      {"moved away, a new one made",
       [](const std::string& area) {
         fs::rename(area + "/FILES.BBS", area + "/FILES.OLD");
         WriteFileBytes(area + "/FILES.BBS", "z");
       },
       "zc",
       {{"FILES.OLD", "a\r\nb"}}},
      {"another spelling made beside",
       [](const std::string& area) { WriteFileBytes(area + "/files.bbs", "w"); },
       "a\r\nbc",
       {{"files.bbs", "w"}}},
      {"its directory moved away, another made",
       [](const std::string& area) {
         fs::rename(area, area + ".old");
         MakeDirs(area);
         WriteFileBytes(area + "/FILES.BBS", "v");
       },
       "vc",
       {{"../area.old/FILES.BBS", "a\r\nb"}}},
      {"the fileecho root moved and made again",
       [](const std::string& area) {
         const fs::path root = fs::path(area).parent_path();
         fs::rename(root, root.string() + ".old");
         MakeDirs(area);
         WriteFileBytes(area + "/FILES.BBS", "u");
       },
       "uc",
       {{"../../echo.old/area/FILES.BBS", "a\r\nb"}}},
      {"a directory above the root moved and made again",
       [](const std::string& area) {
         const fs::path top = fs::path(area).parent_path().parent_path();
         fs::rename(top, top.string() + ".old");
         MakeDirs(area);
         WriteFileBytes(area + "/FILES.BBS", "t");
       },
       "tc",
       {{"../../../top.old/echo/area/FILES.BBS", "a\r\nb"}}},
      {"made read-only",
       [](const std::string& area) { SetReadOnly(area + "/FILES.BBS", true); },
       "",
       {}},
  };
}

// The append after the change: to the list the path leads to, or refused.
void ExpectNextAppendFollows(PosixDos& host, const std::string& area, const ListPathChange& c) {
  DosFile list(host);
  std::size_t written = 0;
  const DosStatus reopened = list.OpenRegular(area + "/FILES.BBS", OpenMode::kAppend);
  if (*c.list_after == '\0') {
    EXPECT_EQ(reopened, kDosAccessDenied);
    EXPECT_EQ(ReadFileBytes(area + "/FILES.BBS"), "a\r\nb");
  } else {
    ASSERT_EQ(reopened, kDosOk);
    ASSERT_EQ(host.WriteFile(list.handle(), "c", 1, written), kDosOk);
    EXPECT_EQ(list.Close(), kDosOk);
    EXPECT_EQ(ReadFileBytes(area + "/FILES.BBS"), c.list_after);
  }
  for (const auto& [name, bytes] : c.others) EXPECT_EQ(ReadFileBytes(area + "/" + name), bytes);
}

// A list appended to by each ticket keeps a descriptor past the close while
// its path names the same file; whatever another process does to the path,
// through the list's name or any directory above it, sends the next append
// to the file the path leads to by then, and a list made read-only is not
// written. The caller's handle is closed by its CloseFile all the same.
TEST_F(PosixDosTest, KeptAppendFollowsTheListsPath) {
  PosixDosOptions options = PosixDosOptions::Everything();
  options.lend_kept_descriptors = false;
  for (const ListPathChange& c : ListPathChanges()) {
    SCOPED_TRACE(c.label);
    TempDir node;
    PosixDos host(options);
    const std::string area = node / "top/echo/area";
    MakeDirs(area);
    WriteFileBytes(area + "/FILES.BBS", "a\r\n");
    // A name made through the layer has the directory listed and watched.
    DosFile made(host);
    ASSERT_EQ(made.CreateNew(area + "/NEW"), kDosOk);
    made.Close();
    const int before = OpenDescriptors();
    DosFile list(host);
    std::size_t written = 0;
    ASSERT_EQ(list.OpenRegular(area + "/FILES.BBS", OpenMode::kAppend), kDosOk);
    ASSERT_EQ(host.WriteFile(list.handle(), "b", 1, written), kDosOk);
    const DosHandle first = list.handle();
    EXPECT_EQ(list.Close(), kDosOk);
    EXPECT_EQ(::fcntl(first, F_GETFD), -1) << "the caller's handle is closed by its close";
    EXPECT_EQ(OpenDescriptors(), before + 1) << "one kept past the close";
    c.change(area);
    ExpectNextAppendFollows(host, area, c);
    host.WaitForClosedFiles();
    EXPECT_EQ(OpenDescriptors(), before) << "closed once the run waits for its files";
  }
}

// Lent itself, with no look at the path, the kept descriptor answers for
// the path only as far as the watch vouches: every change above sends the
// next append where the path leads, as a look would. Its handle stays the
// kept descriptor after its close.
TEST_F(PosixDosTest, LentKeptAppendFollowsTheListsPath) {
  for (const ListPathChange& c : ListPathChanges()) {
    SCOPED_TRACE(c.label);
    TempDir node;
    PosixDos host(PosixDosOptions::Everything());
    const std::string area = node / "top/echo/area";
    MakeDirs(area);
    WriteFileBytes(area + "/FILES.BBS", "a\r\n");
    // Twice, so that the area's listing is watched and the list guarded.
    for (int made = 0; made < 2; ++made) {
      DosFile file(host);
      ASSERT_EQ(file.CreateNew(area + "/NEW" + std::to_string(made)), kDosOk);
      file.Close();
    }
    const int before = OpenDescriptors();
    std::size_t written = 0;
    DosHandle lent = kNoHandle;
    for (const char* bytes : {"b", ""}) {
      DosFile list(host);
      ASSERT_EQ(list.OpenRegular(area + "/FILES.BBS", OpenMode::kAppend), kDosOk);
      ASSERT_EQ(host.WriteFile(list.handle(), bytes, std::strlen(bytes), written), kDosOk);
      lent = list.handle();
      EXPECT_EQ(list.Close(), kDosOk);
    }
    EXPECT_NE(::fcntl(lent, F_GETFD), -1) << "the kept descriptor itself was lent";
    EXPECT_EQ(OpenDescriptors(), before + 1) << "one kept past the close";
    c.change(area);
    ExpectNextAppendFollows(host, area, c);
    host.WaitForClosedFiles();
    EXPECT_EQ(OpenDescriptors(), before) << "closed once the run waits for its files";
  }
}

// A command may change anything: what the watch told before it does not
// vouch for the list after it.
TEST_F(PosixDosTest, LentKeptAppendIsNotVouchedForAcrossACommand) {
  const std::string area = tmp / "area";
  MakeDirs(area);
  WriteFileBytes(area + "/FILES.BBS", "");
  for (int made = 0; made < 2; ++made) {
    DosFile file(dos);
    ASSERT_EQ(file.CreateNew(area + "/NEW" + std::to_string(made)), kDosOk);
    file.Close();
  }
  std::size_t written = 0;
  for (const char* bytes : {"a", "b"}) {
    DosFile list(dos);
    ASSERT_EQ(list.OpenRegular(area + "/FILES.BBS", OpenMode::kAppend), kDosOk);
    ASSERT_EQ(dos.WriteFile(list.handle(), bytes, 1, written), kDosOk);
    EXPECT_EQ(list.Close(), kDosOk);
  }
  // The reports read once more, then the command replaces the list.
  EXPECT_EQ(ShortPathName(dos, area + "/MISSING"), "");
  int code = -1;
  ASSERT_EQ(dos.ExecuteCommand(
                "echo -n x > " + area + "/new && mv " + area + "/new " + area + "/FILES.BBS", code),
            kDosOk);
  ASSERT_EQ(code, 0);
  DosFile list(dos);
  ASSERT_EQ(list.OpenRegular(area + "/FILES.BBS", OpenMode::kAppend), kDosOk);
  ASSERT_EQ(dos.WriteFile(list.handle(), "c", 1, written), kDosOk);
  EXPECT_EQ(list.Close(), kDosOk);
  EXPECT_EQ(ReadFileBytes(area + "/FILES.BBS"), "xc");
}

// Only one handle of a list is lent from the kept descriptor at a time; a
// second open of it meanwhile is a descriptor of its own, and a handle
// closed twice is no handle the second time.
TEST_F(PosixDosTest, KeptAppendIsLentToOneHandleAtATime) {
  PosixDos host(PosixDosOptions::Everything());
  WriteFileBytes(tmp / "FILES.BBS", "");
  DosHandle first = kNoHandle, second = kNoHandle;
  ASSERT_EQ(host.OpenRegularFile(tmp / "FILES.BBS", OpenMode::kAppend, first), kDosOk);
  ASSERT_EQ(host.OpenRegularFile(tmp / "FILES.BBS", OpenMode::kAppend, second), kDosOk);
  std::size_t written = 0;
  ASSERT_EQ(host.WriteFile(first, "1", 1, written), kDosOk);
  ASSERT_EQ(host.WriteFile(second, "2", 1, written), kDosOk);
  EXPECT_EQ(host.CloseFile(first), kDosOk);
  EXPECT_EQ(host.CloseFile(first), kDosInvalidHandle);
  EXPECT_EQ(host.CloseFile(second), kDosOk);
  ASSERT_EQ(host.OpenRegularFile(tmp / "FILES.BBS", OpenMode::kAppend, first), kDosOk);
  ASSERT_EQ(host.WriteFile(first, "3", 1, written), kDosOk);
  EXPECT_EQ(host.CloseFile(first), kDosOk);
  EXPECT_EQ(ReadFileBytes(tmp / "FILES.BBS"), "123");
}

// The lock is the one other tools take (flock), not one of Korven's own.
TEST_F(PosixDosTest, DirectoryLockIsTheSystemsFileLock) {
  MakeDirs(tmp / "in");
  DosHandle first = kNoHandle;
  ASSERT_EQ(dos.TryLockDirectory(tmp / "IN", first), kDosOk);
  int code = -1;
  ASSERT_EQ(dos.ExecuteCommand("flock -n " + (tmp / "in") + " true", code), kDosOk);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(dos.CloseFile(first), kDosOk);
  ASSERT_EQ(dos.ExecuteCommand("flock -n " + (tmp / "in") + " true", code), kDosOk);
  EXPECT_EQ(code, 0);
}

TEST_F(PosixDosTest, StopSignalsAreCaughtAndChildrenGetThemBack) {
  dos.DisableBreak();
  EXPECT_FALSE(dos.StopRequested());
  int code = -1;
  EXPECT_EQ(dos.ExecuteCommand("kill -TERM $$; kill -HUP $$", code), kDosOk);
  EXPECT_EQ(code, 128 + SIGTERM);
  EXPECT_FALSE(dos.StopRequested());
  for (int signal_number : {SIGTERM, SIGHUP}) {
    dos.DisableBreak();
    ASSERT_EQ(::raise(signal_number), 0);
    EXPECT_TRUE(dos.StopRequested()) << signal_number;
  }
  dos.DisableBreak();
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_FALSE(dos.StopRequested());
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGHUP, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
}

TEST_F(PosixDosTest, ProgramDirectoryEndsWithASeparator) {
  const std::string directory = ProgramDirectory(dos);
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), '/');
}

TEST_F(PosixDosTest, UnreadableFileReasonNamesTheHostsReason) {
  WriteFileBytes(tmp / "KORVEN.CTL", "[Paths]\r\n");
  WriteFileBytes(tmp / "read-only.ctl", "");
  SetReadOnly(tmp / "read-only.ctl", true);
  MakeDirs(tmp / "dir");
  ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {tmp / "KORVEN.CTL", ""},
      {tmp / "read-only.ctl", ""},
      {tmp / "missing.ctl", "No such file or directory"},
      // Named exactly: no letter-case resolution for a path the operator typed.
      {tmp / "korven.ctl", "No such file or directory"},
      {tmp / "dir", "Is a directory"},
      {tmp / "KORVEN.CTL/x", "Not a directory"},
      {tmp / "fifo", "Not a regular file"},
      {"", "No such file or directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(dos.UnreadableFileReason(c.path), c.reason) << c.path;
}

}  // namespace
