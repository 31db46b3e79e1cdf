#include "store/files_bbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/testing.h"
#include "store/list_scan.h"
#include "store/store_testing.h"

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
    RunContext run = Run();
    UpdateFilesBbs(run, ticket);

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
  RunContext run = Run();
  UpdateFilesBbs(run, ticket);

  EXPECT_EQ(CrLfLines(ReadFileBytes(area + "FILES.BBS")),
            (std::vector<std::string>{("FOO.ZIP " + ticket.Desc).substr(0, 255), " >first",
                                      " >" + std::string(255, 'l'), " >last"}));
}

TEST_F(FilesBbsTest, WithoutDescriptionNothingIsTouched) {
  MakeArea("NEW");
  const std::string old_area = MakeArea("OLD");
  WriteFileBytes(old_area + "FILES.BBS", "FOO.ZIP old\r\n");
  for (const char* area : {"NEW", "OLD"}) {
    StoreTicket ticket = MakeTicket(area, "FOO.ZIP");
    ticket.LDesc[0] = "long description";
    RunContext run = Run();
    UpdateFilesBbs(run, ticket);
    EXPECT_FALSE(ticket.ErrorFlag);
  }
  EXPECT_TRUE(ListDir(AreaPath("NEW")).empty());
  EXPECT_EQ(ReadFileBytes(old_area + "FILES.BBS"), "FOO.ZIP old\r\n");
}

TEST_F(FilesBbsTest, ResentFileMovesToTheEndWithoutItsOldLines) {
  const std::string area = MakeArea("AREA");
  WriteFileBytes(area + "FOO.ZIP", "x");
  WriteFileBytes(area + "FILES.BBS", JoinLines({"foo.zip old", " >old more", "", "BAR.ARJ bar"}));
  StoreTicket ticket = MakeTicket("AREA", "FOO.ZIP");
  ticket.Desc = "new";
  ticket.LDesc[0] = "new more";
  RunContext run = Run();
  UpdateFilesBbs(run, ticket);

  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"),
            JoinLines({"BAR.ARJ bar", "FOO.ZIP new", " >new more"}));
  EXPECT_EQ(ListDir(area), (std::vector<std::string>{"FILES.BBS", "FOO.ZIP"}));
}

TEST_F(FilesBbsTest, FileNotInTheAreaIsOnlyAppendedAfterACtrlZ) {
  const std::string area = MakeArea("AREA");
  WriteFileBytes(area + "FILES.BBS", "FOO.ZIP old\r\n\x1A");
  StoreTicket ticket = MakeTicket("AREA", "FOO.ZIP");
  ticket.Desc = "new";
  RunContext run = Run();
  UpdateFilesBbs(run, ticket);

  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), JoinLines({"FOO.ZIP old", "FOO.ZIP new"}));
}

// A file the placement found new in its area costs one open of the list,
// to append, however long the list is: it is never read for an old entry.
TEST_F(FilesBbsTest, FileNewInTheAreaIsAppendedWithoutReadingTheList) {
  settings_.CreateEchoInfo = false;
  const std::string area = MakeArea("AREA");
  WriteFileBytes(area + "FOO.ZIP", "x");
  WriteFileBytes(area + "FILES.BBS", JoinLines({"BAR.ARJ bar", "BAZ.ARJ baz"}));
  OpenCountingDos counting(dos_);
  RunContext run = Run(counting);
  StoreTarget target;
  ASSERT_TRUE(ResolveStoreTarget(run, "AREA", "FOO.ZIP", target));
  const std::string desc = "new";
  const ListEntry entry{desc, {}};

  EXPECT_EQ(UpdateFilesBbs(run, target, entry, PriorEntry::kNone), StoreStatus::kDone);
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
  RunContext run = Run();
  UpdateFilesBbs(run, ticket);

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
    RunContext run = Run();
    UpdateFilesBbs(run, ticket);
    EXPECT_TRUE(ticket.ErrorFlag);
    EXPECT_FALSE(RemoveListEntry(run, area.substr(0, area.size() - 1), "BAR.ZIP"));
    EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), list);
    EXPECT_EQ(ListDir(area), (std::vector<std::string>{"FILES.BBS", "FOO.ZIP"}));
  }
  EXPECT_EQ(LogLines(), std::vector<std::string>(4, "!!! Error - Cannot modify FILES.BBS file !"));
}

TEST_F(FilesBbsTest, ListSpelledInLowerCaseKeepsItsSpelling) {
  for (bool rewritten : {false, true}) {
    SCOPED_TRACE(rewritten);
    const std::string area = MakeArea(rewritten ? "REWRITTEN" : "APPENDED");
    WriteFileBytes(area + "FOO.ZIP", "x");
    WriteFileBytes(area + "files.bbs", rewritten ? "FOO.ZIP old\r\n" : "BAR.ZIP b\r\n");
    StoreTicket ticket = MakeTicket(rewritten ? "REWRITTEN" : "APPENDED", "FOO.ZIP");
    ticket.Desc = "new";
    RunContext run = Run();
    UpdateFilesBbs(run, ticket);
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
  RunContext run = Run(full_disk);
  UpdateFilesBbs(run, ticket);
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
        if (case_.half_written) target_.WriteFile(handle, buffer, std::min<std::size_t>(count, 7), written);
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
    RunContext run = Run(racing);
    UpdateFilesBbs(run, ticket);
    EXPECT_TRUE(ticket.ErrorFlag);
    EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), c.list_after);
  }
}

TEST_F(FilesBbsTest, MissingAreaCannotGetAList) {
  StoreTicket ticket = MakeTicket("GONE", "FOO.ZIP");
  ticket.Desc = "new";
  RunContext run = Run();
  UpdateFilesBbs(run, ticket);

  EXPECT_TRUE(ticket.ErrorFlag);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"!!! Error - Cannot create FILES.BBS file !"}));
  EXPECT_EQ(ListDir(node_.files()), std::vector<std::string>{});
}

struct RemovalCase {
  const char* label;
  std::string list;  // FILES.BBS as found
  std::string name;
  std::vector<std::string> expected;  // its lines afterwards
};

TEST_F(FilesBbsTest, RemoveListEntryRules) {
  const std::string long_line = "LONG.ZIP " + std::string(400, 'x');
  const std::vector<RemovalCase> cases = {
      {"continuation lines go with the entry", "A.ZIP a\r\n >more\r\n\r\nB.ZIP b\r\n", "A.ZIP",
       {"B.ZIP b"}},
      {"the line after them is kept unchecked", "A.ZIP 1\r\n >x\r\nA.ZIP 2\r\nA.ZIP 3\r\n",
       "a.zip", {"A.ZIP 2"}},
      {"a lone word is a continuation line", "A.ZIP a\r\nA.ZIP\r\nB.ZIP b\r\nA.ZIP\r\n", "A.ZIP",
       {"B.ZIP b", "A.ZIP"}},
      {"other names stay", "B.ZIP b\r\n >more\r\n", "A.ZIP", {"B.ZIP b", " >more"}},
      {"Cyrillic letters fold", "\xA0\xEF.ZIP a\r\n\xF1.ZIP b\r\n", "\x80\x9F.ZIP",
       {"\xF1.ZIP b"}},
      {"yo has no capital", "\xF1.ZIP b\r\n", "\xF0.ZIP", {"\xF1.ZIP b"}},
      {"the header goes with ECHOINFO.TXT", kHeader + "AREA\r\nA.ZIP a\r\n", "ECHOINFO.TXT",
       {"A.ZIP a"}},
      {"text after a Ctrl-Z is gone", "A.ZIP a\r\nB.ZIP b\r\n\x1A" "C.ZIP c\r\n", "A.ZIP",
       {"B.ZIP b"}},
      {"long lines are kept whole", long_line + "\r\nA.ZIP a\r\n", "A.ZIP", {long_line}},
      {"a lone LF ends a line", "A.ZIP a\n >more\nB.ZIP b\n", "A.ZIP", {"B.ZIP b"}},
      // Without the entry, the rewrite still gives the list its DOS form.
      {"no entry, LF ends", "B.ZIP b\n >more\n", "A.ZIP", {"B.ZIP b", " >more"}},
      {"no entry, CR ends", "B.ZIP b\rC.ZIP c\r\n", "A.ZIP", {"B.ZIP b", "C.ZIP c"}},
      {"no entry, Ctrl-Z", "B.ZIP b\r\n\x1A" "C.ZIP c\r\n", "A.ZIP", {"B.ZIP b"}},
      {"no entry, last line open", "B.ZIP b\r\nC.ZIP c", "A.ZIP", {"B.ZIP b", "C.ZIP c"}},
      {"no entry, DOS form", "B.ZIP b\r\nA.ZIPX\r\nA.ZIP\r\n", "A.ZIP",
       {"B.ZIP b", "A.ZIPX", "A.ZIP"}},
  };
  const std::string area = MakeArea("AREA");
  for (const RemovalCase& c : cases) {
    WriteFileBytes(area + "FILES.BBS", c.list);
    // The scan that spares unchanged lists must agree with the rewrite on
    // every row: it may skip a rewrite only when the rewrite would give the
    // list back byte for byte.
    EXPECT_EQ(RewriteWouldChangeList(dos_, area + "FILES.BBS", c.name),
              JoinLines(c.expected) != c.list)
        << c.label;
    RunContext run = Run();
    EXPECT_TRUE(RemoveListEntry(run, area.substr(0, area.size() - 1), c.name)) << c.label;
    EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), JoinLines(c.expected)) << c.label;
    EXPECT_EQ(ListDir(area), std::vector<std::string>{"FILES.BBS"}) << c.label;
  }
  EXPECT_TRUE(LogLines().empty());
}

// A list in DOS form without the entry comes out of a rewrite unchanged, so
// none is made: no FILES.BAK, no copy of a long list.
TEST_F(FilesBbsTest, ListWithoutTheEntryIsNotRewritten) {
  RecordingDos dos(dos_, node_.root());
  auto renames = [&dos] {
    return std::count_if(dos.changes.begin(), dos.changes.end(),
                         [](const std::string& change) { return change.starts_with("replace "); });
  };
  const std::string area = MakeArea("AREA");
  const std::string list = "B.ZIP b\r\n >A.ZIP more\r\nA.ZIPX\r\n";
  WriteFileBytes(area + "FILES.BBS", list);
  RunContext run = Run(dos);
  EXPECT_TRUE(RemoveListEntry(run, area.substr(0, area.size() - 1), "A.ZIP"));
  EXPECT_EQ(renames(), 0);
  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), list);
  // A leftover FILES.BAK is in nobody's way.
  WriteFileBytes(area + "FILES.BAK", "old");
  EXPECT_TRUE(RemoveListEntry(run, area.substr(0, area.size() - 1), "A.ZIP"));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(FilesBbsTest, RemoveListEntryWithoutAListFails) {
  const std::string area = MakeArea("AREA");
  RunContext run = Run();
  EXPECT_FALSE(RemoveListEntry(run, area.substr(0, area.size() - 1), "A.ZIP"));
  EXPECT_FALSE(RemoveListEntry(run, "", "A.ZIP"));
  EXPECT_EQ(LogLines(), std::vector<std::string>(2, "!!! Error - Cannot modify FILES.BBS file !"));
}

std::string ListOf(int entries) {
  std::string list;
  for (int i = 0; i < entries; ++i) list += "F" + std::to_string(i) + ".ZIP file\r\n >more\r\n";
  return list;
}

// A read error in the middle of the old list is no end of it: the rest
// would be lost.
TEST_F(FilesBbsTest, ReadErrorLeavesTheListAsItWas) {
  const std::string area = MakeArea("AREA");
  const std::string list = ListOf(10000);
  WriteFileBytes(area + "FILES.BBS", list);
  // The first block of the list is read, every later read fails.
  FaultyDos failing(dos_, 2, kDosReadFault, true, FaultScope::kReadsAndCommits);
  RunContext run = Run(failing);
  EXPECT_FALSE(RemoveListEntry(run, area.substr(0, area.size() - 1), "F0.ZIP"));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"!!! Error - Cannot modify FILES.BBS file !"}));
  EXPECT_TRUE(ReadFileBytes(area + "FILES.BBS") == list);
  EXPECT_EQ(ListDir(area), (std::vector<std::string>{"FILES.BBS"}));
}

// Fails each host call of one rewrite in turn, once or for good: FILES.BBS
// is always either the old list or the complete new one. Only a failure
// for good can leave the temporary file, for the next run to remove.
TEST_F(FilesBbsTest, FaultSweepOverARewriteLosesNoList) {
  const std::string area = MakeArea("AREA");
  const std::string list = ListOf(5);
  const std::string expected = list.substr(list.find("F1.ZIP"));
  for (bool sticky : {false, true}) {
    for (int fail_at = 1;; ++fail_at) {
      SCOPED_TRACE(testing::Message() << "call " << fail_at << (sticky ? " sticky" : ""));
      for (const std::string& name : ListDir(area)) std::remove((area + name).c_str());
      WriteFileBytes(area + "FILES.BBS", list);
      HostDos dos;
      FaultyDos faulty(dos, fail_at, kDosDiskFull, sticky);
      RunContext run = Run(faulty);
      const bool removed = RemoveListEntry(run, area.substr(0, area.size() - 1), "F0.ZIP");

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

}  // namespace
