#include "dos/name_resolver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "testing/test_hosts.h"

namespace {

// The resolver's three ways of running: nothing kept; listings kept and
// checked against their directories' modification times; listings kept
// current by the watch.
struct Mode {
  const char* label;
  bool keep_listings;
  bool watch;
};
constexpr Mode kModes[] = {
    {"nothing kept", false, false},
    {"listings by modification time", true, false},
    {"listings watched", true, true},
};

class NameResolverTest : public ::testing::TestWithParam<Mode> {
 protected:
  NameResolverTest() : resolver(GetParam().keep_listings, GetParam().watch) {}

  // Makes path behind the resolver's back and leaves its directory's
  // modification time as it was, as a change within the time's
  // granularity would.
  static void MakeUnseen(const std::string& directory, const std::string& name) {
    struct stat before;
    ASSERT_EQ(::stat(directory.c_str(), &before), 0);
    WriteFileBytes(directory + name, "");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, directory.c_str(), times, 0), 0);
  }

  TempDir tmp;
  NameResolver resolver;
};

INSTANTIATE_TEST_SUITE_P(Modes, NameResolverTest, ::testing::ValuesIn(kModes),
                         [](const auto& mode) {
                           std::string name = mode.param.label;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

TEST_P(NameResolverTest, ExistingEntriesInEveryLetterCase) {
  MakeDirs(tmp / "Area");
  WriteFileBytes(tmp / "Area/mixed.Zip", "");
  WriteFileBytes(tmp / "Area/BOTH.ZIP", "");
  WriteFileBytes(tmp / "Area/both.zip", "");
  WriteFileBytes(tmp / "Area/Two.txt", "");
  WriteFileBytes(tmp / "Area/two.txt", "");
  // "Привет" in CP866, lower case on disk, asked for in upper case.
  WriteFileBytes(tmp / "Area/\xAF\xE0\xA8\xA2\xA5\xE2", "");
  const struct {
    std::string asked, found;
  } cases[] = {
      {"AREA/MIXED.ZIP", "Area/mixed.Zip"},
      {"area\\mixed.zip", "Area/mixed.Zip"},
      // The exact spelling first, then the upper-case one, then the first
      // in byte order.
      {"Area/both.zip", "Area/both.zip"},
      {"Area/Both.Zip", "Area/BOTH.ZIP"},
      {"Area/TWO.TXT", "Area/Two.txt"},
      {"AREA/\x8F\x90\x88\x82\x85\x92", "Area/\xAF\xE0\xA8\xA2\xA5\xE2"},
      {"area/", "Area/"},
      {"Area\\", "Area/"},
      {"area/mixed.zip/", ""},
      {"Area/missing", ""},
      {"missing/mixed.zip", ""},
  };
  for (const auto& c : cases) {
    const std::string found = resolver.ResolveExisting(tmp / c.asked);
    EXPECT_EQ(found, c.found.empty() ? "" : tmp / c.found) << c.asked;
  }
  EXPECT_EQ(resolver.ResolveExisting(""), "");
  struct stat info {};
  ASSERT_EQ(resolver.ResolveExisting(tmp / "AREA", &info), tmp / "Area");
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// Whether the directory of a missing entry was seen on the way: "file not
// found" against "path not found", without a further look.
TEST_P(NameResolverTest, ParentSeenTellsAMissingFileFromAMissingPath) {
  MakeDirs(tmp / "area");
  EXPECT_EQ(resolver.ResolveExisting(tmp / "AREA/missing.zip"), "");
  EXPECT_TRUE(resolver.ParentSeen());
  EXPECT_EQ(resolver.ResolveExisting(tmp / "missing/x.zip"), "");
  EXPECT_FALSE(resolver.ParentSeen());
  EXPECT_EQ(resolver.ResolveExisting(tmp / "missing/deeper/x.zip"), "");
  EXPECT_FALSE(resolver.ParentSeen());
}

TEST_P(NameResolverTest, NamesForCreatingKeepAnExistingSpelling) {
  MakeDirs(tmp / "Area");
  WriteFileBytes(tmp / "Area/files.bbs", "");
  EXPECT_EQ(resolver.ResolveForCreate(tmp / "AREA/FILES.BBS"), tmp / "Area/files.bbs");
  EXPECT_EQ(resolver.ResolveForCreate(tmp / "area/New.Zip"), tmp / "Area/New.Zip");
  EXPECT_EQ(resolver.ResolveForCreate(tmp / "AREA/"), tmp / "Area");
  EXPECT_EQ(resolver.ResolveForCreate(tmp / "missing/New.Zip"), "");
}

TEST_P(NameResolverTest, AsSpelledResolvesOnlyTheDirectory) {
  MakeDirs(tmp / "Area");
  WriteFileBytes(tmp / "Area/files.bbs", "");
  EXPECT_EQ(resolver.AsSpelled(tmp / "AREA/FILES.BBS"), tmp / "Area/FILES.BBS");
  EXPECT_EQ(resolver.AsSpelled(tmp / "area\\files.bbs"), tmp / "Area/files.bbs");
  EXPECT_EQ(resolver.AsSpelled(tmp / "Area/"), "");
  EXPECT_EQ(resolver.AsSpelled(tmp / "Area/.."), "");
  EXPECT_EQ(resolver.AsSpelled(tmp / "missing/files.bbs"), "");
}

// The changes made through the layer are reported to the resolver, and
// every mode finds them even where the directory's time does not move.
TEST_P(NameResolverTest, ReportedChangesAreFoundAtOnce) {
  const std::string area = tmp / "area/";
  MakeDirs(area);
  EXPECT_EQ(resolver.ResolveExisting(area + "OLD.ZIP"), "");
  resolver.BeforeChange(area + "old.zip");
  MakeUnseen(area, "old.zip");
  resolver.Added(area + "old.zip");
  EXPECT_EQ(resolver.ResolveExisting(area + "OLD.ZIP"), area + "old.zip");

  resolver.BeforeChange(area + "old.zip");
  struct stat before;
  ASSERT_EQ(::stat(area.c_str(), &before), 0);
  ASSERT_EQ(std::rename((area + "old.zip").c_str(), (area + "new.zip").c_str()), 0);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, area.c_str(), times, 0), 0);
  resolver.Removed(area + "old.zip");
  resolver.Added(area + "new.zip");
  EXPECT_EQ(resolver.ResolveExisting(area + "OLD.ZIP"), "");
  EXPECT_EQ(resolver.ResolveExisting(area + "NEW.ZIP"), area + "new.zip");
  EXPECT_EQ(resolver.ResolveForCreate(area + "NEW.ZIP"), area + "new.zip");
}

// Another process's change: found by every mode once the directory's time
// moves, and also when it does not by every mode but the one that trusts
// the time alone.
TEST_P(NameResolverTest, ChangesBehindItsBack) {
  const std::string area = tmp / "area/";
  MakeDirs(area);
  WriteFileBytes(area + "seen.zip", "");
  EXPECT_EQ(resolver.ResolveExisting(area + "SEEN.ZIP"), area + "seen.zip");
  EXPECT_EQ(resolver.ResolveExisting(area + "MISSING.ZIP"), "");
  struct stat before;
  ASSERT_EQ(::stat(area.c_str(), &before), 0);
  timespec later = before.st_mtim;
  later.tv_sec += 2;
  WriteFileBytes(area + "moved.zip", "");
  const timespec times[2] = {before.st_atim, later};
  ASSERT_EQ(::utimensat(AT_FDCWD, area.c_str(), times, 0), 0);
  EXPECT_EQ(resolver.ResolveExisting(area + "MOVED.ZIP"), area + "moved.zip");

  MakeUnseen(area, "unseen.zip");
  const bool trusts_time = GetParam().keep_listings && !GetParam().watch;
  EXPECT_EQ(resolver.ResolveExisting(area + "UNSEEN.ZIP"), trusts_time ? "" : area + "unseen.zip");
}

// A watching resolver lists a directory without a watch at its first look,
// so that a run looking at it once watches nothing; that listing is never
// taken again on the strength of the directory's time.
TEST_P(NameResolverTest, AChangeUnseenAfterTheFirstLook) {
  const std::string area = tmp / "area/";
  MakeDirs(area);
  WriteFileBytes(area + "first.zip", "");
  EXPECT_EQ(resolver.ResolveExisting(area + "FIRST.ZIP"), area + "first.zip");
  MakeUnseen(area, "second.zip");
  const bool trusts_time = GetParam().keep_listings && !GetParam().watch;
  EXPECT_EQ(resolver.ResolveExisting(area + "SECOND.ZIP"), trusts_time ? "" : area + "second.zip");
  MakeUnseen(area, "third.zip");
  EXPECT_EQ(resolver.ResolveExisting(area + "THIRD.ZIP"), trusts_time ? "" : area + "third.zip");
}

// A directory Korven made and renamed into place is watched from its first
// look: changes made behind its back after that look are still seen.
TEST_P(NameResolverTest, MadeDirectorySeesChangesAfterItsFirstLook) {
  const std::string stage = tmp / "stage";
  const std::string area = tmp / "area/";
  ASSERT_EQ(::mkdir(stage.c_str(), 0777), 0);
  resolver.MadeDirectory(stage);
  WriteFileBytes(stage + "/ECHOINFO.TXT", "");
  ASSERT_EQ(std::rename(stage.c_str(), (tmp / "area").c_str()), 0);
  resolver.RenamedDirectory(stage, tmp / "area");
  EXPECT_EQ(resolver.ResolveExisting(area + "echoinfo.txt"), area + "ECHOINFO.TXT");
  MakeUnseen(area, "second.zip");
  const bool trusts_time = GetParam().keep_listings && !GetParam().watch;
  EXPECT_EQ(resolver.ResolveExisting(area + "SECOND.ZIP"), trusts_time ? "" : area + "second.zip");
  ASSERT_EQ(std::remove((area + "ECHOINFO.TXT").c_str()), 0);
  EXPECT_EQ(resolver.ResolveExisting(area + "echoinfo.txt"), "");
}

// A directory found before that was moved away and made again, in another
// letter case, is looked up again from its parent.
TEST_P(NameResolverTest, DirectoryMadeAgainIsLookedUpAgain) {
  MakeDirs(tmp / "echo/area");
  WriteFileBytes(tmp / "echo/area/a.zip", "old");
  EXPECT_EQ(resolver.ResolveExisting(tmp / "ECHO/AREA/A.ZIP"), tmp / "echo/area/a.zip");
  EXPECT_EQ(resolver.ResolveExisting(tmp / "ECHO/AREA/MISSING"), "");
  ASSERT_EQ(std::rename((tmp / "echo").c_str(), (tmp / "old").c_str()), 0);
  MakeDirs(tmp / "Echo/Area");
  WriteFileBytes(tmp / "Echo/Area/a.zip", "new");
  EXPECT_EQ(resolver.ResolveExisting(tmp / "ECHO/AREA/A.ZIP"), tmp / "Echo/Area/a.zip");
  EXPECT_EQ(resolver.ResolveForCreate(tmp / "ECHO/AREA/B.ZIP"), tmp / "Echo/Area/B.ZIP");
}

}  // namespace
