/*
 * Runs DisposeTicket and ProcessTicket over a small node of directories, settings and a log, and
 * judges them by what they leave behind: names in the inbound and the area, file bytes and log
 * lines. A test plants a ticket, usually the file it describes too, changes the node's settings,
 * and only then makes the call. Where the host has to fail, race or be watched, a Dos wrapped
 * around the node's host is handed to RunOver, and the run made from it still logs to the same
 * node. File names are compared with their letter case, because the spelling of the result is part
 * of what is checked.
 */
#include "driver/process_ticket.h"

#include <cstdio>
#include <string>
#include <vector>

#include "dos/text.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"
#include "testing/zip_archive.h"
#include "ticket/ticket_reader.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A ticket as ReadTicket leaves it for a ticket file in the inbound.
Ticket TicketAt(const std::string& path) {
  Ticket ticket;
  // Only the path is set. ErrorFlag keeps its default, which the tests of a good ticket rely on; a
  // test that wants a faulty ticket raises the flag itself.
  SetTicketPath(ticket, path);
  return ticket;
}

class DisposeTicketTest : public ::testing::Test {
 protected:
  DisposeTicketTest() : ticket_(TicketAt(node_.AddFile("NEWS0001.TIC", "new"))) {}

  // node_ has to stay declared before ticket_: members are built in the order of declaration, and
  // the constructor calls node_.AddFile to make the path that ticket_ holds.
  SessionNode node_;
  Ticket ticket_;
};

// With neither ErrorFlag nor SaveTICs set the ticket is erased. The empty log matters as much as
// the empty inbound: an ordinary disposal is silent.
TEST_F(DisposeTicketTest, GoodTicketIsDeletedWithoutALine) {
  DisposeTicket(node_.run, ticket_);
  EXPECT_THAT(ListDir(node_.in()), IsEmpty());
  EXPECT_THAT(node_.LogLines(), IsEmpty());
}

TEST_F(DisposeTicketTest, SaveTicsKeepsAGoodTicketWithoutTheAutosavingLine) {
  node_.settings.SaveTICs = true;
  DisposeTicket(node_.run, ticket_);
  // The saved name is the ticket's with the last letter of the extension turned into an
  // exclamation mark, NEWS0001.TIC to NEWS0001.TI!. Its being the sole name left shows a move and
  // not a copy.
  EXPECT_THAT(ListDir(node_.in()), ElementsAre("NEWS0001.TI!"));
  EXPECT_EQ(ReadFileBytes(node_.in() + "NEWS0001.TI!"), "new");
  EXPECT_THAT(node_.LogLines(), IsEmpty());
}

TEST_F(DisposeTicketTest, TicketWithErrorsIsAutosaved) {
  // SaveTICs is left off here, so the error flag alone is what keeps the ticket, and the line
  // tells of a saving that the settings did not ask for.
  ticket_.ErrorFlag = true;
  DisposeTicket(node_.run, ticket_);
  EXPECT_THAT(ListDir(node_.in()), ElementsAre("NEWS0001.TI!"));
  EXPECT_THAT(node_.LogLines(),
              ElementsAre(">>> Errors have been found - autosaving NEWS0001.TIC."));
}

// Both reasons to save lead to one saved file. The autosaving line belongs to the flag without the
// setting, so with SaveTICs on it is not written even for a ticket with errors.
TEST_F(DisposeTicketTest, TicketWithErrorsAndSaveTicsIsSavedSilently) {
  ticket_.ErrorFlag = true;
  node_.settings.SaveTICs = true;
  DisposeTicket(node_.run, ticket_);
  EXPECT_THAT(ListDir(node_.in()), ElementsAre("NEWS0001.TI!"));
  EXPECT_THAT(node_.LogLines(), IsEmpty());
}

TEST_F(DisposeTicketTest, OlderSavedTicketIsReplacedWithALine) {
  // The older copy is spelled in small letters on purpose. Where letter case tells files apart, a
  // plain rename would leave both news0001.ti! and NEWS0001.TI!, so the single name expected below
  // shows that the older one was found whatever its case.
  WriteFileBytes(node_.in() + "news0001.ti!", "old");
  ticket_.ErrorFlag = true;
  DisposeTicket(node_.run, ticket_);
  EXPECT_THAT(ListDir(node_.in()), ElementsAre("NEWS0001.TI!"));
  EXPECT_EQ(ReadFileBytes(node_.in() + "NEWS0001.TI!"), "new");
  EXPECT_THAT(node_.LogLines(), ElementsAre(">>> Errors have been found - autosaving NEWS0001.TIC.",
                                            "!!! Error - Saved TIC already exists NEWS0001.TIC !"));
}

TEST_F(DisposeTicketTest, ReadOnlySavedTicketIsNeitherErasedNorReplaced) {
  WriteFileBytes(node_.in() + "NEWS0001.TI!", "old");
  // The read-only mark stops the older copy from being cleared away. The new ticket must then stay
  // under its own name, where the next run finds it, and both contents are compared to show that
  // neither file was touched.
  SetReadOnly(node_.in() + "NEWS0001.TI!", true);
  node_.settings.SaveTICs = true;
  DisposeTicket(node_.run, ticket_);
  EXPECT_EQ(ReadFileBytes(node_.in() + "NEWS0001.TI!"), "old");
  EXPECT_EQ(ReadFileBytes(node_.in() + "NEWS0001.TIC"), "new");
  EXPECT_THAT(AsHostCompares(node_.LogLines()),
              ElementsAre(AsHostCompares("!!! Error - Cannot erase or rename NEWS0001.TIC !"),
                          AsHostCompares(">>> " + node_.in() +
                                         "NEWS0001.TIC: permission denied - the ticket waits "
                                         "for the next run.")));
}

TEST_F(DisposeTicketTest, LongTicketNamesKeepOneSavedCopyEach) {
  node_.settings.SaveTICs = true;
  // Each file holds its own name as content, so a saved copy overwritten by another ticket would
  // show. Cut to eight letters, sample_v2 and sample_v3 would both become sample_v and share one
  // saved file; a.b.tic shows that only the last extension changes.
  for (const char* name : {"sample_v2.tic", "sample_v3.tic", "a.b.tic"})
    DisposeTicket(node_.run, TicketAt(node_.AddFile(name, name)));
  // NEWS0001.TIC is the fixture's own ticket. It is never passed to DisposeTicket in this test and
  // therefore has to be still there.
  EXPECT_THAT(ListDir(node_.in()),
              ElementsAre("NEWS0001.TIC", "a.b.TI!", "sample_v2.TI!", "sample_v3.TI!"));
  EXPECT_EQ(ReadFileBytes(node_.in() + "sample_v2.TI!"), "sample_v2.tic");
  EXPECT_THAT(node_.LogLines(), IsEmpty());
}

// Fails each host call of the disposal in turn: the ticket is always in
// exactly one place, and a failure that kept it is logged.
TEST_F(DisposeTicketTest, EveryFailingCallLeavesTheTicketWhole) {
  // One round's starting point: whether the settings ask for saving, and whether a saved ticket of
  // the same name is already in the way. The older copy is planted only together with saving.
  struct Setup {
    bool save;
    bool older_saved;
  };
  for (const Setup setup : {Setup{false, false}, Setup{true, false}, Setup{true, true}}) {
    // The loop has no upper bound of its own. If a disposal made three host calls, rounds 1 to 3
    // would each fail one of them, and round 4 would meet no failure, be checked like the others
    // and then end the loop at the break.
    for (int fail_at = 1;; ++fail_at) {
      // Each round needs its own node and not the fixture's: a ticket, saved copy or log line left
      // from the round before would satisfy or spoil the checks of this one.
      SessionNode node;
      const Ticket ticket = TicketAt(node.AddFile("NEWS0001.TIC", "new"));
      if (setup.older_saved) WriteFileBytes(node.in() + "NEWS0001.TI!", "old");
      node.settings.SaveTICs = setup.save;
      FaultyDos faulty(node.host, fail_at);
      RunContext run = node.RunOver(faulty);
      DisposeTicket(run, ticket);
      const std::string label = "save " + std::to_string(setup.save) + ", older " +
                                std::to_string(setup.older_saved) + ", failing call " +
                                std::to_string(fail_at);
      const bool at_ticket = PathExists(node.in() + "NEWS0001.TIC");
      // The name alone proves nothing when an older copy was planted, since NEWS0001.TI! then
      // exists from the start. Its content tells the new ticket from the old one.
      const bool saved_new = PathExists(node.in() + "NEWS0001.TI!") &&
                             ReadFileBytes(node.in() + "NEWS0001.TI!") == "new";
      if (at_ticket) {
        EXPECT_THAT(node.LogLines(), Contains("!!! Error - Cannot erase or rename NEWS0001.TIC !"))
            << label;
        EXPECT_EQ(ReadFileBytes(node.in() + "NEWS0001.TIC"), "new") << label;
      } else {
        // Once the ticket has left its place, it must be whole under the saved name if saving was
        // asked for, and there must be no saved copy if it was to be deleted. A ticket lost on the
        // way to being saved fails here.
        EXPECT_EQ(saved_new, setup.save) << label;
      }
      if (!faulty.failed()) break;
    }
  }
}

// Each test gets a fresh node with no ticket in it, so a test plants just the files it needs, and
// the ones it leaves out are often the point.
class ProcessTicketTest : public ::testing::Test {
 protected:
  // The Crc line is the CRC-32 of the nine bytes 123456789, the usual check value of that
  // algorithm, so a test that writes those bytes to arc.zip has a matching file. extra_lines are
  // appended as they stand and must bring their own \r\n.
  std::string GoodTicket(const std::string& extra_lines = "") {
    return JoinLines({"Area NEWS", "Areadesc News of the net", "Origin 2:5020/1", "From 2:5020/52",
                      "File arc.zip", "Desc An archive", "Crc CBF43926"}) +
           extra_lines;
  }

  SessionNode node_;
};

TEST_F(ProcessTicketTest, GoodTicketIsStoredListedAndDeleted) {
  // The hook appends its argument to the marker file. The marker thus shows that the hook ran, how
  // often, and that %1 was the stored name ARC.ZIP and not the arc.zip of the ticket.
  node_.settings.Processes[0] = ProcessEntry{"*.zip", AppendHook("%1", node_.root() + "marker")};
  const std::string path = node_.AddFile("news0001.tic", GoodTicket());
  WriteFileBytes(node_.in() + "arc.zip", "123456789");
  ProcessTicket(node_.run, path);
  EXPECT_THAT(ListDir(node_.in()), IsEmpty());
  // The area did not exist before, so ECHOINFO.TXT is made along with it. Tests that create the
  // area's directory first do not expect that file.
  EXPECT_THAT(ListDir(node_.files() + "NEWS"), ElementsAre("ARC.ZIP", "ECHOINFO.TXT", "FILES.BBS"));
  EXPECT_EQ(ReadFileBytes(node_.files() + "NEWS/ARC.ZIP"), "123456789");
  EXPECT_THAT(ReadFileBytes(node_.files() + "NEWS/FILES.BBS"), HasSubstr("An archive"));
  EXPECT_EQ(ReadFileBytes(node_.root() + "marker"), std::string("ARC.ZIP") + kHookLineEnd);
  const std::vector<std::string> lines = node_.LogLines();
  // Guards the iterator range below, which would run past the end of a shorter log. Six and not
  // five, so that the last line checked is none of the first five.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              ElementsAre("Loading news0001.tic:", ">>> File was hatched by 2:5020/1.",
                          ">>> File comes from 2:5020/52.", ">>> Creating new fileecho: NEWS",
                          ">>> Moving file ARC.ZIP to fileecho NEWS."));
  EXPECT_EQ(lines.back(), ">>> Exit code: 0.");
}

TEST_F(ProcessTicketTest, MissingFileLeavesTheTicketUntouched) {
  const std::string path = node_.AddFile("news0001.tic", GoodTicket());
  ProcessTicket(node_.run, path);
  // The ticket keeps its name and does not become news0001.TI!. A file may arrive after its
  // ticket, and a ticket set aside under another name would no longer be matched as *.TIC.
  EXPECT_THAT(ListDir(node_.in()), ElementsAre("news0001.tic"));
  const std::vector<std::string> log = node_.LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "!!! Error - Cannot find file ARC.ZIP, that described in TIC file.");
}

// A ticket whose read fails half way is not a ticket without values: it
// waits, with a line naming it and the reason, and the next run reads it.
TEST_F(ProcessTicketTest, TicketThatCannotBeReadWaits) {
  const std::string path = node_.AddFile("news0001.tic", GoodTicket());
  WriteFileBytes(node_.in() + "arc.zip", "123456789");
  {
    // The fault scope covers reads and commits, so the ticket can still be found by name while its
    // content cannot be had. The braces end the failing host and its run before the second
    // attempt.
    FaultyDos failing_reads(node_.host, 1, kDosReadFault, true, FaultScope::kReadsAndCommits);
    RunContext run = node_.RunOver(failing_reads);
    ProcessTicket(run, path);
  }
  EXPECT_THAT(ListDir(node_.in()), ElementsAre("arc.zip", "news0001.tic"));
  EXPECT_THAT(AsHostCompares(node_.LogLines()),
              ElementsAre(AsHostCompares("Loading news0001.tic:"),
                          AsHostCompares("!!! Error - Cannot read TIC file news0001.tic !"),
                          AsHostCompares(">>> " + path +
                                         ": input/output error - the ticket waits for the next "
                                         "run.")));
  // The second attempt uses the node's own run over the healthy host and the same path. Its
  // success shows that the failed read neither changed nor renamed the ticket or the file waiting
  // beside it.
  ProcessTicket(node_.run, path);
  EXPECT_THAT(ListDir(node_.in()), IsEmpty());
  EXPECT_EQ(ReadFileBytes(node_.files() + "NEWS/ARC.ZIP"), "123456789");
}

// A run killed after the move leaves the file in the area and its ticket
// behind: the next run knows the file by the ticket's CRC (and SIZE) and
// finishes the ticket instead of waiting for the file for ever. A blank
// SIZE is no size, as it is for the check.
TEST_F(ProcessTicketTest, TicketWhoseFileAKilledRunStoredIsFinished) {
  node_.settings.Processes[0] = ProcessEntry{"*.zip", AppendHook("%1", node_.root() + "marker")};
  MakeDirs(node_.files() + "NEWS");
  // Two rounds over the same area: a size that fits the nine stored bytes, and one made of blanks
  // only. No arc.zip is put in the inbound in either, so the stored copy is all there is to go by.
  for (const char* size_line : {"Size 9\r\n", "Size  \r\n"}) {
    SCOPED_TRACE(size_line);
    // The hook appends, so a marker kept from the first round would hold ARC.ZIP twice after the
    // second. In the first round there is nothing to remove and the result is ignored.
    std::remove((node_.root() + "marker").c_str());
    WriteFileBytes(node_.files() + "NEWS/ARC.ZIP", "123456789");
    WriteFileBytes(node_.files() + "NEWS/FILES.BBS", "ARC.ZIP An archive\r\nOTHER.ZIP x\r\n");
    const std::string path = node_.AddFile("news0001.tic", GoodTicket(size_line));
    ProcessTicket(node_.run, path);
    EXPECT_THAT(ListDir(node_.in()), IsEmpty());
    // The killed run may already have listed the file. Its entry is taken out and written again at
    // the end, after OTHER.ZIP, so finishing a ticket twice over cannot leave two entries for one
    // file.
    EXPECT_EQ(ReadFileBytes(node_.files() + "NEWS/FILES.BBS"),
              "OTHER.ZIP x\r\nARC.ZIP An archive\r\n");
    EXPECT_EQ(ReadFileBytes(node_.root() + "marker"), std::string("ARC.ZIP") + kHookLineEnd);
    EXPECT_THAT(node_.LogLines(),
                Contains(">>> File ARC.ZIP is already in fileecho NEWS - finishing its ticket."));
    EXPECT_THAT(node_.LogLines(), Not(Contains(HasSubstr("Cannot find file"))));
  }
}

// Only the ticket's own file is taken as stored: another content, another
// size, or a ticket without a CRC still waits for its file.
TEST_F(ProcessTicketTest, OtherFileOfTheNameInTheAreaIsNoStoredCopy) {
  // Each row differs from a genuine stored copy in one respect. In the second, for example, the
  // nine bytes have the right CRC but the ticket claims a size of 10, so the CRC alone is not
  // enough when a size is given.
  struct Case {
    const char* label;
    std::string area_bytes;
    std::string ticket;
  } cases[] = {
      {"other content", "987654321", GoodTicket()},
      {"other size", "123456789", GoodTicket("Size 10\r\n")},
      {"no CRC", "123456789",
       JoinLines(
           {"Area NEWS", "Origin 2:5020/1", "From 2:5020/52", "File arc.zip", "Desc An archive"})},
      // A file that is not there reads as the register FFFFFFFFh, which is
      // what an empty file, of CRC 0, gives too.
      {"no file, CRC 0", "",
       JoinLines({"Area NEWS", "Origin 2:5020/1", "From 2:5020/52", "File arc.zip",
                  "Desc An archive", "Crc 00000000"})},
  };
  MakeDirs(node_.files() + "NEWS");
  for (const Case& c : cases) {
    // Takes away the copy of the row before. The last row depends on it: its empty area_bytes
    // stands for no file at all, and a leftover ARC.ZIP would turn it into another case.
    std::remove((node_.files() + "NEWS/ARC.ZIP").c_str());
    if (!c.area_bytes.empty()) WriteFileBytes(node_.files() + "NEWS/ARC.ZIP", c.area_bytes);
    const std::string path = node_.AddFile("news0001.tic", c.ticket);
    ProcessTicket(node_.run, path);
    EXPECT_THAT(ListDir(node_.in()), ElementsAre("news0001.tic")) << c.label;
    const std::vector<std::string> log = node_.LogLines();
    ASSERT_FALSE(log.empty()) << c.label;
    EXPECT_EQ(log.back(), "!!! Error - Cannot find file ARC.ZIP, that described in TIC file.")
        << c.label;
  }
}

// A sender's file never takes the name of the area's own files or of the
// store's temporary ones: it is refused, the ticket saved, the file left.
TEST_F(ProcessTicketTest, ReservedFileNamesAreRefused) {
  MakeDirs(node_.files() + "NEWS");
  WriteFileBytes(node_.files() + "NEWS/FILES.BBS", "OLD.ZIP x\r\n");
  // The spellings are mixed because a reserved name is refused in any letter case; the log gives
  // it in capitals, Files.Bak as FILES.BAK.
  for (const std::string name :
       {"files.bbs", "Files.Bak", "ECHOINFO.TXT", ".korven-tmp.list", ".KORVEN-TMP.COPY"}) {
    SCOPED_TRACE(name);
    // The file really is in the inbound, so the refusal comes from its name and not from a file
    // that cannot be found.
    WriteFileBytes(node_.in() + name, "sender's text\r\n");
    const std::string path = node_.AddFile(
        "evil.tic",
        JoinLines({"Area NEWS", "Origin 2:5020/1", "From 2:5020/52", "File " + name, "Desc evil"}));
    ProcessTicket(node_.run, path);
    EXPECT_THAT(node_.LogLines(), Contains("!!! Error - File name " + UpperCp866(name) +
                                           " is reserved in fileechos, refused !"));
    EXPECT_TRUE(PathExists(node_.in() + "evil.TI!"));
    EXPECT_EQ(ReadFileBytes(node_.in() + name), "sender's text\r\n");
    // Both leftovers go before the next name is tried. Otherwise the evil.TI! of this round would
    // satisfy the next round's check even if that ticket had not been saved.
    std::remove((node_.in() + name).c_str());
    std::remove((node_.in() + "evil.TI!").c_str());
  }
  // Checked once after all five names: no temporary file, backup or ECHOINFO.TXT has appeared in
  // the area, and its list still has the bytes it began with.
  EXPECT_THAT(ListDir(node_.files() + "NEWS"), ElementsAre("FILES.BBS"));
  EXPECT_EQ(ReadFileBytes(node_.files() + "NEWS/FILES.BBS"), "OLD.ZIP x\r\n");
}

TEST_F(ProcessTicketTest, TicketWithErrorsStoresNothingAndIsSaved) {
  node_.settings.Processes[0] = ProcessEntry{"*.*", TouchHook(node_.root() + "marker")};
  const std::string path = node_.AddFile("bad.tic", JoinLines({"File ../arc.zip"}));
  // The file is planted where the ticket's path would lead from the inbound, one directory up.
  // That it is still there afterwards shows that the path was not followed, and not merely that it
  // led nowhere.
  WriteFileBytes(node_.root() + "arc.zip", "123456789");
  ProcessTicket(node_.run, path);
  EXPECT_THAT(ListDir(node_.in()), ElementsAre("bad.TI!"));
  EXPECT_THAT(ListDir(node_.files()), IsEmpty());
  EXPECT_TRUE(PathExists(node_.root() + "arc.zip"));
  EXPECT_FALSE(PathExists(node_.root() + "marker"));
  const std::vector<std::string> log = node_.LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), ">>> Errors have been found - autosaving bad.tic.");
}

TEST_F(ProcessTicketTest, ReplacesNotAllowedIsLoggedAndTheFileStored) {
  // The directory is in small letters while the ticket names NEWS. It has to be taken as the
  // existing area, which is why the log must have no line about creating a fileecho.
  MakeDirs(node_.files() + "news");
  WriteFileBytes(node_.files() + "news/arc.old", "old");
  const std::string path = node_.AddFile("a.tic", GoodTicket("Replaces arc.*\r\n"));
  WriteFileBytes(node_.in() + "arc.zip", "123456789");
  ProcessTicket(node_.run, path);
  // arc.old matches the ticket's arc.* and would be erased if replacing were on. ReplacesAllowed
  // is left at its default here, so the wish is logged and turned down, and the new file is stored
  // all the same.
  EXPECT_TRUE(PathExists(node_.files() + "news/arc.old"));
  EXPECT_TRUE(PathExists(node_.files() + "news/ARC.ZIP"));
  const std::vector<std::string> lines = node_.LogLines();
  EXPECT_THAT(lines, Contains(">>> Replacing ARC.* by ARC.ZIP."));
  EXPECT_THAT(lines, Contains(">>> Replaces are NOT allowed."));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("Creating new fileecho"))));
}

// Another process takes the older copy away the moment before the store
// erases it: its name must not then find the new file.
class OlderCopyGoesFirstDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus EraseFileAsSpelled(const std::string& path) override {
    // This first erase plays the other process, and its status is dropped. The call below is the
    // store's own and meets a name that is already gone; its status goes back to the store, as it
    // would after a real race.
    target_.EraseFileAsSpelled(path);
    return ForwardingDos::EraseFileAsSpelled(path);
  }
};

TEST_F(ProcessTicketTest, OlderCopySpelledOtherwiseGoneMeanwhileLeavesTheNewFile) {
  if (kWindowsHost) GTEST_SKIP() << "one name in two letter cases is one file on Windows";
  MakeDirs(node_.files() + "NEWS");
  // Needs a host that tells arc.zip from ARC.ZIP: the older copy and the incoming file then stand
  // side by side for a moment, and an erase that ignored letter case could hit the new one.
  WriteFileBytes(node_.files() + "NEWS/arc.zip", "old");
  const std::string path = node_.AddFile("a.tic", GoodTicket());
  WriteFileBytes(node_.in() + "arc.zip", "123456789");
  OlderCopyGoesFirstDos racing(node_.host);
  RunContext run = node_.RunOver(racing);
  ProcessTicket(run, path);
  EXPECT_THAT(ListDir(node_.files() + "NEWS"), ElementsAre("ARC.ZIP", "FILES.BBS"));
  EXPECT_EQ(ReadFileBytes(node_.files() + "NEWS/ARC.ZIP"), "123456789");
  EXPECT_THAT(ListDir(node_.in()), IsEmpty());
}

// Hides the area directory from the second lookup on, as a directory that
// vanishes or a failing lookup would, and records every search.
class AreaLookupFailsDos : public ForwardingDos {
 public:
  AreaLookupFailsDos(Dos& target, std::string area_path)
      : ForwardingDos(target), area_path_(std::move(area_path)) {}
  DosStatus LongGetShortPath(const std::string& path, std::string& result) override {
    // The count goes up only for the exact area path, since && stops at a path that differs.
    // Lookup 1 of that path gets kDosPathNotFound; lookup 2 and the later ones reach the host.
    if (path == area_path_ && ++lookups_ == 1) return kDosPathNotFound;
    return ForwardingDos::LongGetShortPath(path, result);
  }
  DosStatus LongFindFirst(const std::string& pattern, FindScope scope,
                          LongFindData& find) override {
    // Noted before the call is passed on, so a search that fails counts too. Other scopes are
    // forwarded without a note and do not disturb the check for an empty list.
    if (scope == FindScope::kOrdinaryFiles) searches.push_back(pattern);
    return ForwardingDos::LongFindFirst(pattern, scope, find);
  }
  std::vector<std::string> searches;

 private:
  std::string area_path_;
  int lookups_ = 0;
};

TEST_F(ProcessTicketTest, ReplacesNeverSearchOutsideTheArea) {
  node_.settings.ReplacesAllowed = true;
  MakeDirs(node_.files() + "news");
  const std::string path = node_.AddFile("a.tic", GoodTicket("Replaces *.*\r\n"));
  WriteFileBytes(node_.in() + "arc.zip", "123456789");
  // Built from EchosPath and not from files(), because the wrapper compares the path as plain text
  // and must get it in the spelling in which the run asks for it.
  AreaLookupFailsDos dos(node_.host, node_.settings.EchosPath + "NEWS");
  RunContext run = node_.RunOver(dos);
  ProcessTicket(run, path);
  // The area's path does not resolve though the area is found there:
  // nothing is searched, least of all the host's root.
  EXPECT_THAT(dos.searches, IsEmpty());
  // Shows that the replacing was attempted. Without this line an empty list of searches could also
  // mean that the Replaces line was never looked at.
  EXPECT_THAT(node_.LogLines(), Contains(">>> Replacing *.* by ARC.ZIP."));
}

// The files a ticket replaces go last: the new file is moved in, then the
// list loses every replaced entry and gains the new one in one rewrite,
// then the replaced files are erased. No entry ever outlives its file.
TEST_F(ProcessTicketTest, ReplacedFilesGoOnceTheNewFileIsPlacedAndListed) {
  node_.settings.ReplacesAllowed = true;
  const std::string area = node_.files() + "NEWS/";
  MakeDirs(area);
  for (const char* name : {"O1.ZIP", "o2.zip", "KEEP.ZIP"}) WriteFileBytes(area + name, "old");
  // The entry of O1.ZIP has a continuation line, which must go with it, and O2.ZIP is listed in
  // capitals though its file is o2.zip. KEEP.ZIP does not match O?.ZIP and has to survive in both
  // places.
  WriteFileBytes(area + "FILES.BBS", "O1.ZIP one\r\n >1\r\nKEEP.ZIP k\r\nO2.ZIP two\r\n");
  const std::string path = node_.AddFile("a.tic", GoodTicket("Replaces O?.ZIP\r\n"));
  WriteFileBytes(node_.in() + "arc.zip", "123456789");
  RecordingDos dos(node_.host, node_.root());
  RunContext run = node_.RunOver(dos);
  ProcessTicket(run, path);

  std::vector<std::string> moves;
  // Only changes that move or remove a name are kept, in the order they were made; other recorded
  // changes have no place in the order checked here.
  for (const std::string& change : dos.changes)
    if (change.starts_with("rename ") || change.starts_with("replace ") ||
        change.starts_with("erase "))
      moves.push_back(change);
  // Five changes: the new file, the list, two replaced files and the ticket. The assertion stops
  // the test before the fixed positions below are read from a shorter vector.
  ASSERT_EQ(moves.size(), 5u) << ::testing::PrintToString(dos.changes);
  EXPECT_THAT(moves[0], HasSubstr("-> FILES/NEWS/ARC.ZIP"));
  EXPECT_THAT(moves[1], HasSubstr("-> FILES/NEWS/FILES.BBS"));
  // Positions 2 and 3, in either order, because the order in which a search yields O1.ZIP and
  // o2.zip is the host's affair.
  EXPECT_THAT(
      std::vector<std::string>(moves.begin() + 2, moves.end() - 1),
      ::testing::UnorderedElementsAre("erase FILES/NEWS/O1.ZIP", "erase FILES/NEWS/O2.ZIP"));
  EXPECT_EQ(moves.back(), "erase IN/A.TIC");
  EXPECT_THAT(ListDir(area), ElementsAre("ARC.ZIP", "FILES.BBS", "KEEP.ZIP"));
  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), "KEEP.ZIP k\r\nARC.ZIP An archive\r\n");
}

// Whatever stops the new file or its entry leaves every replaced file and
// entry as it was.
TEST_F(ProcessTicketTest, ReplacedFilesStayWhenTheNewFileIsNotPlacedOrListed) {
  struct Case {
    const char* label;
    bool read_only_copy;  // an older ARC.ZIP that cannot be replaced
    bool read_only_list;
  } cases[] = {{"placement refused", true, false}, {"list read-only", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A node for each case, as the read-only marks and stored files of the first would otherwise
    // reach into the second.
    SessionNode node;
    node.settings.ReplacesAllowed = true;
    const std::string area = node.files() + "NEWS/";
    MakeDirs(area);
    WriteFileBytes(area + "O1.ZIP", "old");
    WriteFileBytes(area + "ARC.ZIP", "older copy");
    const std::string list = "O1.ZIP one\r\nARC.ZIP older\r\n";
    WriteFileBytes(area + "FILES.BBS", list);
    if (c.read_only_copy) SetReadOnly(area + "ARC.ZIP", true);
    if (c.read_only_list) SetReadOnly(area + "FILES.BBS", true);
    const std::string path = node.AddFile("a.tic", GoodTicket("Replaces O?.ZIP\r\n"));
    WriteFileBytes(node.in() + "arc.zip", "123456789");
    ProcessTicket(node.run, path);
    EXPECT_THAT(ListDir(area), ElementsAre("ARC.ZIP", "FILES.BBS", "O1.ZIP"));
    // Byte for byte the old list: O1.ZIP is still listed, and the entry of ARC.ZIP keeps its older
    // text even in the case where only the placement was refused.
    EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), list);
    EXPECT_EQ(ReadFileBytes(area + "O1.ZIP"), "old");
    EXPECT_THAT(node.LogLines(), Not(Contains(HasSubstr(">>> Deleting"))));
    EXPECT_THAT(ListDir(node.in()), Contains("a.TI!"));
  }
}

// A run killed after the list was changed, before the replaced files were
// erased: the next run knows the stored file by its CRC and erases them.
TEST_F(ProcessTicketTest, ReplacedFilesAKilledRunLeftAreErasedByTheNext) {
  node_.settings.ReplacesAllowed = true;
  const std::string area = node_.files() + "NEWS/";
  MakeDirs(area);
  WriteFileBytes(area + "ARC.ZIP", "123456789");
  WriteFileBytes(area + "O1.ZIP", "old");
  // The state after the list was rewritten: O1.ZIP has lost its entry but its file is still there.
  // As no arc.zip is in the inbound, the run can only go by the stored copy, and the final list
  // comes out with the same bytes.
  WriteFileBytes(area + "FILES.BBS", "KEEP.ZIP k\r\nARC.ZIP An archive\r\n");
  const std::string path = node_.AddFile("a.tic", GoodTicket("Replaces O?.ZIP\r\n"));
  ProcessTicket(node_.run, path);
  EXPECT_THAT(ListDir(node_.in()), IsEmpty());
  EXPECT_THAT(ListDir(area), ElementsAre("ARC.ZIP", "FILES.BBS"));
  EXPECT_EQ(ReadFileBytes(area + "FILES.BBS"), "KEEP.ZIP k\r\nARC.ZIP An archive\r\n");
  EXPECT_THAT(node_.LogLines(), Contains(">>> Deleting O1.ZIP."));
}

// Through the whole ticket: the list's entry is the DIZ's, the archive is
// stored unchanged, and nothing else is written.
TEST_F(ProcessTicketTest, StoredArchiveIsListedWithItsDiz) {
  // Makes the archive's own description win over the ticket's Desc line, so any trace of the
  // ticket's text in the list would fail the comparison at the end.
  node_.settings.FileIdDiz.Default = DizUse::kFirst;
  const std::string archive = BuildZip({{"FILE_ID.DIZ", "Line one\r\n\r\nLine three\r\n"}});
  WriteFileBytes(node_.in() + "ARC.ZIP", archive);
  const std::string path = node_.AddFile(
      "news0001.tic",
      JoinLines({"Area NEWS", "File ARC.ZIP", "Desc Ticket's text", "Crc " + TicketCrc(archive)}));
  ProcessTicket(node_.run, path);
  EXPECT_THAT(ListDir(node_.in()), IsEmpty());
  EXPECT_THAT(ListDir(node_.files() + "NEWS"), ElementsAre("ARC.ZIP", "ECHOINFO.TXT", "FILES.BBS"));
  EXPECT_EQ(ReadFileBytes(node_.files() + "NEWS/ARC.ZIP"), archive);
  const std::string list = ReadFileBytes(node_.files() + "NEWS/FILES.BBS");
  // The new area's list starts with a line of its own, which is skipped up to its \r\n. The rest
  // must be the one entry: the blank line of the DIZ is dropped, and its third line becomes a
  // continuation.
  EXPECT_EQ(list.substr(list.find("\r\n") + 2), "ARC.ZIP Line one\r\n >Line three\r\n");
}

}  // namespace
