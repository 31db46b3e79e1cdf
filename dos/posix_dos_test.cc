#include "dos/posix_dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "dos/dos_file.h"
#include "dos/paths.h"
#include "dos/testing.h"

namespace {

class PosixDosTest : public ::testing::Test {
 protected:
  std::set<std::string> FindAll(const std::string& pattern,
                                FindScope scope = FindScope::kEveryEntry) {
    std::set<std::string> names;
    LongFindData find;
    for (DosStatus s = dos.LongFindFirst(pattern, scope, find); s == kDosOk;
         s = dos.LongFindNext(find))
      names.insert(find.LongName);
    dos.LongFindClose(find);
    return names;
  }

  TempDir tmp;
  PosixDos dos;
};

TEST_F(PosixDosTest, SearchMatchesEveryKindOfEntryIgnoringCase) {
  WriteFileBytes(tmp / "a.tic", "");
  WriteFileBytes(tmp / "B.TIC", "");
  WriteFileBytes(tmp / ".hidden.tic", "");
  WriteFileBytes(tmp / "c.ti!", "");
  MakeDirs(tmp / "dir.tic");
  WriteFileBytes(tmp / "ro.tic", "");
  SetReadOnly(tmp / "ro.tic", true);
  EXPECT_EQ(FindAll(tmp / "*.TIC"),
            (std::set<std::string>{"a.tic", "B.TIC", ".hidden.tic", "dir.tic", "ro.tic"}));
  // The search for ordinary files leaves out directories and hidden entries.
  EXPECT_EQ(FindAll(tmp / "*.tic", FindScope::kOrdinaryFiles),
            (std::set<std::string>{"a.tic", "B.TIC", "ro.tic"}));
  // The search for visible entries leaves out only the hidden ones.
  EXPECT_EQ(FindAll(tmp / "*.TIC", FindScope::kVisibleEntries),
            (std::set<std::string>{"a.tic", "B.TIC", "dir.tic", "ro.tic"}));
}

TEST_F(PosixDosTest, SearchStatuses) {
  LongFindData find;
  EXPECT_EQ(dos.LongFindFirst(tmp / "*.TIC", FindScope::kEveryEntry, find), kDosNoMoreFiles);
  EXPECT_NE(dos.LongFindClose(find), kDosOk);
  EXPECT_EQ(dos.LongFindFirst(tmp / "missing/*.TIC", FindScope::kEveryEntry, find), kDosPathNotFound);
  EXPECT_NE(dos.LongFindClose(find), kDosOk);

  WriteFileBytes(tmp / "one.tic", "");
  ASSERT_EQ(dos.LongFindFirst(tmp / "*.TIC", FindScope::kEveryEntry, find), kDosOk);
  EXPECT_EQ(find.LongName, "one.tic");
  EXPECT_EQ(dos.LongFindNext(find), kDosNoMoreFiles);
  EXPECT_EQ(dos.LongFindClose(find), kDosOk);
  EXPECT_NE(dos.LongFindClose(find), kDosOk);
}

// The scopes that look at each entry pass over one gone since the search
// started; every entry's kind still comes from the listing.
TEST_F(PosixDosTest, SearchLooksAtEntriesWhenReached) {
  for (FindScope scope : {FindScope::kOrdinaryFiles, FindScope::kVisibleEntries}) {
    WriteFileBytes(tmp / "a.tic", "");
    WriteFileBytes(tmp / "b.tic", "");
    LongFindData find;
    ASSERT_EQ(dos.LongFindFirst(tmp / "*.TIC", scope, find), kDosOk);
    std::string other = find.LongName == "a.tic" ? "b.tic" : "a.tic";
    ASSERT_EQ(dos.EraseFile(tmp / other), kDosOk);
    EXPECT_EQ(dos.LongFindNext(find), kDosNoMoreFiles);
    dos.LongFindClose(find);
    ASSERT_EQ(dos.EraseFile(tmp / find.LongName), kDosOk);
  }
  WriteFileBytes(tmp / "a.tic", "");
  MakeDirs(tmp / "b.tic");
  std::map<std::string, std::int64_t> sizes;
  LongFindData find;
  for (DosStatus status = dos.LongFindFirst(tmp / "*.TIC", FindScope::kEveryEntry, find);
       status == kDosOk; status = dos.LongFindNext(find))
    sizes[find.LongName] = find.FileSize;
  dos.LongFindClose(find);
  EXPECT_GE(sizes["a.tic"], 0);
  EXPECT_EQ(sizes["b.tic"], -1);
}

TEST_F(PosixDosTest, ShortPathResolvesLetterCaseAndKeepsTrailingSeparator) {
  MakeDirs(tmp / "in");
  WriteFileBytes(tmp / "in/nodediff.z45", "x");
  std::string result = "unchanged";
  EXPECT_EQ(dos.LongGetShortPath(tmp / "IN/NODEDIFF.Z45", result), kDosOk);
  EXPECT_EQ(result, tmp / "in/nodediff.z45");
  EXPECT_EQ(dos.LongGetShortPath(tmp / "In\\", result), kDosOk);
  EXPECT_EQ(result, tmp / "in/");
  // A trailing separator asks for a directory.
  result = "unchanged";
  EXPECT_NE(dos.LongGetShortPath(tmp / "IN/NODEDIFF.Z45/", result), kDosOk);
  EXPECT_NE(dos.LongGetShortPath(tmp / "in/nodediff.z45/", result), kDosOk);
  EXPECT_EQ(result, "unchanged");
  result = "unchanged";
  EXPECT_NE(dos.LongGetShortPath(tmp / "IN/NOPE", result), kDosOk);
  EXPECT_EQ(result, "unchanged");
  EXPECT_EQ(ShortPathName(dos, tmp / "NOPE/NOPE"), "");
  EXPECT_FALSE(LongPathExists(dos, tmp / "NOPE"));
}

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

TEST_F(PosixDosTest, ResolutionFollowsChangesMadeThroughTheLayer) {
  MakeDirs(tmp / "in");
  WriteFileBytes(tmp / "in/a.zip", "x");
  EXPECT_EQ(ShortPathName(dos, tmp / "IN/A.ZIP"), tmp / "in/a.zip");
  ASSERT_EQ(dos.Rename(tmp / "IN/A.ZIP", tmp / "IN/b.zip"), kDosOk);
  EXPECT_EQ(ShortPathName(dos, tmp / "IN/A.ZIP"), "");
  EXPECT_EQ(ShortPathName(dos, tmp / "IN/B.ZIP"), tmp / "in/b.zip");
  // A change made behind the layer's back is seen as well.
  WriteFileBytes(tmp / "in/c.zip", "x");
  EXPECT_EQ(ShortPathName(dos, tmp / "IN/C.ZIP"), tmp / "in/c.zip");
  // Also when the layer's own next change in that directory comes first.
  WriteFileBytes(tmp / "in/d.zip", "x");
  ASSERT_EQ(dos.EraseFile(tmp / "in/c.zip"), kDosOk);
  EXPECT_EQ(ShortPathName(dos, tmp / "IN/D.ZIP"), tmp / "in/d.zip");
  WriteFileBytes(tmp / "in/e.zip", "x");
  DosFile file(dos);
  ASSERT_EQ(file.CreateNew(tmp / "in/new.zip"), kDosOk);
  EXPECT_EQ(ShortPathName(dos, tmp / "IN/E.ZIP"), tmp / "in/e.zip");
  WriteFileBytes(tmp / "in/f.zip", "x");
  ASSERT_EQ(dos.Rename(tmp / "in/new.zip", tmp / "in/new2.zip"), kDosOk);
  EXPECT_EQ(ShortPathName(dos, tmp / "IN/F.ZIP"), tmp / "in/f.zip");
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

TEST_F(PosixDosTest, RememberedDirectoryThatWentIsLookedUpAgain) {
  MakeDirs(tmp / "in");
  WriteFileBytes(tmp / "in/a.zip", "old");
  EXPECT_EQ(ShortPathName(dos, tmp / "IN/A.ZIP"), tmp / "in/a.zip");
  EXPECT_EQ(ShortPathName(dos, tmp / "IN/MISSING.ZIP"), "");
  std::filesystem::rename(tmp / "in", tmp / "old");
  MakeDirs(tmp / "In");
  WriteFileBytes(tmp / "In/a.zip", "new");
  EXPECT_EQ(ShortPathName(dos, tmp / "IN/A.ZIP"), tmp / "In/a.zip");
}

TEST_F(PosixDosTest, MakeDirFailsWhenExistingOrParentMissing) {
  EXPECT_EQ(dos.LongMakeDir(tmp / "NEWS"), kDosOk);
  EXPECT_TRUE(IsDirectory(tmp / "NEWS"));
  EXPECT_NE(dos.LongMakeDir(tmp / "news"), kDosOk);
  EXPECT_NE(dos.LongMakeDir(tmp / "missing/NEWS"), kDosOk);
  EXPECT_FALSE(PathExists(tmp / "missing"));
}

TEST_F(PosixDosTest, RenamesNeverReplace) {
  WriteFileBytes(tmp / "a", "old");
  WriteFileBytes(tmp / "B", "keep");
  EXPECT_NE(dos.Rename(tmp / "a", tmp / "b"), kDosOk);
  EXPECT_NE(dos.Rename(tmp / "A", tmp / "B"), kDosOk);
  EXPECT_EQ(ReadFileBytes(tmp / "a"), "old");
  EXPECT_EQ(ReadFileBytes(tmp / "B"), "keep");
  EXPECT_EQ(dos.Rename(tmp / "A", tmp / "C"), kDosOk);
  EXPECT_EQ(ReadFileBytes(tmp / "C"), "old");
  EXPECT_NE(dos.Rename(tmp / "missing", tmp / "D"), kDosOk);
}

TEST_F(PosixDosTest, RenameAcrossFileSystemsSaysNotSameDevice) {
  struct stat shm, here;
  if (::stat("/dev/shm", &shm) != 0 || ::stat(tmp.path().c_str(), &here) != 0 ||
      shm.st_dev == here.st_dev)
    GTEST_SKIP() << "needs /dev/shm on a file system of its own beside " << tmp.path();
  TempDir other("/dev/shm");
  WriteFileBytes(tmp / "a", "x");
  EXPECT_EQ(dos.Rename(tmp / "a", other / "a"), kDosNotSameDevice);
  EXPECT_TRUE(PathExists(tmp / "a"));
}

TEST_F(PosixDosTest, ReadOnlyIsKeptForRootToo) {
  WriteFileBytes(tmp / "ro.txt", "data");
  SetReadOnly(tmp / "ro.txt", true);
  DosHandle handle = kNoHandle;
  EXPECT_EQ(dos.OpenFile(tmp / "RO.TXT", OpenMode::kReadWrite, handle), kDosAccessDenied);
  EXPECT_EQ(dos.EraseFile(tmp / "ro.txt"), kDosAccessDenied);
  EXPECT_EQ(ReadFileBytes(tmp / "ro.txt"), "data");
  EXPECT_FALSE(FileExists(dos, tmp / "ro.txt"));
  // Reading and renaming are allowed.
  ASSERT_EQ(dos.OpenFile(tmp / "ro.txt", OpenMode::kRead, handle), kDosOk);
  EXPECT_EQ(dos.CloseFile(handle), kDosOk);
  EXPECT_EQ(dos.Rename(tmp / "ro.txt", tmp / "ro2.txt"), kDosOk);
}

TEST_F(PosixDosTest, DirectoriesAreNoFiles) {
  MakeDirs(tmp / "d");
  DosHandle handle = kNoHandle;
  EXPECT_NE(dos.OpenFile(tmp / "d", OpenMode::kRead, handle), kDosOk);
  EXPECT_NE(dos.EraseFile(tmp / "d"), kDosOk);
  EXPECT_FALSE(FileExists(dos, tmp / "d"));
  EXPECT_TRUE(IsDirectory(tmp / "d"));
}

TEST_F(PosixDosTest, AppendCutsCtrlZInTheLast128Bytes) {
  struct Case {
    std::string before, after;
  } cases[] = {
      {"abc\x1a", "abcX"},
      {"abc\x1a\x1a junk", "abcX"},
      {"abc", "abcX"},
      {"", "X"},
      // A Ctrl-Z further back than 128 bytes stays.
      {std::string("a\x1a") + std::string(200, 'b'), std::string("a\x1a") + std::string(200, 'b') + "X"},
  };
  for (const Case& c : cases) {
    WriteFileBytes(tmp / "log", c.before);
    DosFile file(dos);
    ASSERT_EQ(file.OpenOrCreateForAppend(tmp / "log"), kDosOk);
    std::size_t written = 0;
    ASSERT_EQ(dos.WriteFile(file.handle(), "X", 1, written), kDosOk);
    file.Close();
    EXPECT_EQ(ReadFileBytes(tmp / "log"), c.after) << c.before.substr(0, 20);
  }
}

// A list this run appended to last is taken to end where that append left
// it, and its tail is not read again; any other size is looked at.
TEST_F(PosixDosTest, TextEndIsCutUnlessTheFileIsWhereTheRunLeftIt) {
  for (std::int64_t known_end : {std::int64_t{4}, std::int64_t{-1}, std::int64_t{3}}) {
    WriteFileBytes(tmp / "list", "abc\x1a");
    DosFile file(dos);
    ASSERT_EQ(file.OpenRegular(tmp / "list", OpenMode::kAppend), kDosOk);
    std::int64_t end = 0;
    ASSERT_EQ(file.CutEndOfText(known_end, end), kDosOk);
    std::size_t written = 0;
    ASSERT_EQ(dos.WriteFile(file.handle(), "X", 1, written), kDosOk);
    file.Close();
    EXPECT_EQ(end, known_end == 4 ? 4 : 3);
    EXPECT_EQ(ReadFileBytes(tmp / "list"), known_end == 4 ? "abc\x1aX" : "abcX");
  }
}

// A file erased through its handle loses its name at once, in any letter
// case, and the handle is given up whatever happens; a read-only file, or
// one that has gone, stays as it was.
TEST_F(PosixDosTest, EraseOpenFileErasesTheNameAndGivesTheHandleUp) {
  struct Case {
    std::string name, asked;
    bool read_only;
    DosStatus status;
  } cases[] = {
      {"A.TIC", "A.TIC", false, kDosOk},
      {"b.tic", "B.TIC", false, kDosOk},
      {"C.TIC", "C.TIC", true, kDosAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(tmp / c.name, "ticket");
    SetReadOnly(tmp / c.name, c.read_only);
    OpenCountingDos counting(dos);
    DosFile file(counting);
    ASSERT_EQ(file.OpenRegular(tmp / c.asked, OpenMode::kRead), kDosOk);
    EXPECT_EQ(counting.EraseOpenFile(file.Release(), tmp / c.asked), c.status);
    counting.WaitForClosedFiles();
    EXPECT_EQ(std::filesystem::exists(tmp / c.name), c.status != kDosOk);
    SetReadOnly(tmp / c.name, false);
  }
  // A name gone meanwhile is reported, and its handle closed all the same.
  WriteFileBytes(tmp / "D.TIC", "ticket");
  DosFile file(dos);
  ASSERT_EQ(file.OpenRegular(tmp / "D.TIC", OpenMode::kRead), kDosOk);
  std::filesystem::remove(tmp / "D.TIC");
  const DosHandle handle = file.Release();
  EXPECT_EQ(dos.EraseOpenFile(handle, tmp / "D.TIC"), kDosFileNotFound);
  EXPECT_NE(::fcntl(handle, F_GETFD), 0);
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

TEST_F(PosixDosTest, AttributesTellOrdinaryFilesFromLinksAndDirectories) {
  WriteFileBytes(tmp / "plain", "x");
  WriteFileBytes(tmp / "fixed", "x");
  SetReadOnly(tmp / "fixed", true);
  MakeDirs(tmp / "dir");
  ASSERT_EQ(::symlink((tmp / "plain").c_str(), (tmp / "link").c_str()), 0);
  ASSERT_EQ(::symlink((tmp / "dir").c_str(), (tmp / "dirlink").c_str()), 0);
  ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    DosStatus status;
    std::uint16_t attributes;
  } cases[] = {
      {"PLAIN", kDosOk, kAttrArchive},
      {"fixed", kDosOk, kAttrArchive | kAttrReadOnly},
      {"dir", kDosOk, kAttrDirectory},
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

TEST_F(PosixDosTest, CreateNewFailsForAnyTakenName) {
  WriteFileBytes(tmp / "taken", "keep");
  ASSERT_EQ(::symlink((tmp / "nowhere").c_str(), (tmp / "dangling").c_str()), 0);
  DosFile file(dos);
  EXPECT_EQ(file.CreateNew(tmp / "TAKEN"), kDosFileExists);
  EXPECT_EQ(file.CreateNew(tmp / "dangling"), kDosFileExists);
  EXPECT_FALSE(PathExists(tmp / "nowhere"));
  EXPECT_EQ(file.CreateNew(tmp / "fresh"), kDosOk);
  file.Close();
  EXPECT_EQ(ReadFileBytes(tmp / "taken"), "keep");
  EXPECT_TRUE(PathExists(tmp / "fresh"));
}

TEST_F(PosixDosTest, ReplaceRenamesOverAFileKeepingItsSpelling) {
  WriteFileBytes(tmp / "new", "new");
  WriteFileBytes(tmp / "files.bbs", "old");
  MakeDirs(tmp / "dir");
  EXPECT_EQ(dos.ReplaceFile(tmp / "new", tmp / "FILES.BBS"), kDosOk);
  EXPECT_EQ(ListDir(tmp.path()), (std::vector<std::string>{"dir", "files.bbs"}));
  EXPECT_EQ(ReadFileBytes(tmp / "files.bbs"), "new");
  WriteFileBytes(tmp / "other", "other");
  EXPECT_EQ(dos.ReplaceFile(tmp / "other", tmp / "dir"), kDosAccessDenied);
  EXPECT_EQ(dos.ReplaceFile(tmp / "dir", tmp / "files.bbs"), kDosAccessDenied);
  EXPECT_EQ(dos.ReplaceFile(tmp / "missing", tmp / "files.bbs"), kDosFileNotFound);
}

TEST_F(PosixDosTest, DirectoriesAreRemovedOnlyEmptyAndCommitted) {
  MakeDirs(tmp / "full");
  WriteFileBytes(tmp / "full/x", "x");
  MakeDirs(tmp / "empty");
  EXPECT_EQ(dos.CommitDirectory(tmp / "FULL"), kDosOk);
  EXPECT_NE(dos.CommitDirectory(tmp / "missing"), kDosOk);
  EXPECT_NE(dos.LongRemoveDir(tmp / "full"), kDosOk);
  EXPECT_EQ(dos.LongRemoveDir(tmp / "EMPTY"), kDosOk);
  EXPECT_FALSE(PathExists(tmp / "empty"));
  EXPECT_TRUE(PathExists(tmp / "full/x"));
}

// Another run, or logrotate's copytruncate, changes the file while it is
// open: what this writer adds lands after it, never over it.
TEST_F(PosixDosTest, AppendingWritesLandAtTheEndWhateverOthersDid) {
  DosFile file(dos);
  ASSERT_EQ(file.OpenOrCreateForAppend(tmp / "KORVEN.LOG"), kDosOk);
  std::size_t written = 0;
  ASSERT_EQ(dos.WriteFile(file.handle(), "mine1\n", 6, written), kDosOk);
  {
    DosFile other(dos);
    ASSERT_EQ(other.OpenOrCreateForAppend(tmp / "korven.log"), kDosOk);
    ASSERT_EQ(dos.WriteFile(other.handle(), "theirs\n", 7, written), kDosOk);
  }
  ASSERT_EQ(dos.WriteFile(file.handle(), "mine2\n", 6, written), kDosOk);
  EXPECT_EQ(ReadFileBytes(tmp / "KORVEN.LOG"), "mine1\ntheirs\nmine2\n");
  std::filesystem::resize_file(tmp / "KORVEN.LOG", 0);
  ASSERT_EQ(dos.WriteFile(file.handle(), "mine3\n", 6, written), kDosOk);
  EXPECT_EQ(ReadFileBytes(tmp / "KORVEN.LOG"), "mine3\n");
  file.Close();

  WriteFileBytes(tmp / "kept", "old\x1a");
  ASSERT_EQ(file.OpenOrCreateForAppend(tmp / "KEPT"), kDosOk);
  ASSERT_EQ(dos.WriteFile(file.handle(), "new", 3, written), kDosOk);
  file.Close();
  EXPECT_EQ(ReadFileBytes(tmp / "kept"), "oldnew");
  SetReadOnly(tmp / "kept", true);
  EXPECT_EQ(file.OpenOrCreateForAppend(tmp / "kept"), kDosAccessDenied);
  EXPECT_EQ(file.OpenOrCreateForAppend(tmp / "no/such/dir"), kDosPathNotFound);
}

// Descriptors the process holds open.
int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

// A list appended to by each ticket keeps a descriptor past the close while
// its path names the same file; whatever another process does to the path,
// through the list's name or any directory above it, sends the next append
// to the file the path leads to by then, and a list made read-only is not
// written. The caller's handle is closed by its CloseFile all the same.
TEST_F(PosixDosTest, KeptAppendFollowsTheListsPath) {
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    std::function<void(const std::string& area)> change;
    const char* list_after;  // "" when the append is refused
    std::map<std::string, std::string> others;
  };
  const std::vector<Case> cases = {
      {"nothing", [](const std::string&) {}, "a\r\nbc", {}},
      {"replaced by a rename over it",
       [](const std::string& area) {
         WriteFileBytes(area + "/new", "x");
         fs::rename(area + "/new", area + "/FILES.BBS");
       },
       "xc", {}},
      {"erased and made again",
       [](const std::string& area) {
         fs::remove(area + "/FILES.BBS");
         WriteFileBytes(area + "/FILES.BBS", "y");
       },
       "yc", {}},
      {"moved away, a new one made",
       [](const std::string& area) {
         fs::rename(area + "/FILES.BBS", area + "/FILES.OLD");
         WriteFileBytes(area + "/FILES.BBS", "z");
       },
       "zc", {{"FILES.OLD", "a\r\nb"}}},
      {"another spelling made beside",
       [](const std::string& area) { WriteFileBytes(area + "/files.bbs", "w"); }, "a\r\nbc",
       {{"files.bbs", "w"}}},
      {"its directory moved away, another made",
       [](const std::string& area) {
         fs::rename(area, area + ".old");
         MakeDirs(area);
         WriteFileBytes(area + "/FILES.BBS", "v");
       },
       "vc", {{"../area.old/FILES.BBS", "a\r\nb"}}},
      {"the fileecho root moved and made again",
       [](const std::string& area) {
         const fs::path root = fs::path(area).parent_path();
         fs::rename(root, root.string() + ".old");
         MakeDirs(area);
         WriteFileBytes(area + "/FILES.BBS", "u");
       },
       "uc", {{"../../echo.old/area/FILES.BBS", "a\r\nb"}}},
      {"made read-only",
       [](const std::string& area) { SetReadOnly(area + "/FILES.BBS", true); }, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir node;
    PosixDos host(PosixDosOptions::Everything());
    const std::string area = node / "echo/area";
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
    host.WaitForClosedFiles();
    EXPECT_EQ(OpenDescriptors(), before) << "closed once the run waits for its files";
  }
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

TEST_F(PosixDosTest, DirectoryLockExcludesEveryOtherHolderUntilGivenUp) {
  MakeDirs(tmp / "in");
  DosHandle first = kNoHandle, second = kNoHandle;
  ASSERT_EQ(dos.TryLockDirectory(tmp / "IN", first), kDosOk);
  EXPECT_EQ(ListDir(tmp / "in"), std::vector<std::string>{});
  // Another process, and another lock of this one, both find it taken.
  int code = -1;
  ASSERT_EQ(dos.ExecuteCommand("flock -n " + (tmp / "in") + " true", code), kDosOk);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(dos.TryLockDirectory(tmp / "in", second), kDosLockViolation);
  EXPECT_EQ(second, kNoHandle);
  EXPECT_EQ(dos.CloseFile(first), kDosOk);
  ASSERT_EQ(dos.ExecuteCommand("flock -n " + (tmp / "in") + " true", code), kDosOk);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(dos.TryLockDirectory(tmp / "in", second), kDosOk);
  EXPECT_EQ(dos.CloseFile(second), kDosOk);
  EXPECT_EQ(dos.TryLockDirectory(tmp / "gone", second), kDosFileNotFound);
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

TEST_F(PosixDosTest, MemoryMeasureIsPositive) { EXPECT_GT(dos.LargestFreeBlock(), 145126u); }

TEST_F(PosixDosTest, ProgramPathIsThisTestBinary) {
  std::string path = dos.ProgramPath();
  EXPECT_TRUE(PathExists(path)) << path;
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
