/*
 * Checks how a new area comes into being: its descriptor's bytes, the removal of a stage in the
 * way, and what is logged and left on disk when the host refuses. The success cases run
 * CreateFileecho alone. The refusal cases go through StoreFile, because the line naming the
 * refused path is logged by the caller, from the AreaRefusal that CreateFileecho fills. Host
 * doubles override just the calls to be refused, and settings_ is changed before Run() gives the
 * context that is to see it.
 */
#include "store/fileecho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/staged_file.h"
#include "store/store.h"
#include "store/store_testing.h"
#include "testing/test_hosts.h"

namespace {

using FileechoTest = StoreTest;

// The area step alone, for the ticket's new area.
StoreStatus MakeNewArea(const StoreContext& store, const StoreTicket& ticket) {
  AreaRefusal refusal;
  // The target goes in unresolved: the area step works from target.path and never reads
  // target.directory, which is still empty for a new area. The refusal is dropped, as these tests
  // look at the status alone.
  return CreateFileecho(store, TargetOf(store, ticket.Area, ticket.FileName), ticket.AreaDesc,
                        refusal);
}

// FOO.ZIP of the inbound stored into the new area NEWFILES.
StoreStatus StoreNew(const StoreContext& store) {
  StoreTicket ticket;
  ticket.Area = "NEWFILES";
  ticket.FileName = "FOO.ZIP";
  return StoreFile(store, RequestFor(ticket)).status;
}

// Refuses to create any file.
class NoCreateDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  // Both create calls refuse, so the test does not hang on which of them writes the descriptor;
  // today it is the as-spelled one, since the stage's native path is known.
  DosStatus CreateNewFile(const std::string&, DosHandle&) override { return kDosAccessDenied; }
  DosStatus CreateNewFileAsSpelled(const std::string&, DosHandle&) override {
    return kDosAccessDenied;
  }
};

// Refuses to make any directory with the given status.
class NoMakeDirDos : public ForwardingDos {
 public:
  NoMakeDirDos(Dos& target, DosStatus status) : ForwardingDos(target), status_(status) {}
  // Each override serves one way of making an area: LongMakeDir makes it directly when no
  // descriptor is wanted, MakeDirAsSpelled makes the stage when one is.
  DosStatus LongMakeDir(const std::string&) override { return status_; }
  DosStatus MakeDirAsSpelled(const std::string&) override { return status_; }

 private:
  DosStatus status_;
};

TEST_F(FileechoTest, NewAreaGetsDirectoryAndEchoInfoByteForByte) {
  StoreContext run = Run();
  StoreTicket ticket = MakeTicket("NEWFILES", "FOO.ZIP");
  ticket.AreaDesc = "New Files";
  ticket.ErrorFlag = MakeNewArea(run, ticket) != StoreStatus::kDone;

  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_EQ(ReadFileBytes(AreaPath("NEWFILES") + "ECHOINFO.TXT"),
            "Fileecho:NEWFILES\r\n"
            "Description: New Files\r\n"
            "File created by Korven v2.03.\r\n"
            "You can modify this file as you want (add comments, for example).\r\n");
  // The area step logs nothing on success; the line announcing a new fileecho comes from its
  // caller.
  EXPECT_TRUE(LogLines().empty());
  EXPECT_TRUE(FileechoExists(run, TargetOf(run, "NEWFILES", "FOO.ZIP")));
}

// A stage that an earlier attempt left in the way, with or without its
// descriptor, goes before the new area is staged.
TEST_F(FileechoTest, StageLeftInTheWayIsRemovedFirst) {
  // Both forms matter because RemoveStagedArea erases the descriptor, if there is one, before it
  // removes the directory.
  for (bool with_descriptor : {false, true}) {
    SCOPED_TRACE(with_descriptor ? "with its descriptor" : "empty");
    const std::string stage = AreaPath(kAreaTemporary);
    MakeDirs(stage);
    if (with_descriptor) WriteFileBytes(stage + "ECHOINFO.TXT", "half");
    StoreContext run = Run();
    // Each pass needs its own tag, since the area made by the first pass is still there in the
    // second.
    const std::string area = with_descriptor ? "SECOND" : "FIRST";
    StoreTicket ticket = MakeTicket(area, "FOO.ZIP");
    EXPECT_EQ(MakeNewArea(run, ticket), StoreStatus::kDone);
    EXPECT_FALSE(PathExists(stage));
    // The leftover held "half", so this start shows that the descriptor was written anew.
    EXPECT_TRUE(ReadFileBytes(AreaPath(area) + "ECHOINFO.TXT").starts_with("Fileecho:" + area));
  }
}

TEST_F(FileechoTest, LongTagWithoutDescriptionKeepsTrailingSpace) {
  StoreContext run = Run();
  StoreTicket ticket = MakeTicket("VERY.LONG.AREA.TAG", "FOO.ZIP");
  ticket.ErrorFlag = MakeNewArea(run, ticket) != StoreStatus::kDone;

  EXPECT_FALSE(ticket.ErrorFlag);
  std::vector<std::string> lines =
      CrLfLines(ReadFileBytes(AreaPath("VERY.LONG.AREA.TAG") + "ECHOINFO.TXT"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Fileecho:VERY.LONG.AREA.TAG");
  // The label's space stays even with no text after it: the line is "Description: " plus an empty
  // description.
  EXPECT_EQ(lines[1], "Description: ");
}

TEST_F(FileechoTest, WithoutEchoInfoTheDirectoryStaysEmpty) {
  settings_.CreateEchoInfo = false;
  StoreContext run = Run();
  StoreTicket ticket = MakeTicket("NEWFILES", "FOO.ZIP");
  ticket.ErrorFlag = MakeNewArea(run, ticket) != StoreStatus::kDone;

  EXPECT_FALSE(ticket.ErrorFlag);
  EXPECT_TRUE(IsDirectory(AreaPath("NEWFILES")));
  // With the setting off the directory is made straight under its own name, with no stage and no
  // rename.
  EXPECT_TRUE(ListDir(AreaPath("NEWFILES")).empty());
}

// A fileecho root that is missing, or that the host will not write (a
// read-only file system), is the node's fault: the area's lines come with
// one naming the root or the refused path, and the ticket waits.
TEST_F(FileechoTest, RefusedFolderLetsTheTicketWait) {
  const std::string folder_lines[] = {"!!! Error - Cannot create fileecho folder !",
                                      "Check fileecho path, folder must be created."};
  const std::string waits = " - the ticket waits for the next run.";
  const std::string echos = settings_.EchosPath;
  WriteFileBytes(Inbound("FOO.ZIP"), "x");
  // The lines after the one that tells the area is new.
  const auto LinesSince = [this](std::size_t logged) {
    const std::vector<std::string> lines = LogLines();
    // The count taken before the store is also the index of the first line it logs: with 4 lines
    // logged before, at(4) is the fifth.
    EXPECT_EQ(lines.at(logged), ">>> Creating new fileecho: NEWFILES");
    ++logged;
    return AsHostCompares(
        std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(logged), lines.end()));
  };
  NoMakeDirDos read_only_tree(dos_, kDosWriteProtect);
  for (bool echo_info : {true, false}) {
    SCOPED_TRACE(echo_info ? "with ECHOINFO.TXT" : "without");
    settings_.CreateEchoInfo = echo_info;

    settings_.EchosPath = UpperCp866(node_.root() + "nowhere/");
    StoreContext missing_root = Run();
    std::size_t logged = LogLines().size();
    EXPECT_EQ(StoreNew(missing_root), StoreStatus::kUnfinished);
    // The root is named in both passes, although the refused path would be the stage or the area:
    // FolderRefused looks for the root first and reports it when it is missing.
    EXPECT_EQ(LinesSince(logged),
              AsHostCompares({folder_lines[0], folder_lines[1],
                              ">>> " + settings_.EchosPath + ": no such directory" + waits}));
    EXPECT_FALSE(PathExists(node_.root() + "nowhere"));

    // With the real root back, FolderRefused finds it and names the path it was refused, with the
    // status the host gave.
    settings_.EchosPath = echos;
    StoreContext read_only = Run(read_only_tree);
    logged = LogLines().size();
    EXPECT_EQ(StoreNew(read_only), StoreStatus::kUnfinished);
    // With a descriptor the area is made under its temporary name first.
    const std::string refused =
        settings_.EchosPath + (echo_info ? kAreaTemporary : std::string("NEWFILES"));
    EXPECT_EQ(LinesSince(logged),
              AsHostCompares({folder_lines[0], folder_lines[1],
                              ">>> " + refused + ": read-only file system" + waits}));
    EXPECT_TRUE(ListDir(node_.files()).empty());
  }
}

TEST_F(FileechoTest, DescriptorFailureLogsTerminationMakesNoAreaAndWaits) {
  NoCreateDos no_create(dos_);
  StoreContext run = Run(no_create);
  WriteFileBytes(Inbound("FOO.ZIP"), "x");
  EXPECT_EQ(StoreNew(run), StoreStatus::kUnfinished);

  std::vector<std::string> lines = LogLines();
  // The announcement, the error, the termination line and the refused path. The termination line
  // stands where a refused folder has its hint to check the fileecho path.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], ">>> Creating new fileecho: NEWFILES");
  lines.erase(lines.begin());
  EXPECT_EQ(lines[0], "!!! Error - Cannot create fileecho descriptor file !");
  EXPECT_TRUE(lines[1].ends_with(" Korven v2.03 session terminated.")) << lines[1];
  EXPECT_EQ(
      AsHostCompares(lines[2]),
      AsHostCompares(">>> " + settings_.EchosPath + kAreaTemporary +
                     "/ECHOINFO.TXT: permission denied - the ticket waits for the next run."));
  // The stage directory was already made when the descriptor failed, so an empty root shows that
  // it was removed again.
  EXPECT_TRUE(ListDir(node_.files()).empty());
  EXPECT_FALSE(FileechoExists(run, TargetOf(run, "NEWFILES", "FOO.ZIP")));
}

TEST_F(FileechoTest, PlainFileOfTheTagCountsAsExisting) {
  WriteFileBytes(node_.files() + "newfiles", "x");
  StoreContext run = Run();
  // FileechoExists asks whether the path names an entry, not whether that is a directory, and the
  // lower-case name on disk still matches the tag.
  EXPECT_TRUE(FileechoExists(run, TargetOf(run, "NEWFILES", "FOO.ZIP")));
  EXPECT_FALSE(FileechoExists(run, TargetOf(run, "OTHER", "FOO.ZIP")));
}

}  // namespace
