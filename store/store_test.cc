#include "store/store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/store_session.h"
#include "store/store_testing.h"
#include "testing/test_hosts.h"

namespace {

using StoreFileTest = StoreTest;

// Every way a file comes into its area hands back the path it is stored
// under, spelled as it is on the disk.
TEST_F(StoreFileTest, TheStoredPathComesBackHoweverTheFileCameIn) {
  StoreSession session;
  StoreContext store = Run();
  store.areas = &session.areas;
  store.journal = &session.journal;

  StoreTicket first = MakeTicket("NEWS", "FIRST.ZIP");
  WriteFileBytes(Inbound("FIRST.ZIP"), "1");
  const StoreResult created = StoreFile(store, RequestFor(first));
  EXPECT_EQ(created.status, StoreStatus::kDone);
  EXPECT_EQ(AsHostCompares(created.path), AsHostCompares(node_.files() + "NEWS/FIRST.ZIP"));

  // The area is known to the run now: the file goes in by the rename alone.
  StoreTicket second = MakeTicket("NEWS", "SECOND.ZIP");
  const std::string inbound_file = Inbound("SECOND.ZIP");
  WriteFileBytes(inbound_file, "2");
  StoreRequest found = RequestFor(second, inbound_file);
  found.read_as_regular = true;
  const StoreResult moved = StoreFile(store, found);
  EXPECT_EQ(moved.status, StoreStatus::kDone);
  EXPECT_EQ(AsHostCompares(moved.path), AsHostCompares(node_.files() + "NEWS/SECOND.ZIP"));
  EXPECT_EQ(ReadFileBytes(moved.path), "2");

  // Stored by an earlier run under another letter case.
  MakeArea("soft");
  WriteFileBytes(AreaPath("soft") + "old.zip", "3");
  StoreTicket stored = MakeTicket("SOFT", "OLD.ZIP");
  StoreRequest finishing = RequestFor(stored);
  finishing.already_stored = true;
  const StoreResult finished = StoreFile(store, finishing);
  EXPECT_EQ(finished.status, StoreStatus::kDone);
  EXPECT_EQ(AsHostCompares(finished.path), AsHostCompares(AreaPath("soft") + "old.zip"));
  EXPECT_TRUE(finished.path.ends_with("old.zip")) << finished.path << ": spelled as stored";
  session.journal.Finish(store);
}

// Refuses to create any file: no list can be made.
class NoCreateDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus CreateNewFile(const std::string&, DosHandle&) override { return kDosAccessDenied; }
};

// A file stored but not listed waits for the next run only when that run
// can know it by the ticket's CRC; without one, the ticket is saved.
TEST_F(StoreFileTest, AnUnlistedFileWaitsOnlyWhenItsCrcCanFindItAgain) {
  NoCreateDos no_create(dos_);
  const StoreContext store = Run(no_create);
  for (bool known_by_crc : {true, false}) {
    SCOPED_TRACE(known_by_crc ? "with CRC" : "without");
    const std::string tag = known_by_crc ? "CRC" : "NOCRC";
    MakeArea(tag);
    WriteFileBytes(Inbound("FOO.ZIP"), "x");
    const StoreTicket ticket = MakeTicket(tag, "FOO.ZIP");
    StoreRequest request = RequestFor(ticket);
    request.known_by_crc = known_by_crc;
    const StoreResult result = StoreFile(store, request);
    EXPECT_EQ(result.status, known_by_crc ? StoreStatus::kUnfinished : StoreStatus::kFailed);
    EXPECT_TRUE(result.path.empty());
    EXPECT_EQ(ListDir(AreaPath(tag)), std::vector<std::string>{"FOO.ZIP"});
  }
}

// A ticket an earlier run stored the file of, whose area is gone now,
// waits rather than making the area again without the file.
TEST_F(StoreFileTest, AStoredFileWhoseAreaIsGoneWaits) {
  const StoreContext store = Run();
  const StoreTicket ticket = MakeTicket("GONE", "FOO.ZIP");
  StoreRequest request = RequestFor(ticket);
  request.already_stored = true;
  request.known_by_crc = true;
  EXPECT_EQ(StoreFile(store, request).status, StoreStatus::kUnfinished);
  EXPECT_TRUE(ListDir(node_.files()).empty());
  EXPECT_TRUE(LogLines().empty());
}

// The store's precondition, guarded once: a tag, file name or mask that
// could lead out of its directory is refused before anything is looked at
// or made, though the fileecho root + tag may name an existing directory.
TEST_F(StoreFileTest, NamesThatAreNoNamesTouchNothing) {
  MakeDirs(node_.files() + "sub");
  MakeArea("OTHER");
  WriteFileBytes(AreaPath("OTHER") + "A.ZIP", "x");
  WriteFileBytes(Inbound("FOO.ZIP"), "x");
  struct Case {
    std::string area, file_name, replaces;
  } const cases[] = {
      {"", "FOO.ZIP", ""},
      {".", "FOO.ZIP", ""},
      {"..", "FOO.ZIP", ""},
      {"SUB/..", "FOO.ZIP", ""},
      {"../ESCAPED", "FOO.ZIP", ""},
      {"SUB\\NEW", "FOO.ZIP", ""},
      {"A\nB", "FOO.ZIP", ""},
      {"SUB", "", ""},
      {"SUB", "../IN/FOO.ZIP", ""},
      {"SUB", "FOO.ZIP", ".."},
      {"SUB", "FOO.ZIP", "../OTHER/*"},
      {"SUB", "FOO.ZIP", "..\\OTHER\\A.ZIP"},
      {"SUB", "FOO.ZIP", "/*"},
  };
  CountingDos counting(dos_);
  const StoreContext store = Run(counting);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area + " " + c.file_name + " " + c.replaces);
    StoreTicket ticket = MakeTicket(c.area, c.file_name);
    ticket.Replaces = c.replaces;
    const std::size_t logged = LogLines().size();
    const StoreResult result = StoreFile(store, RequestFor(ticket));
    EXPECT_EQ(result.status, StoreStatus::kFailed);
    EXPECT_TRUE(result.path.empty());
    EXPECT_EQ(LogLines().size(), logged + 1);
  }
  EXPECT_EQ(counting.calls(), 0);
  EXPECT_EQ(ListDir(node_.root()), (std::vector<std::string>{"KORVEN.LOG", "files", "in"}));
  EXPECT_EQ(ListDir(node_.files()), (std::vector<std::string>{"OTHER", "sub"}));
  EXPECT_TRUE(ListDir(node_.files() + "sub").empty());
  EXPECT_EQ(ListDir(AreaPath("OTHER")), (std::vector<std::string>{"A.ZIP"}));
  EXPECT_EQ(ListDir(node_.in()), (std::vector<std::string>{"FOO.ZIP"}));
}

}  // namespace
