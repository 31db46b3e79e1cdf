#include "store/files_bbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "store/staged_file.h"
#include "store/store_testing.h"
#include "testing/test_hosts.h"

namespace {

using FilesBbsTest = StoreTest;

const std::string kHeader =
    "\x45\x43\x48\x4F\x49\x4E\x46\x4F\x2E\x54\x58\x54\x20\x88\xAD\xE4"
    "\xAE\x70\xAC\xA0\xE6\xA8\xEF\x20\xAE\x20";

TEST_F(FilesBbsTest, NewListStartsWithHeaderOnlyWithEchoInfo) {
  for (bool echo_info : {true, false}) {
    SCOPED_TRACE(echo_info);
    settings_.CreateEchoInfo = echo_info;
    const std::string area = MakeArea(echo_info ? "WITH" : "WITHOUT");
    WriteFileBytes(area + "FOO.ZIP", "x");
    StoreTicket ticket = MakeTicket(echo_info ? "WITH" : "WITHOUT", "FOO.ZIP");
    ticket.Desc = "Some file";
    StoreContext run = Run();
    ticket.ErrorFlag = UpdateFilesBbs(run, Target(ticket), EntryOf(ticket)) != StoreStatus::kDone;

    EXPECT_FALSE(ticket.ErrorFlag);
    std::vector<std::string> expected = {"FOO.ZIP Some file"};
    if (echo_info) expected.insert(expected.begin(), kHeader + "WITH");
    EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), JoinLines(expected));
  }
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(FilesBbsTest, EntryIsCutContinuationLinesAreNotAndEmptySlotsAreSkipped) {
  settings_.CreateEchoInfo = false;
  const std::string area = MakeArea("AREA");
  StoreTicket ticket = MakeTicket("AREA", "FOO.ZIP");
  ticket.Desc = std::string(255, 'd');
  ticket.LDesc[0] = "first";
  ticket.LDesc[2] = std::string(255, 'l');
  ticket.LDesc[99] = "last";
  StoreContext run = Run();
  ticket.ErrorFlag = UpdateFilesBbs(run, Target(ticket), EntryOf(ticket)) != StoreStatus::kDone;

  EXPECT_EQ(CrLfLines(ReadFileBytes(area + "FILES.BBS")),
            (std::vector<std::string>{("FOO.ZIP " + ticket.Desc).substr(0, 255), " >first",
                                      " >" + std::string(255, 'l'), " >last"}));
}

// A file without a description is listed by its name alone, with its long
// description under it: a stored file missing from its list is one the BBS
// never shows.
TEST_F(FilesBbsTest, WithoutDescriptionTheNameAloneIsListed) {
  settings_.CreateEchoInfo = false;
  MakeArea("NEW");
  const std::string old_area = MakeArea("OLD");
  WriteFileBytes(old_area + "FILES.BBS", "FOO.ZIP old\r\n");
  for (const char* area : {"NEW", "OLD"}) {
    StoreTicket ticket = MakeTicket(area, "FOO.ZIP");
    ticket.LDesc[0] = "long description";
    StoreContext run = Run();
    ticket.ErrorFlag = UpdateFilesBbs(run, Target(ticket), EntryOf(ticket)) != StoreStatus::kDone;
    EXPECT_FALSE(ticket.ErrorFlag);
  }
  for (const char* area : {"NEW", "OLD"})
    EXPECT_EQ(ReadFileBytes(AreaPath(area) + "FILES.BBS"), "FOO.ZIP\r\n >long description\r\n")
        << area;
}

TEST_F(FilesBbsTest, ResentFileMovesToTheEndWithoutItsOldLines) {
  const std::string area = MakeArea("AREA");
  WriteFileBytes(area + "FOO.ZIP", "x");
  WriteFileBytes(area + "FILES.BBS", JoinLines({"foo.zip old", " >old more", "", "BAR.ARJ bar"}));
  StoreTicket ticket = MakeTicket("AREA", "FOO.ZIP");
  ticket.Desc = "new";
  ticket.LDesc[0] = "new more";
  StoreContext run = Run();
  ticket.ErrorFlag = UpdateFilesBbs(run, Target(ticket), EntryOf(ticket)) != StoreStatus::kDone;

  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"),
            JoinLines({"BAR.ARJ bar", "FOO.ZIP new", " >new more"}));
  EXPECT_EQ(ListDir(area), (std::vector<std::string>{"FILES.BBS", "FOO.ZIP"}));
}

// The list's entry of a file that is no longer in the area (deleted by
// hand, purged by the BBS) goes all the same: the list never names a file
// twice.
TEST_F(FilesBbsTest, StaleEntryGoesWhetherOrNotTheFileWasInTheArea) {
  const std::string area = MakeArea("AREA");
  WriteFileBytes(area + "FILES.BBS", "FOO.ZIP old\r\n\x1A");
  StoreTicket ticket = MakeTicket("AREA", "FOO.ZIP");
  ticket.Desc = "new";
  StoreContext run = Run();
  ticket.ErrorFlag = UpdateFilesBbs(run, Target(ticket), EntryOf(ticket)) != StoreStatus::kDone;

  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), "FOO.ZIP new\r\n");
}

// A file new in its list costs one open of the list, to append; the list
// is read for its index through that open.
TEST_F(FilesBbsTest, FileNewInTheAreaIsAppendedWithoutReadingTheList) {
  settings_.CreateEchoInfo = false;
  const std::string area = MakeArea("AREA");
  WriteFileBytes(area + "FOO.ZIP", "x");
  WriteFileBytes(area + "FILES.BBS", JoinLines({"BAR.ARJ bar", "BAZ.ARJ baz"}));
  OpenCountingDos counting(dos_);
  StoreContext run = Run(counting);
  StoreTarget target;
  ASSERT_TRUE(ResolveStoreTarget(run, "AREA", "FOO.ZIP", target));
  const std::string desc = "new";
  const ListEntry entry{desc, {}};

  EXPECT_EQ(UpdateFilesBbs(run, target, entry), StoreStatus::kDone);
  EXPECT_EQ(counting.opened, 1);
  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"),
            JoinLines({"BAR.ARJ bar", "BAZ.ARJ baz", "FOO.ZIP new"}));
}

// Lists are rewritten without a backup now; one that an older version left
// is the operator's and is neither in the way nor touched.
TEST_F(FilesBbsTest, LeftoverBackupNeitherBlocksNorIsTouched) {
  const std::string area = MakeArea("AREA");
  WriteFileBytes(area + "FOO.ZIP", "x");
  WriteFileBytes(area + "FILES.BBS", "FOO.ZIP old\r\n");
  WriteFileBytes(area + "FILES.BAK", "older\r\n");
  StoreTicket ticket = MakeTicket("AREA", "FOO.ZIP");
  ticket.Desc = "new";
  StoreContext run = Run();
  ticket.ErrorFlag = UpdateFilesBbs(run, Target(ticket), EntryOf(ticket)) != StoreStatus::kDone;

  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), "FOO.ZIP new\r\n");
  EXPECT_EQ(ReadFileBytes(area + "FILES.BAK"), "older\r\n");
  EXPECT_EQ(ListDir(area), (std::vector<std::string>{"FILES.BAK", "FILES.BBS", "FOO.ZIP"}));
}

// A read-only list is the operator's: it is never changed, whether or not
// it names the file.
TEST_F(FilesBbsTest, ReadOnlyListIsNeverModified) {
  for (bool names_the_file : {false, true}) {
    SCOPED_TRACE(names_the_file);
    const std::string area = MakeArea(names_the_file ? "NAMED" : "OTHER");
    WriteFileBytes(area + "FOO.ZIP", "x");
    const std::string list = names_the_file ? "FOO.ZIP old\r\n" : "BAR.ZIP bar\r\n";
    WriteFileBytes(area + "FILES.BBS", list);
    SetReadOnly(area + "FILES.BBS", true);
    StoreTicket ticket = MakeTicket(names_the_file ? "NAMED" : "OTHER", "FOO.ZIP");
    ticket.Desc = "new";
    StoreContext run = Run();
    ticket.ErrorFlag = UpdateFilesBbs(run, Target(ticket), EntryOf(ticket)) != StoreStatus::kDone;
    EXPECT_TRUE(ticket.ErrorFlag);
    EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), list);
    EXPECT_EQ(ListDir(area), (std::vector<std::string>{"FILES.BBS", "FOO.ZIP"}));
  }
  EXPECT_EQ(LogLines(), std::vector<std::string>(2, "!!! Error - Cannot modify FILES.BBS file !"));
}

// A list that is a directory or a link is no list to write: the ticket is
// set aside with the line, and neither it nor what a link leads to changes.
TEST_F(FilesBbsTest, ListThatIsNoOrdinaryFileIsNeverWritten) {
  const std::string elsewhere = node_.root() + "ELSEWHERE.BBS";
  WriteFileBytes(elsewhere, "A.ZIP a\r\n");
  MakeDirs(MakeArea("DIR") + "FILES.BBS");
  std::vector<std::string> areas{"DIR"};
  // Windows gives symbolic links to the privileged only.
  if (MakeSymlink(elsewhere, MakeArea("LINK") + "FILES.BBS"))
    areas.push_back("LINK");
  else
    ASSERT_TRUE(kWindowsHost);
  for (const std::string& area : areas) {
    SCOPED_TRACE(area);
    StoreTicket ticket = MakeTicket(area, "FOO.ZIP");
    ticket.Desc = "new";
    StoreContext run = Run();
    ticket.ErrorFlag = UpdateFilesBbs(run, Target(ticket), EntryOf(ticket)) != StoreStatus::kDone;
    EXPECT_TRUE(ticket.ErrorFlag);
    EXPECT_EQ(ListDir(AreaPath(area)), std::vector<std::string>{"FILES.BBS"});
  }
  EXPECT_EQ(ReadFileBytes(elsewhere), "A.ZIP a\r\n");
  EXPECT_EQ(LogLines(),
            std::vector<std::string>(areas.size(), "!!! Error - Cannot modify FILES.BBS file !"));
}

TEST_F(FilesBbsTest, ListSpelledInLowerCaseKeepsItsSpelling) {
  for (bool rewritten : {false, true}) {
    SCOPED_TRACE(rewritten);
    const std::string area = MakeArea(rewritten ? "REWRITTEN" : "APPENDED");
    WriteFileBytes(area + "FOO.ZIP", "x");
    WriteFileBytes(area + "files.bbs", rewritten ? "FOO.ZIP old\r\n" : "BAR.ZIP b\r\n");
    StoreTicket ticket = MakeTicket(rewritten ? "REWRITTEN" : "APPENDED", "FOO.ZIP");
    ticket.Desc = "new";
    StoreContext run = Run();
    ticket.ErrorFlag = UpdateFilesBbs(run, Target(ticket), EntryOf(ticket)) != StoreStatus::kDone;
    EXPECT_FALSE(ticket.ErrorFlag);
    EXPECT_EQ(ListDir(area), (std::vector<std::string>{"FOO.ZIP", "files.bbs"}));
    EXPECT_EQ(ReadFileBytes(area + "files.bbs"),
              rewritten ? "FOO.ZIP new\r\n" : "BAR.ZIP b\r\nFOO.ZIP new\r\n");
  }
}

// A full disk while the entry is appended: what reached the list is cut off
// again and the failure reported, so the list never ends in half an entry.
TEST_F(FilesBbsTest, FailedAppendLeavesTheListAsItWas) {
  const std::string area = MakeArea("AREA");
  WriteFileBytes(area + "FOO.ZIP", "x");
  WriteFileBytes(area + "FILES.BBS", "BAR.ZIP b\r\n");
  struct HalfWriteDos : ForwardingDos {
    using ForwardingDos::ForwardingDos;
    DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                        std::size_t& written) override {
      target_.WriteFile(handle, buffer, count / 2, written);
      return kDosDiskFull;
    }
  } full_disk(dos_);
  StoreTicket ticket = MakeTicket("AREA", "FOO.ZIP");
  ticket.Desc = "new";
  StoreContext run = Run(full_disk);
  ticket.ErrorFlag = UpdateFilesBbs(run, Target(ticket), EntryOf(ticket)) != StoreStatus::kDone;
  EXPECT_TRUE(ticket.ErrorFlag);
  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), "BAR.ZIP b\r\n");
}

// Another writer appends to the list while the entry's write fails: no
// line of theirs is cut with what is cut off of the entry.
TEST_F(FilesBbsTest, FailedAppendNeverCutsAnotherWritersLines) {
  struct Case {
    const char* label;
    bool half_written;  // else nothing of the entry reached the list
    bool theirs_first;  // their line lands before the write, else after it
    const char* list_after;
  };
  const Case cases[] = {
      {"nothing written, their line before", false, true, "BAR.ZIP b\r\nTHEIRS.ZIP t\r\n"},
      {"half written, their line before", true, true, "BAR.ZIP b\r\nTHEIRS.ZIP t\r\nFOO.ZIP"},
      {"half written, their line after", true, false, "BAR.ZIP b\r\nFOO.ZIPTHEIRS.ZIP t\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string area = MakeArea("AREA");
    WriteFileBytes(area + "FOO.ZIP", "x");
    WriteFileBytes(area + "FILES.BBS", "BAR.ZIP b\r\n");
    struct RacingDos : ForwardingDos {
      RacingDos(Dos& target, std::string list, const Case& c)
          : ForwardingDos(target), list_(std::move(list)), case_(c) {}
      DosStatus WriteFile(DosHandle handle, const void* buffer, std::size_t count,
                          std::size_t& written) override {
        written = 0;
        if (case_.theirs_first) Theirs();
        if (case_.half_written)
          target_.WriteFile(handle, buffer, std::min<std::size_t>(count, 7), written);
        if (!case_.theirs_first) Theirs();
        return kDosDiskFull;
      }
      void Theirs() {
        std::FILE* file = std::fopen(list_.c_str(), "ab");
        std::fputs("THEIRS.ZIP t\r\n", file);
        std::fclose(file);
      }
      std::string list_;
      const Case& case_;
    } racing(dos_, area + "FILES.BBS", c);
    StoreTicket ticket = MakeTicket("AREA", "FOO.ZIP");
    ticket.Desc = "new";
    StoreContext run = Run(racing);
    ticket.ErrorFlag = UpdateFilesBbs(run, Target(ticket), EntryOf(ticket)) != StoreStatus::kDone;
    EXPECT_TRUE(ticket.ErrorFlag);
    EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), c.list_after);
  }
}

// An area gone after it was found (removed by another process) gets no
// list, and the ticket waits.
TEST_F(FilesBbsTest, MissingAreaCannotGetAList) {
  StoreTicket ticket = MakeTicket("GONE", "FOO.ZIP");
  ticket.Desc = "new";
  MakeArea("GONE");
  const StoreTarget target = Target(ticket);
  std::filesystem::remove(AreaPath("GONE"));
  StoreContext run = Run();
  ticket.ErrorFlag = UpdateFilesBbs(run, target, EntryOf(ticket)) != StoreStatus::kDone;

  EXPECT_TRUE(ticket.ErrorFlag);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "!!! Error - Cannot create FILES.BBS file !");
  EXPECT_TRUE(lines[1].ends_with(" - the ticket waits for the next run.")) << lines[1];
  EXPECT_EQ(ListDir(node_.files()), std::vector<std::string>{});
}

// A list in the form a rewrite writes, without an entry of the name, only
// grows: no temporary list, no copy of a long list.
TEST_F(FilesBbsTest, ListWithoutTheEntryIsNotRewritten) {
  RecordingDos dos(dos_, node_.root());
  const std::string area = MakeArea("AREA");
  const std::string list = "B.ZIP b\r\n >A.ZIP more\r\nA.ZIPX\r\n";
  WriteFileBytes(area + "FILES.BBS", list);
  WriteFileBytes(area + "FILES.BAK", "old");
  StoreTicket ticket = MakeTicket("AREA", "A.ZIP");
  ticket.Desc = "new";
  StoreContext run = Run(dos);
  ticket.ErrorFlag = UpdateFilesBbs(run, Target(ticket), EntryOf(ticket)) != StoreStatus::kDone;
  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_EQ(std::count_if(dos.changes.begin(), dos.changes.end(),
                          [](const std::string& change) { return change.starts_with("replace "); }),
            0);
  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), list + "A.ZIP new\r\n");
  EXPECT_TRUE(LogLines().empty());
}

std::string ListOf(int entries) {
  std::string list;
  for (int i = 0; i < entries; ++i) list += "F" + std::to_string(i) + ".ZIP file\r\n >more\r\n";
  return list;
}

// A read error in the middle of the old list, while it is indexed or while
// it is rewritten, is no end of it: the rest would be lost.
TEST_F(FilesBbsTest, ReadErrorLeavesTheListAsItWas) {
  const std::string area = MakeArea("AREA");
  const std::string list = ListOf(10000);
  // The list takes five reads to index (four blocks and its end); the
  // rewrite reads it again.
  for (int fail_at : {2, 6}) {
    SCOPED_TRACE(fail_at);
    WriteFileBytes(area + "FILES.BBS", list);
    FaultyDos failing(dos_, fail_at, kDosReadFault, true, FaultScope::kReadsAndCommits);
    StoreContext run = Run(failing);
    StoreTicket ticket = MakeTicket("AREA", "F1.ZIP");
    ticket.Desc = "new";
    ticket.ErrorFlag =
        UpdateFilesBbs(run, Target(ticket), EntryOf(ticket), {"F0.ZIP"}) != StoreStatus::kDone;
    EXPECT_TRUE(ticket.ErrorFlag);
    EXPECT_TRUE(ReadFileBytes(area + "FILES.BBS") == list);
    EXPECT_EQ(ListDir(area), (std::vector<std::string>{"FILES.BBS"}));
  }
  const std::vector<std::string> once = {
      "!!! Error - Cannot modify FILES.BBS file !",
      ">>> " + area + "FILES.BBS: input/output error - the ticket waits for the next run."};
  std::vector<std::string> expected = once;
  expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(AsHostCompares(LogLines()), AsHostCompares(expected));
}

// A list the disk has no room for is the node's fault: the line names the
// list and the reason, and the ticket waits; nothing of the entry is left.
TEST_F(FilesBbsTest, FullDiskNamesTheListAndItsReason) {
  const std::string area = MakeArea("AREA");
  const struct {
    const char* name;
    const char* list;  // nullptr: none yet
    const char* refused;
    const char* error;
  } cases[] = {
      {"append", "BAR.ZIP b\r\n", "FILES.BBS", "Cannot modify FILES.BBS file !"},
      {"rewrite", "FOO.ZIP old\r\n", kListTemporary, "Cannot modify FILES.BBS file !"},
      {"new list", nullptr, kListTemporary, "Cannot create FILES.BBS file !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((area + "FILES.BBS").c_str());
    if (c.list != nullptr) WriteFileBytes(area + "FILES.BBS", c.list);
    const std::size_t logged = LogLines().size();
    FaultyDos full_disk(dos_, 1, kDosDiskFull, true, FaultScope::kWrites);
    StoreContext run = Run(full_disk);
    StoreTicket ticket = MakeTicket("AREA", "FOO.ZIP");
    ticket.Desc = "new";
    ticket.ErrorFlag = UpdateFilesBbs(run, Target(ticket), EntryOf(ticket)) != StoreStatus::kDone;
    EXPECT_TRUE(ticket.ErrorFlag);
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(AsHostCompares(std::vector<std::string>(lines.begin() + logged, lines.end())),
              AsHostCompares(std::vector<std::string>{
                  std::string("!!! Error - ") + c.error,
                  ">>> " + area + c.refused + ": disk full - the ticket waits for the next run."}));
    if (c.list != nullptr) {
      EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), c.list);
    }
    EXPECT_EQ(ListDir(area).size(), c.list != nullptr ? 1u : 0u);
  }
}

// Fails each host call of one rewrite in turn, once or for good: FILES.BBS
// is always either the old list or the complete new one. Only a failure
// for good can leave the temporary file, for the next run to remove.
TEST_F(FilesBbsTest, FaultSweepOverARewriteLosesNoList) {
  const std::string area = MakeArea("AREA");
  const std::string list = ListOf(5);
  const std::string expected = list.substr(list.find("F1.ZIP")) + "NEW.ZIP new\r\n";
  for (bool sticky : {false, true}) {
    for (int fail_at = 1;; ++fail_at) {
      SCOPED_TRACE(testing::Message() << "call " << fail_at << (sticky ? " sticky" : ""));
      for (const std::string& name : ListDir(area)) std::remove((area + name).c_str());
      WriteFileBytes(area + "FILES.BBS", list);
      HostDos dos;
      FaultyDos faulty(dos, fail_at, kDosDiskFull, sticky);
      StoreContext run = Run(faulty);
      StoreTicket ticket = MakeTicket("AREA", "NEW.ZIP");
      ticket.Desc = "new";
      ticket.ErrorFlag =
          UpdateFilesBbs(run, Target(ticket), EntryOf(ticket), {"F0.ZIP"}) != StoreStatus::kDone;
      const bool removed = !ticket.ErrorFlag;

      const std::string now = ReadFileBytes(area + "FILES.BBS");
      EXPECT_TRUE(now == (removed ? expected : list) || (!removed && now == expected));
      if (!sticky) {
        EXPECT_EQ(ListDir(area), (std::vector<std::string>{"FILES.BBS"}));
      }
      if (!faulty.failed()) {
        EXPECT_TRUE(removed);
        break;
      }
    }
  }
}

// Entries removed without a new one: the list keeps its line ends and
// every other entry, a missing list stays missing, and a fault at any call
// leaves the old list or the new one, never a part of either.
TEST_F(FilesBbsTest, RemovedEntriesLeaveTheRestOfTheListWhole) {
  const std::string area = MakeArea("AREA");
  StoreTarget target;
  {
    StoreContext run = Run();
    ASSERT_TRUE(ResolveStoreTarget(run, "AREA", "FILES.BBS", target));
    EXPECT_EQ(RemoveListEntries(run, target, {"A.ZIP"}), StoreStatus::kDone);
    EXPECT_EQ(ListDir(area), std::vector<std::string>{});
  }
  const std::string list = "a.zip one\n >more\nB.ZIP two\nC.ZIP three\n >more\n";
  const std::string expected = "B.ZIP two\n";
  for (bool sticky : {false, true}) {
    for (int fail_at = 1;; ++fail_at) {
      SCOPED_TRACE(testing::Message() << "call " << fail_at << (sticky ? " sticky" : ""));
      for (const std::string& name : ListDir(area)) std::remove((area + name).c_str());
      WriteFileBytes(area + "FILES.BBS", list);
      HostDos dos;
      FaultyDos faulty(dos, fail_at, kDosDiskFull, sticky);
      StoreContext run = Run(faulty);
      const StoreStatus status = RemoveListEntries(run, target, {"A.ZIP", "c.zip"});
      const std::string now = ReadFileBytes(area + "FILES.BBS");
      EXPECT_TRUE(now == expected || (status != StoreStatus::kDone && now == list));
      if (!sticky) {
        EXPECT_EQ(ListDir(area), std::vector<std::string>{"FILES.BBS"});
      }
      if (!faulty.failed()) {
        EXPECT_EQ(status, StoreStatus::kDone);
        break;
      }
    }
  }
}

}  // namespace
