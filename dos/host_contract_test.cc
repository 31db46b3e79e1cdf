// What dos/dos.h promises, checked once for every host layer against real
// directories: PosixDos plain and with all its speed-ups, WindowsDos on
// Windows (or wine). A case that fails for one host only shows where that
// host, or one of its speed-ups, drifted from the others.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dos/dos_file.h"
#include "dos/paths.h"
#include "testing/test_hosts.h"

#ifdef _WIN32
#include "dos/windows_api.h"
#else
#include <unistd.h>
#endif

namespace {

// Wine over a file system that tells letter cases apart cannot give an
// existing file a name differing only in case: a rename of arc.zip to
// ARC.ZIP succeeds and changes nothing. Windows itself can.
bool CaseOnlyRenameIsIgnored() {
#ifdef _WIN32
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

#ifdef _WIN32
using Hosts = ::testing::Types<WindowsDos>;
#else
class PosixDosWithSpeedUps : public PosixDos {
 public:
  PosixDosWithSpeedUps() : PosixDos(PosixDosOptions::Everything()) {}
};
using Hosts = ::testing::Types<PosixDos, PosixDosWithSpeedUps>;
#endif

class HostName {
 public:
  template <typename T>
  static std::string GetName(int) {
#ifdef _WIN32
    return "WindowsDos";
#else
    return std::is_same_v<T, PosixDos> ? "PosixDos" : "PosixDosWithSpeedUps";
#endif
  }
};

template <typename Host>
class HostContractTest : public ::testing::Test {
 protected:
  std::set<std::string> FindAll(const std::string& pattern,
                                FindScope scope = FindScope::kEveryEntry) {
    return FoundNames(host_, pattern, scope);
  }
  // The bytes the file holds, read through the host layer.
  std::string ReadAll(const std::string& path) {
    DosFile file(host_);
    if (file.Open(path, OpenMode::kRead) != kDosOk) return "<unopened>";
    std::string data(512, '\0');
    std::size_t got = 0;
    if (host_.ReadFile(file.handle(), data.data(), data.size(), got) != kDosOk) return "<unread>";
    data.resize(got);
    return data;
  }
  std::size_t Write(DosHandle handle, const std::string& text) {
    std::size_t written = 0;
    EXPECT_EQ(host_.WriteFile(handle, text.data(), text.size(), written), kDosOk) << text;
    return written;
  }
  std::string Read(DosHandle handle, std::size_t count = 64) {
    std::string data(count, '\0');
    std::size_t got = 0;
    EXPECT_EQ(host_.ReadFile(handle, data.data(), data.size(), got), kDosOk);
    data.resize(got);
    return data;
  }

  TempDir tmp_;
  Host host_;
};

TYPED_TEST_SUITE(HostContractTest, Hosts, HostName);

TYPED_TEST(HostContractTest, SearchScopesIgnoringCase) {
  TempDir& tmp = this->tmp_;
  WriteFileBytes(tmp / "a.tic", "1234");
  WriteFileBytes(tmp / "B.TIC", "");
  WriteFileBytes(tmp / ".dot.tic", "");
  WriteFileBytes(tmp / "c.ti!", "");
  ASSERT_EQ(this->host_.LongMakeDir(tmp / "dir.tic"), kDosOk);
  WriteFileBytes(tmp / "ro.tic", "");
  SetReadOnly(tmp / "ro.tic", true);
  EXPECT_EQ(this->FindAll(tmp / "*.TIC"),
            (std::set<std::string>{"a.tic", "B.TIC", ".dot.tic", "dir.tic", "ro.tic"}));
  EXPECT_EQ(this->FindAll(tmp / "*.tic", FindScope::kOrdinaryFiles),
            (std::set<std::string>{"a.tic", "B.TIC", "ro.tic"}));
  EXPECT_EQ(this->FindAll(tmp / "*.TIC", FindScope::kVisibleEntries),
            (std::set<std::string>{"a.tic", "B.TIC", "dir.tic", "ro.tic"}));
  // Matched by Korven's rules on the long names only: "*.TI" is no "*.TIC".
  EXPECT_EQ(this->FindAll(tmp / "*.TI"), std::set<std::string>{});
  // Sizes: exact where the scope looks at each entry, 0 or exact otherwise.
  LongFindData find;
  ASSERT_EQ(this->host_.LongFindFirst(tmp / "A.TIC", FindScope::kOrdinaryFiles, find), kDosOk);
  EXPECT_EQ(find.FileSize, 4);
  this->host_.LongFindClose(find);
  ASSERT_EQ(this->host_.LongFindFirst(tmp / "A.TIC", FindScope::kEveryEntry, find), kDosOk);
  EXPECT_TRUE(find.FileSize == 0 || find.FileSize == 4) << find.FileSize;
  this->host_.LongFindClose(find);
  for (FindScope scope : {FindScope::kEveryEntry, FindScope::kVisibleEntries}) {
    ASSERT_EQ(this->host_.LongFindFirst(tmp / "DIR.*", scope, find), kDosOk);
    EXPECT_EQ(find.FileSize, -1);
    this->host_.LongFindClose(find);
  }
}

TYPED_TEST(HostContractTest, SearchStatuses) {
  TempDir& tmp = this->tmp_;
  LongFindData find;
  EXPECT_EQ(this->host_.LongFindFirst(tmp / "*.TIC", FindScope::kEveryEntry, find),
            kDosNoMoreFiles);
  EXPECT_EQ(find.SearchHandle, 0);
  EXPECT_EQ(this->host_.LongFindClose(find), kDosInvalidHandle);
  EXPECT_EQ(this->host_.LongFindFirst(tmp / "missing/*.TIC", FindScope::kEveryEntry, find),
            kDosPathNotFound);
  EXPECT_EQ(this->host_.LongFindClose(find), kDosInvalidHandle);
  WriteFileBytes(tmp / "one.tic", "");
  ASSERT_EQ(this->host_.LongFindFirst(tmp / "*.TIC", FindScope::kEveryEntry, find), kDosOk);
  EXPECT_EQ(find.LongName, "one.tic");
  EXPECT_EQ(this->host_.LongFindNext(find), kDosNoMoreFiles);
  EXPECT_EQ(this->host_.LongFindNext(find), kDosNoMoreFiles);
  EXPECT_EQ(this->host_.LongFindClose(find), kDosOk);
  EXPECT_EQ(this->host_.LongFindClose(find), kDosInvalidHandle);
  EXPECT_EQ(this->host_.LongFindNext(find), kDosInvalidHandle);
}

// The scopes that look at each entry pass over one erased since the search
// started, and a search leaves the directory free to change.
TYPED_TEST(HostContractTest, SearchPassesOverEntriesErasedBeforeReached) {
  TempDir& tmp = this->tmp_;
  for (FindScope scope : {FindScope::kOrdinaryFiles, FindScope::kVisibleEntries}) {
    for (const char* name : {"1.tic", "2.tic", "3.tic"}) WriteFileBytes(tmp / name, "");
    LongFindData find;
    ASSERT_EQ(this->host_.LongFindFirst(tmp / "*.tic", scope, find), kDosOk);
    std::set<std::string> others = {"1.tic", "2.tic", "3.tic"};
    others.erase(find.LongName);
    ASSERT_EQ(this->host_.EraseFile(tmp / *others.begin()), kDosOk);
    std::set<std::string> rest;
    while (this->host_.LongFindNext(find) == kDosOk) rest.insert(find.LongName);
    EXPECT_EQ(this->host_.LongFindClose(find), kDosOk);
    EXPECT_EQ(rest, std::set<std::string>{*others.rbegin()});
    for (const char* name : {"1.tic", "2.tic", "3.tic"}) this->host_.EraseFile(tmp / name);
  }
}

TYPED_TEST(HostContractTest, ShortPathResolvesLetterCaseAndKeepsTheTrailingSeparator) {
  TempDir& tmp = this->tmp_;
  ASSERT_EQ(this->host_.LongMakeDir(tmp / "Inbound"), kDosOk);
  WriteFileBytes(tmp / "Inbound/NodeDiff.Z45", "x");
  const std::string spelled = ShortPathName(this->host_, tmp / "Inbound/NodeDiff.Z45");
  ASSERT_GE(spelled.size(), 21u);
  EXPECT_EQ(spelled.substr(spelled.size() - 12), "NodeDiff.Z45");
  EXPECT_EQ(ShortPathName(this->host_, tmp / "INBOUND\\nodediff.z45"), spelled);
  const std::string directory = ShortPathName(this->host_, tmp / "inbound");
  ASSERT_FALSE(directory.empty());
  const std::string with_separator = ShortPathName(this->host_, tmp / "INBOUND/");
  ASSERT_EQ(with_separator.size(), directory.size() + 1);
  EXPECT_EQ(with_separator.substr(0, directory.size()), directory);
  EXPECT_TRUE(with_separator.back() == '/' || with_separator.back() == '\\');
  // A trailing separator asks for a directory; a failure leaves the result.
  std::string result = "unchanged";
  EXPECT_EQ(this->host_.LongGetShortPath(tmp / "inbound/NODEDIFF.Z45/", result), kDosPathNotFound);
  EXPECT_EQ(this->host_.LongGetShortPath(tmp / "inbound/missing", result), kDosFileNotFound);
  EXPECT_EQ(this->host_.LongGetShortPath(tmp / "missing/x", result), kDosPathNotFound);
  EXPECT_EQ(result, "unchanged");
}

// A missing entry is "file not found" in a directory that exists and "path
// not found" under one that does not, for every service that names one.
TYPED_TEST(HostContractTest, MissingEntriesTellAMissingFileFromAMissingPath) {
  TempDir& tmp = this->tmp_;
  Dos& dos = this->host_;
  const std::vector<std::pair<const char*, std::function<DosStatus(const std::string&)>>> services =
      {
          {"OpenFile",
           [&](const std::string& path) {
             DosHandle handle = 7;
             const DosStatus status = dos.OpenFile(path, OpenMode::kRead, handle);
             EXPECT_EQ(handle, kNoHandle);
             return status;
           }},
          {"OpenRegularFile",
           [&](const std::string& path) {
             DosHandle handle = 7;
             const DosStatus status = dos.OpenRegularFile(path, OpenMode::kAppend, handle);
             EXPECT_EQ(handle, kNoHandle);
             return status;
           }},
          {"EraseFile", [&](const std::string& path) { return dos.EraseFile(path); }},
          {"Rename", [&](const std::string& path) { return dos.Rename(path, tmp / "to"); }},
          {"ReplaceFile",
           [&](const std::string& path) { return dos.ReplaceFile(path, tmp / "to"); }},
          {"GetFileAttributes",
           [&](const std::string& path) {
             std::uint16_t attributes = 0;
             return dos.GetFileAttributes(path, attributes);
           }},
          {"LongRemoveDir", [&](const std::string& path) { return dos.LongRemoveDir(path); }},
          {"CommitDirectory", [&](const std::string& path) { return dos.CommitDirectory(path); }},
      };
  for (const auto& [label, service] : services) {
    EXPECT_EQ(service(tmp / "MISSING"), kDosFileNotFound) << label;
    EXPECT_EQ(service(tmp / "missing/X"), kDosPathNotFound) << label;
  }
  DosHandle handle = 7;
  EXPECT_EQ(dos.CreateNewFile(tmp / "missing/X", handle), kDosPathNotFound);
  EXPECT_EQ(handle, kNoHandle);
  handle = 7;
  EXPECT_EQ(dos.OpenOrCreateAppending(tmp / "missing/X", handle), kDosPathNotFound);
  EXPECT_EQ(handle, kNoHandle);
  EXPECT_EQ(dos.LongMakeDir(tmp / "missing/X"), kDosPathNotFound);
  EXPECT_EQ(ListDir(tmp.path()), std::vector<std::string>{});
}

// Names made, renamed or erased through the layer, or by anyone else, are
// found as they are by the next call.
TYPED_TEST(HostContractTest, ResolutionFollowsEveryChange) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  ASSERT_EQ(dos.LongMakeDir(tmp / "in"), kDosOk);
  WriteFileBytes(tmp / "in/a.zip", "x");
  EXPECT_EQ(this->ReadAll(tmp / "IN/A.ZIP"), "x");
  ASSERT_EQ(dos.Rename(tmp / "IN/A.ZIP", tmp / "IN/b.zip"), kDosOk);
  EXPECT_EQ(ShortPathName(dos, tmp / "IN/A.ZIP"), "");
  EXPECT_EQ(this->ReadAll(tmp / "IN/B.ZIP"), "x");
  // Behind the layer's back, also when its own next change comes first.
  WriteFileBytes(tmp / "in/c.zip", "c");
  EXPECT_EQ(this->ReadAll(tmp / "IN/C.ZIP"), "c");
  WriteFileBytes(tmp / "in/d.zip", "d");
  ASSERT_EQ(dos.EraseFile(tmp / "in/c.zip"), kDosOk);
  EXPECT_EQ(this->ReadAll(tmp / "IN/D.ZIP"), "d");
  EXPECT_EQ(this->ReadAll(tmp / "IN/C.ZIP"), "<unopened>");
  WriteFileBytes(tmp / "in/e.zip", "e");
  DosFile file(dos);
  ASSERT_EQ(file.CreateNew(tmp / "in/new.zip"), kDosOk);
  file.Close();
  EXPECT_EQ(this->ReadAll(tmp / "IN/E.ZIP"), "e");
  // Another process moves the directory away and makes another.
  TypeParam other;
  ASSERT_EQ(other.Rename(tmp / "in", tmp / "old"), kDosOk);
  ASSERT_EQ(other.LongMakeDir(tmp / "In"), kDosOk);
  WriteFileBytes(tmp / "In/a.zip", "new");
  EXPECT_EQ(this->ReadAll(tmp / "IN/A.ZIP"), "new");
  EXPECT_EQ(this->ReadAll(tmp / "IN/D.ZIP"), "<unopened>");
  EXPECT_EQ(this->ReadAll(tmp / "OLD/D.ZIP"), "d");
}

// The tree above an area moved away by another process and made again in
// another letter case: names in the area lead into the new tree.
TYPED_TEST(HostContractTest, ResolutionFollowsATreeMadeAgainAboveTheArea) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  ASSERT_EQ(dos.LongMakeDir(tmp / "echo"), kDosOk);
  ASSERT_EQ(dos.LongMakeDir(tmp / "echo/area"), kDosOk);
  WriteFileBytes(tmp / "echo/area/a.zip", "old");
  EXPECT_EQ(this->ReadAll(tmp / "ECHO/AREA/A.ZIP"), "old");
  EXPECT_EQ(this->ReadAll(tmp / "ECHO/AREA/MISSING"), "<unopened>");
  TypeParam other;
  ASSERT_EQ(other.Rename(tmp / "echo", tmp / "old"), kDosOk);
  ASSERT_EQ(other.LongMakeDir(tmp / "Echo"), kDosOk);
  ASSERT_EQ(other.LongMakeDir(tmp / "Echo/Area"), kDosOk);
  WriteFileBytes(tmp / "Echo/Area/a.zip", "new");
  EXPECT_EQ(this->ReadAll(tmp / "ECHO/AREA/A.ZIP"), "new");
  DosFile file(dos);
  ASSERT_EQ(file.CreateNew(tmp / "ECHO/AREA/B.ZIP"), kDosOk);
  EXPECT_EQ(file.Close(), kDosOk);
  EXPECT_TRUE(PathExists(tmp / "Echo/Area/B.ZIP"));
  EXPECT_EQ(ListDir(tmp / "old/area"), std::vector<std::string>{"a.zip"});
}

TYPED_TEST(HostContractTest, MakeDirFailsWhenTakenInAnyCase) {
  TempDir& tmp = this->tmp_;
  EXPECT_EQ(this->host_.LongMakeDir(tmp / "NEWS"), kDosOk);
  EXPECT_TRUE(IsDirectory(tmp / "NEWS"));
  EXPECT_EQ(this->host_.LongMakeDir(tmp / "news"), kDosAccessDenied);
  WriteFileBytes(tmp / "file", "");
  EXPECT_EQ(this->host_.LongMakeDir(tmp / "FILE"), kDosAccessDenied);
  EXPECT_EQ(ListDir(tmp.path()), (std::vector<std::string>{"NEWS", "file"}));
}

// A second name keeps the file when the first is erased, never takes a
// name in use, and is refused across file systems for the caller to copy.
TYPED_TEST(HostContractTest, LinkGivesASecondNameOfTheSameFile) {
  TempDir& tmp = this->tmp_;
  Dos& host = this->host_;
  WriteFileBytes(tmp / "Area.ZIP", "data");
  MakeDirs(tmp / "out");
  EXPECT_EQ(host.LinkFile(tmp / "area.zip", tmp / "out/AREA.ZIP"), kDosOk);
  EXPECT_EQ(host.LinkFile(tmp / "area.zip", tmp / "out/area.zip"), kDosFileExists);
  EXPECT_EQ(host.LinkFile(tmp / "missing", tmp / "out/missing"), kDosFileNotFound);
  EXPECT_EQ(host.EraseFile(tmp / "Area.ZIP"), kDosOk);
  EXPECT_EQ(ReadFileBytes(tmp / "out/AREA.ZIP"), "data");
  const std::string other = OtherFileSystemParent(tmp.path());
  if (other.empty()) return;
  TempDir elsewhere(other);
  EXPECT_EQ(host.LinkFile(tmp / "out/AREA.ZIP", elsewhere / "AREA.ZIP"), kDosNotSameDevice);
  EXPECT_FALSE(PathExists(elsewhere / "AREA.ZIP"));
}

// The services for Korven's own names do what the plain ones do, on the
// path as given; where letter cases differ, another spelling is another
// name.
TYPED_TEST(HostContractTest, AsSpelledServicesMakeTheNameGiven) {
  TempDir& tmp = this->tmp_;
  Dos& host = this->host_;
  WriteFileBytes(tmp / "stored.zip", "data");
  EXPECT_EQ(host.MakeDirAsSpelled(tmp / "SPOOL"), kDosOk);
  EXPECT_EQ(host.MakeDirAsSpelled(tmp / "SPOOL"), kDosAccessDenied);
  EXPECT_EQ(host.MakeDirAsSpelled(tmp / "none/SPOOL"), kDosPathNotFound);
  ASSERT_EQ(host.MakeDirAsSpelled(tmp / "SPOOL/00"), kDosOk);

  DosHandle handle = kNoHandle;
  ASSERT_EQ(host.CreateNewFileAsSpelled(tmp / "SPOOL/A.TIC", handle), kDosOk);
  EXPECT_EQ(this->Write(handle, "ticket"), 6u);
  EXPECT_EQ(host.CloseFile(handle), kDosOk);
  EXPECT_EQ(host.CreateNewFileAsSpelled(tmp / "SPOOL/A.TIC", handle), kDosFileExists);
  EXPECT_EQ(handle, kNoHandle);
  EXPECT_EQ(host.CreateNewFileAsSpelled(tmp / "none/A.TIC", handle), kDosPathNotFound);
  EXPECT_EQ(handle, kNoHandle);

  EXPECT_EQ(host.LinkFileAsSpelled(tmp / "stored.zip", tmp / "SPOOL/00/stored.zip"), kDosOk);
  EXPECT_EQ(host.LinkFileAsSpelled(tmp / "stored.zip", tmp / "SPOOL/00/stored.zip"),
            kDosFileExists);
  EXPECT_EQ(host.LinkFileAsSpelled(tmp / "missing", tmp / "SPOOL/00/missing"), kDosFileNotFound);
  EXPECT_EQ(host.LinkFileAsSpelled(tmp / "stored.zip", tmp / "none/stored.zip"), kDosPathNotFound);
  EXPECT_EQ(host.EraseFile(tmp / "stored.zip"), kDosOk);
  EXPECT_EQ(ReadFileBytes(tmp / "SPOOL/00/stored.zip"), "data");

  EXPECT_EQ(host.CommitFilesAsSpelled({}), kDosOk);
  EXPECT_EQ(host.CommitFilesAsSpelled({tmp / "SPOOL/A.TIC", tmp / "SPOOL/00/stored.zip"}), kDosOk);
  EXPECT_NE(host.CommitFilesAsSpelled({tmp / "SPOOL/missing"}), kDosOk);
  EXPECT_EQ(ReadFileBytes(tmp / "SPOOL/A.TIC"), "ticket");
#ifndef _WIN32
  EXPECT_EQ(host.MakeDirAsSpelled(tmp / "spool"), kDosOk);
  EXPECT_EQ(host.CreateNewFileAsSpelled(tmp / "SPOOL/a.tic", handle), kDosOk);
  EXPECT_EQ(host.CloseFile(handle), kDosOk);
  EXPECT_EQ(ListDir(tmp / "SPOOL"), (std::vector<std::string>{"00", "A.TIC", "a.tic"}));
  // A symbolic link is no ordinary file to give a second name.
  ASSERT_EQ(::symlink((tmp / "SPOOL/A.TIC").c_str(), (tmp / "ln").c_str()), 0);
  EXPECT_EQ(host.LinkFileAsSpelled(tmp / "ln", tmp / "SPOOL/ln"), kDosAccessDenied);
#endif
}

TYPED_TEST(HostContractTest, RenamesNeverReplaceAndReplacesDoInOneStep) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  WriteFileBytes(tmp / "a", "old");
  WriteFileBytes(tmp / "B", "keep");
  EXPECT_EQ(dos.Rename(tmp / "a", tmp / "b"), kDosAccessDenied);
  EXPECT_EQ(dos.Rename(tmp / "A", tmp / "B"), kDosAccessDenied);
  EXPECT_EQ(ReadFileBytes(tmp / "a"), "old");
  EXPECT_EQ(ReadFileBytes(tmp / "B"), "keep");
  ASSERT_EQ(dos.LongMakeDir(tmp / "d"), kDosOk);
  EXPECT_EQ(dos.Rename(tmp / "A", tmp / "D/moved"), kDosOk);
  EXPECT_EQ(ReadFileBytes(tmp / "d/moved"), "old");
  EXPECT_EQ(dos.ReplaceFile(tmp / "d/MOVED", tmp / "b"), kDosOk);
  EXPECT_EQ(this->ReadAll(tmp / "B"), "old");
  EXPECT_FALSE(PathExists(tmp / "d/moved"));
  // Never a directory, either way; a directory renames as a file does.
  WriteFileBytes(tmp / "other", "other");
  EXPECT_EQ(dos.ReplaceFile(tmp / "other", tmp / "d"), kDosAccessDenied);
  EXPECT_EQ(dos.ReplaceFile(tmp / "d", tmp / "other"), kDosAccessDenied);
  EXPECT_EQ(dos.Rename(tmp / "D", tmp / "e"), kDosOk);
  EXPECT_TRUE(IsDirectory(tmp / "e"));
  EXPECT_EQ(ReadFileBytes(tmp / "other"), "other");
}

TYPED_TEST(HostContractTest, ReplaceAsSpelledEndsWithTheSpellingGiven) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  WriteFileBytes(tmp / "arc.zip", "old");
  WriteFileBytes(tmp / "new", "new");
  // Resolved once first, so that a host remembering names shows it here.
  EXPECT_EQ(this->ReadAll(tmp / "ARC.ZIP"), "old");
  ASSERT_EQ(dos.ReplaceFileAsSpelled(tmp / "NEW", tmp / "ARC.ZIP"), kDosOk);
  std::set<std::string> names = this->FindAll(tmp / "*");
  if (!CaseOnlyRenameIsIgnored()) {
    EXPECT_EQ(names.count("ARC.ZIP"), 1u);
  }
  EXPECT_EQ(names.count("new"), 0u);
  EXPECT_EQ(this->ReadAll(tmp / "ARC.ZIP"), "new");
  if (kWindowsHost) {
    // Letter case ignored: the older spelling was the entry replaced.
    EXPECT_EQ(names.size(), 1u);
  } else {
    // Letter cases told apart: the older spelling stays beside it.
    EXPECT_EQ(names, (std::set<std::string>{"ARC.ZIP", "arc.zip"}));
    EXPECT_EQ(this->ReadAll(tmp / "arc.zip"), "old");
  }
  // A file of the very spelling is replaced; a directory never.
  WriteFileBytes(tmp / "newer", "newer");
  EXPECT_EQ(dos.ReplaceFileAsSpelled(tmp / "newer", tmp / "ARC.ZIP"), kDosOk);
  EXPECT_EQ(this->ReadAll(tmp / "ARC.ZIP"), "newer");
  ASSERT_EQ(dos.LongMakeDir(tmp / "D"), kDosOk);
  EXPECT_EQ(dos.ReplaceFileAsSpelled(tmp / "ARC.ZIP", tmp / "D"), kDosAccessDenied);
  EXPECT_EQ(dos.ReplaceFileAsSpelled(tmp / "ARC.ZIP", tmp / "none/ARC.ZIP"), kDosPathNotFound);
  EXPECT_EQ(this->ReadAll(tmp / "ARC.ZIP"), "newer");
}

TYPED_TEST(HostContractTest, EraseAsSpelledNeverErasesAnotherSpelling) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  WriteFileBytes(tmp / "ARC.ZIP", "new");
  // Resolved once first, so that a host remembering names shows it here.
  EXPECT_EQ(this->ReadAll(tmp / "arc.zip"), "new");
  EXPECT_EQ(dos.EraseFileAsSpelled(tmp / "arc.zip"), kDosFileNotFound);
  EXPECT_EQ(this->ReadAll(tmp / "ARC.ZIP"), "new");
  EXPECT_EQ(dos.EraseFileAsSpelled(tmp / "none/ARC.ZIP"), kDosPathNotFound);
  SetReadOnly(tmp / "ARC.ZIP", true);
  EXPECT_EQ(dos.EraseFileAsSpelled(tmp / "ARC.ZIP"), kDosAccessDenied);
  SetReadOnly(tmp / "ARC.ZIP", false);
  EXPECT_EQ(dos.EraseFileAsSpelled(tmp / "ARC.ZIP"), kDosOk);
  EXPECT_TRUE(this->FindAll(tmp / "*").empty());
}

TYPED_TEST(HostContractTest, RenameToAnotherFileSystemSaysNotSameDevice) {
  TempDir& tmp = this->tmp_;
  const std::string parent = OtherFileSystemParent(tmp.path());
  if (parent.empty()) GTEST_SKIP() << "no other file system beside " << tmp.path();
  TempDir other(parent);
  WriteFileBytes(tmp / "a", "x");
  EXPECT_EQ(this->host_.Rename(tmp / "a", other / "a"), kDosNotSameDevice);
  EXPECT_TRUE(PathExists(tmp / "a"));
}

TYPED_TEST(HostContractTest, ReadOnlyIsKeptForEveryUser) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  WriteFileBytes(tmp / "ro.txt", "data");
  SetReadOnly(tmp / "ro.txt", true);
  DosHandle handle = 7;
  EXPECT_EQ(dos.OpenFile(tmp / "RO.TXT", OpenMode::kReadWrite, handle), kDosAccessDenied);
  EXPECT_EQ(handle, kNoHandle);
  EXPECT_EQ(dos.OpenFile(tmp / "ro.txt", OpenMode::kAppend, handle), kDosAccessDenied);
  EXPECT_EQ(dos.OpenRegularFile(tmp / "ro.txt", OpenMode::kAppend, handle), kDosAccessDenied);
  EXPECT_EQ(dos.OpenOrCreateAppending(tmp / "ro.txt", handle), kDosAccessDenied);
  EXPECT_EQ(handle, kNoHandle);
  EXPECT_EQ(dos.EraseFile(tmp / "ro.txt"), kDosAccessDenied);
  WriteFileBytes(tmp / "new", "new");
  EXPECT_EQ(ReadFileBytes(tmp / "ro.txt"), "data");
  EXPECT_FALSE(FileExists(dos, tmp / "ro.txt"));
  // Reading and renaming are allowed.
  EXPECT_EQ(this->ReadAll(tmp / "RO.TXT"), "data");
  ASSERT_EQ(dos.OpenRegularFile(tmp / "ro.txt", OpenMode::kRead, handle), kDosOk);
  EXPECT_EQ(dos.CloseFile(handle), kDosOk);
  EXPECT_EQ(dos.Rename(tmp / "ro.txt", tmp / "ro2.txt"), kDosOk);
}

TYPED_TEST(HostContractTest, DirectoriesAreNoFiles) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  ASSERT_EQ(dos.LongMakeDir(tmp / "d"), kDosOk);
  DosHandle handle = 7;
  EXPECT_EQ(dos.OpenFile(tmp / "D", OpenMode::kRead, handle), kDosAccessDenied);
  EXPECT_EQ(handle, kNoHandle);
  EXPECT_EQ(dos.OpenRegularFile(tmp / "d", OpenMode::kRead, handle), kDosAccessDenied);
  EXPECT_EQ(dos.OpenOrCreateAppending(tmp / "d", handle), kDosAccessDenied);
  EXPECT_EQ(dos.CreateNewFile(tmp / "d", handle), kDosFileExists);
  EXPECT_EQ(handle, kNoHandle);
  EXPECT_EQ(dos.EraseFile(tmp / "d"), kDosAccessDenied);
  EXPECT_FALSE(FileExists(dos, tmp / "d"));
  EXPECT_TRUE(IsDirectory(tmp / "d"));
}

TYPED_TEST(HostContractTest, AttributesTellFilesFromDirectories) {
  TempDir& tmp = this->tmp_;
  WriteFileBytes(tmp / "plain", "x");
  WriteFileBytes(tmp / "fixed", "x");
  SetReadOnly(tmp / "fixed", true);
  WriteFileBytes(tmp / ".dot", "");
  ASSERT_EQ(this->host_.LongMakeDir(tmp / "dir"), kDosOk);
  const struct {
    const char* name;
    std::uint16_t attributes;
  } cases[] = {
      {"PLAIN", kAttrArchive},
      {"fixed", kAttrArchive | kAttrReadOnly},
      {".dot", kAttrArchive | kAttrHidden},
      {"Dir", kAttrDirectory},
  };
  for (const auto& c : cases) {
    std::uint16_t attributes = 0;
    ASSERT_EQ(this->host_.GetFileAttributes(tmp / c.name, attributes), kDosOk) << c.name;
    EXPECT_EQ(attributes, c.attributes) << c.name;
  }
}

TYPED_TEST(HostContractTest, CreateNewFailsForAnyTakenName) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  WriteFileBytes(tmp / "taken", "keep");
  DosHandle handle = 7;
  EXPECT_EQ(dos.CreateNewFile(tmp / "TAKEN", handle), kDosFileExists);
  EXPECT_EQ(handle, kNoHandle);
  EXPECT_EQ(ReadFileBytes(tmp / "taken"), "keep");
  ASSERT_EQ(dos.CreateNewFile(tmp / "fresh", handle), kDosOk);
  EXPECT_EQ(this->Write(handle, "abc"), 3u);
  EXPECT_EQ(dos.CloseFile(handle), kDosOk);
  EXPECT_EQ(ListDir(tmp.path()), (std::vector<std::string>{"fresh", "taken"}));
  EXPECT_EQ(ReadFileBytes(tmp / "fresh"), "abc");
}

// A handle after its close, or after a failed call on it.
TYPED_TEST(HostContractTest, HandlesAfterCloseAndAfterAFailedCall) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  WriteFileBytes(tmp / "file", "abc");
  DosHandle handle = kNoHandle;
  ASSERT_EQ(dos.OpenFile(tmp / "file", OpenMode::kRead, handle), kDosOk);
  // A write through a handle that only reads fails and leaves it usable.
  std::size_t written = 9;
  EXPECT_NE(dos.WriteFile(handle, "x", 1, written), kDosOk);
  EXPECT_EQ(written, 0u);
  ASSERT_EQ(dos.SeekFile(handle, 0), kDosOk);
  EXPECT_EQ(this->Read(handle), "abc");
  // Committed through a handle that only reads, too.
  EXPECT_EQ(dos.CommitFile(handle), kDosOk);
  EXPECT_EQ(dos.CloseFile(handle), kDosOk);
  EXPECT_EQ(dos.CloseFile(handle), kDosInvalidHandle);
  char data[4];
  std::size_t got = 0;
  EXPECT_EQ(dos.ReadFile(handle, data, sizeof data, got), kDosInvalidHandle);
  EXPECT_EQ(dos.CommitFile(handle), kDosInvalidHandle);
  EXPECT_EQ(ReadFileBytes(tmp / "file"), "abc");
}

// Reads stop at the file's end: no earlier than where it ended at the open
// or at this handle's own last write or cut, no later than where it ends.
TYPED_TEST(HostContractTest, ReadsStopAtTheFilesEnd) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  WriteFileBytes(tmp / "file", "0123456789");
  DosFile reader(dos);
  ASSERT_EQ(reader.Open(tmp / "FILE", OpenMode::kRead), kDosOk);
  {
    DosFile other(dos);
    ASSERT_EQ(other.OpenOrCreateForAppend(tmp / "file"), kDosOk);
    EXPECT_EQ(this->Write(other.handle(), "ab"), 2u);
  }
  std::int64_t size = 0;
  ASSERT_EQ(dos.FileSize(reader.handle(), size), kDosOk);
  EXPECT_TRUE(size == 10 || size == 12) << size;
  const std::string read = this->Read(reader.handle());
  EXPECT_EQ(static_cast<std::int64_t>(read.size()), size);
  EXPECT_EQ(read.substr(0, 10), "0123456789");
  char data[8];
  std::size_t got = 0;
  ASSERT_EQ(dos.ReadFileAt(reader.handle(), 8, data, sizeof data, got), kDosOk);
  EXPECT_EQ(static_cast<std::int64_t>(got), size - 8);
  EXPECT_EQ(std::string(data, 2), "89");
  EXPECT_EQ(this->Read(reader.handle()), "") << "the position stayed at the end";

  // A handle's own writes and cuts are read back, and a write beyond the
  // end fills the gap with zeros.
  DosFile writer(dos);
  ASSERT_EQ(writer.Open(tmp / "file", OpenMode::kReadWrite), kDosOk);
  ASSERT_EQ(dos.SeekFile(writer.handle(), 14), kDosOk);
  EXPECT_EQ(this->Write(writer.handle(), "end"), 3u);
  ASSERT_EQ(dos.SeekFile(writer.handle(), 10), kDosOk);
  EXPECT_EQ(this->Read(writer.handle()), std::string("ab\0\0end", 7));
  ASSERT_EQ(dos.TruncateFile(writer.handle(), 4), kDosOk);
  ASSERT_EQ(dos.FileSize(writer.handle(), size), kDosOk);
  EXPECT_EQ(size, 4);
  ASSERT_EQ(dos.SeekFile(writer.handle(), 0), kDosOk);
  EXPECT_EQ(this->Read(writer.handle()), "0123");
  ASSERT_EQ(dos.TruncateFile(writer.handle(), 6), kDosOk);
  EXPECT_EQ(this->Read(writer.handle()), std::string("\0\0", 2)) << "a cut leaves the position";
  EXPECT_EQ(ReadFileBytes(tmp / "file"), std::string("0123\0\0", 6));
}

// A view hands the bytes asked for from any offset, in pieces that follow
// each other; a range past the end hands nothing. A file cut while it is
// viewed is a read fault, never the end of the process.
TYPED_TEST(HostContractTest, ViewsHandTheBytesAskedForAndReportAFileCut) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  std::string bytes(3 * 1024 * 1024 + 5, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  WriteFileBytes(tmp / "file", bytes);
  DosFile reader(dos);
  ASSERT_EQ(reader.Open(tmp / "FILE", OpenMode::kRead), kDosOk);
  std::string seen;
  auto view = [&](std::int64_t offset, std::size_t count) {
    seen.clear();
    return dos.ViewFileAt(reader.handle(), offset, count,
                          [&seen](const unsigned char* data, std::size_t n) {
                            seen.append(reinterpret_cast<const char*>(data), n);
                          });
  };
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  const struct {
    std::int64_t offset;
    std::size_t count;
    DosStatus status;
  } cases[] = {
      {0, bytes.size(), kDosOk}, {4097, 300000, kDosOk},       {size - 3, 3, kDosOk},
      {size, 0, kDosOk},         {size - 2, 3, kDosReadFault}, {size + 1, 1, kDosReadFault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset) + " count " + std::to_string(c.count));
    EXPECT_EQ(view(c.offset, c.count), c.status);
    const std::string wanted =
        c.status == kDosOk ? bytes.substr(static_cast<std::size_t>(c.offset), c.count) : "";
    EXPECT_TRUE(seen == wanted) << seen.size() << " bytes seen";
  }

  DosFile cutter(dos);
  ASSERT_EQ(cutter.Open(tmp / "file", OpenMode::kReadWrite), kDosOk);
  std::uint64_t sum = 0;
  const DosStatus cut = dos.ViewFileAt(reader.handle(), 0, bytes.size(),
                                       [&](const unsigned char* data, std::size_t n) {
                                         if (sum == 0) {
                                           EXPECT_EQ(dos.TruncateFile(cutter.handle(), 0), kDosOk);
                                         }
                                         for (std::size_t i = 0; i < n; ++i) sum += data[i] + 1u;
                                       });
  EXPECT_EQ(cut, kDosReadFault);
  EXPECT_GT(sum, 0u);

  const DosHandle closed = reader.handle();
  ASSERT_EQ(reader.Close(), kDosOk);
  EXPECT_EQ(dos.ViewFileAt(closed, 0, 10, [](const unsigned char*, std::size_t) {}),
            kDosInvalidHandle);
}

// Another run, or logrotate's copytruncate, changes the file while it is
// open: what this writer adds lands after it, never over it.
TYPED_TEST(HostContractTest, AppendingWritesLandAtTheEndWhateverOthersDid) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  DosHandle first = kNoHandle, second = kNoHandle;
  ASSERT_EQ(dos.OpenOrCreateAppending(tmp / "KORVEN.LOG", first), kDosOk);
  ASSERT_EQ(dos.OpenFile(tmp / "korven.log", OpenMode::kAppend, second), kDosOk);
  this->Write(first, "one ");
  this->Write(second, "two ");
  this->Write(first, "three");
  // Reading starts where the handle is; cutting works on an appending handle.
  ASSERT_EQ(dos.SeekFile(first, 0), kDosOk);
  EXPECT_EQ(this->Read(first), "one two three");
  EXPECT_EQ(dos.TruncateFile(first, 0), kDosOk);
  this->Write(second, "!");
  EXPECT_EQ(dos.CloseFile(first), kDosOk);
  EXPECT_EQ(dos.CloseFile(second), kDosOk);
  EXPECT_EQ(ListDir(tmp.path()), std::vector<std::string>{"KORVEN.LOG"});
  EXPECT_EQ(ReadFileBytes(tmp / "KORVEN.LOG"), "!");
  // An existing file is never emptied.
  ASSERT_EQ(dos.OpenOrCreateAppending(tmp / "korven.log", first), kDosOk);
  this->Write(first, "?");
  EXPECT_EQ(dos.CloseFile(first), kDosOk);
  EXPECT_EQ(ReadFileBytes(tmp / "KORVEN.LOG"), "!?");
}

TYPED_TEST(HostContractTest, AppendCutsCtrlZInTheLast128Bytes) {
  TempDir& tmp = this->tmp_;
  const struct {
    std::string before, after;
  } cases[] = {
      {"abc\x1a", "abcX"},
      {"abc\x1a\x1a junk", "abcX"},
      {"abc", "abcX"},
      {"", "X"},
      // A Ctrl-Z further back than 128 bytes stays.
      {std::string("a\x1a") + std::string(200, 'b'),
       std::string("a\x1a") + std::string(200, 'b') + "X"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(tmp / "log", c.before);
    DosFile file(this->host_);
    ASSERT_EQ(file.OpenOrCreateForAppend(tmp / "LOG"), kDosOk);
    this->Write(file.handle(), "X");
    EXPECT_EQ(file.Close(), kDosOk);
    EXPECT_EQ(ReadFileBytes(tmp / "log"), c.after) << c.before.substr(0, 20);
  }
}

// A list this run appended to last is taken to end where that append left
// it, and its tail is not read again; any other size is looked at. Each
// round opens the list anew, as each ticket does.
TYPED_TEST(HostContractTest, TextEndIsCutUnlessTheFileIsWhereTheRunLeftIt) {
  TempDir& tmp = this->tmp_;
  for (std::int64_t known_end : {std::int64_t{4}, std::int64_t{-1}, std::int64_t{3}}) {
    WriteFileBytes(tmp / "list", "abc\x1a");
    DosFile file(this->host_);
    ASSERT_EQ(file.OpenRegular(tmp / "LIST", OpenMode::kAppend), kDosOk);
    std::int64_t end = 0;
    ASSERT_EQ(file.CutEndOfText(known_end, end), kDosOk);
    this->Write(file.handle(), "X");
    EXPECT_EQ(file.Close(), kDosOk);
    EXPECT_EQ(end, known_end == 4 ? 4 : 3) << known_end;
    EXPECT_EQ(ReadFileBytes(tmp / "list"), known_end == 4 ? "abc\x1aX" : "abcX") << known_end;
  }
}

// A file erased through its handle loses its name at once, in any letter
// case; a read-only file, or one whose name has gone, stays as it was.
TYPED_TEST(HostContractTest, EraseOpenFileErasesTheNameAndGivesTheHandleUp) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  const struct {
    std::string name, asked;
    bool read_only;
    DosStatus status;
  } cases[] = {
      {"A.TIC", "A.TIC", false, kDosOk},
      {"b.tic", "B.TIC", false, kDosOk},
      {"C.TIC", "C.TIC", true, kDosAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(tmp / c.name, "ticket");
    SetReadOnly(tmp / c.name, c.read_only);
    DosFile file(dos);
    ASSERT_EQ(file.OpenRegular(tmp / c.asked, OpenMode::kRead), kDosOk);
    EXPECT_EQ(dos.EraseOpenFile(file.Release(), tmp / c.asked), c.status);
    dos.WaitForClosedFiles();
    EXPECT_EQ(PathExists(tmp / c.name), c.status != kDosOk);
    SetReadOnly(tmp / c.name, false);
  }
  WriteFileBytes(tmp / "D.TIC", "ticket");
  DosFile file(dos);
  ASSERT_EQ(file.OpenRegular(tmp / "D.TIC", OpenMode::kRead), kDosOk);
  TypeParam other;
  ASSERT_EQ(other.EraseFile(tmp / "D.TIC"), kDosOk);
  EXPECT_EQ(dos.EraseOpenFile(file.Release(), tmp / "D.TIC"), kDosFileNotFound);
  dos.WaitForClosedFiles();
}

TYPED_TEST(HostContractTest, DirectoriesAreRemovedOnlyEmptyAndCommitted) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  ASSERT_EQ(dos.LongMakeDir(tmp / "full"), kDosOk);
  WriteFileBytes(tmp / "full/x", "x");
  ASSERT_EQ(dos.LongMakeDir(tmp / "empty"), kDosOk);
  EXPECT_EQ(dos.CommitDirectory(tmp / "FULL"), kDosOk);
  EXPECT_EQ(dos.CommitDirectory(tmp.path()), kDosOk);
  EXPECT_EQ(dos.LongRemoveDir(tmp / "full"), kDosAccessDenied);
  EXPECT_EQ(dos.LongRemoveDir(tmp / "EMPTY"), kDosOk);
  EXPECT_FALSE(PathExists(tmp / "empty"));
  EXPECT_TRUE(PathExists(tmp / "full/x"));
}

TYPED_TEST(HostContractTest, PathsLongerThan260Characters) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  std::string directory = tmp / std::string(120, 'a');
  ASSERT_EQ(dos.LongMakeDir(directory), kDosOk);
  directory += "\\" + std::string(120, 'b');
  ASSERT_EQ(dos.LongMakeDir(directory), kDosOk);
  const std::string name = std::string(60, 'c') + ".TXT";
  const std::string file = directory + "/" + name;
  ASSERT_GT(file.size(), 300u);
  DosHandle handle = kNoHandle;
  ASSERT_EQ(dos.CreateNewFile(file, handle), kDosOk);
  this->Write(handle, "deep");
  EXPECT_EQ(dos.CloseFile(handle), kDosOk);
  EXPECT_EQ(this->ReadAll(file), "deep");
  EXPECT_EQ(this->FindAll(directory + "\\*.txt"), std::set<std::string>{name});
  const std::string spelled = ShortPathName(dos, file);
  EXPECT_EQ(spelled.substr(spelled.size() - name.size()), name);
  EXPECT_EQ(dos.Rename(file, directory + "\\moved"), kDosOk);
  EXPECT_EQ(dos.EraseFile(directory + "\\MOVED"), kDosOk);
  EXPECT_EQ(dos.LongRemoveDir(directory), kDosOk);
}

TYPED_TEST(HostContractTest, DirectoryLockExcludesEveryOtherHolderUntilGivenUp) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  ASSERT_EQ(dos.LongMakeDir(tmp / "in"), kDosOk);
  TypeParam other_run;
  DosHandle first = kNoHandle, second = 7;
  ASSERT_EQ(dos.TryLockDirectory(tmp / "IN", first), kDosOk);
  EXPECT_EQ(ListDir(tmp / "in"), std::vector<std::string>{});
  EXPECT_EQ(other_run.TryLockDirectory(tmp / "in/", second), kDosLockViolation);
  EXPECT_EQ(dos.TryLockDirectory(tmp / "in", second), kDosLockViolation);
  EXPECT_EQ(second, kNoHandle);
  EXPECT_EQ(dos.CloseFile(first), kDosOk);
  ASSERT_EQ(other_run.TryLockDirectory(tmp / "in", second), kDosOk);
  EXPECT_EQ(other_run.CloseFile(second), kDosOk);
  EXPECT_EQ(dos.TryLockDirectory(tmp / "gone", second), kDosFileNotFound);
}

TYPED_TEST(HostContractTest, HostFacts) {
  TempDir& tmp = this->tmp_;
  auto& dos = this->host_;
  int code = -1;
  EXPECT_EQ(dos.ExecuteCommand("exit 7", code), kDosOk);
  EXPECT_EQ(code, 7);
  EXPECT_GT(dos.LargestFreeBlock(), 145126u);
  EXPECT_TRUE(PathExists(dos.ProgramPath())) << dos.ProgramPath();
  WriteFileBytes(tmp / "KORVEN.CTL", "[Paths]\r\n");
  WriteFileBytes(tmp / "read-only.ctl", "");
  SetReadOnly(tmp / "read-only.ctl", true);
  ASSERT_EQ(dos.LongMakeDir(tmp / "dir"), kDosOk);
  EXPECT_EQ(dos.UnreadableFileReason(tmp / "KORVEN.CTL"), "");
  EXPECT_EQ(dos.UnreadableFileReason(tmp / "read-only.ctl"), "");
  EXPECT_EQ(dos.UnreadableFileReason(tmp / "dir"), "Is a directory");
  EXPECT_EQ(dos.UnreadableFileReason(tmp / "missing.ctl"), MissingFileReason());
  EXPECT_EQ(dos.UnreadableFileReason(""), MissingFileReason());
  EXPECT_GE(dos.Now().year, 2024);
  dos.DisableBreak();
  EXPECT_FALSE(dos.StopRequested());
}

}  // namespace
