// Whole runs with a host that fails at one call, standing in for a crash or
// a failing disk, then a run on a healthy host: afterwards no file, list
// line or ticket may be lost, and nothing the store made may be left over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos/text.h"
#include "driver/testing_run.h"
#include "testing/outbound.h"
#include "testing/test_node.h"

namespace {

using Lines = std::vector<std::string>;

// Renames of inbound files whose name begins with "CROSS" fail as between
// two file systems, so those files are copied.
FailingRenameDos CrossingRenamesFail(Dos& target) {
  return FailingRenameDos(target, kDosNotSameDevice, [](const std::string& path) {
    return AsHostCompares(UpperCp866(path)).find(AsHostCompares("/IN/CROSS")) != std::string::npos;
  });
}

// Leaves what a run wrote in the kernel's caches: a stopped or failing run
// does not lose them, so writing them back is not what the sweeps look at,
// and hundreds of runs that each wait for the disk take many minutes under
// an emulator. The commits still pass every Dos above, as points to fail.
class UnsyncedDos : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;
  DosStatus CommitFile(DosHandle) override { return kDosOk; }
  DosStatus CommitFilesAsSpelled(const std::vector<std::string>&) override { return kDosOk; }
  DosStatus CommitDirectory(const std::string&) override { return kDosOk; }
};

// One ticket of the node and what storing it means.
struct Delivery {
  std::string ticket;
  std::string area;
  std::string file;
  std::string bytes;
  Lines extra;
};

const std::vector<Delivery> kDeliveries = {
    // An older copy with an entry of its own.
    {"OLDER001.TIC", "OLDAREA", "RESEND.ZIP", "new resend bytes", {}},
    // Replaces a listed file.
    {"REPLACE1.TIC", "OLDAREA", "NEW.ZIP", "new zip bytes", {"Replaces OBSOLETE.*"}},
    // A new area.
    {"FRESH001.TIC", "FRESH", "FRESH.ZIP", "fresh bytes", {}},
    // A copy across file systems over an older copy.
    {"CROSS001.TIC", "COPIED", "CROSS.ZIP", std::string(70000, 'c'), {}},
    // Older copies spelled otherwise, listed and unlisted, moved and copied
    // over: the stored spelling goes in before the older one goes.
    {"SPELLED1.TIC", "SPELLED", "ARC.ZIP", "new arc bytes", {}},
    {"SPELLED2.TIC", "SPELLED", "UNLISTED.ZIP", "new unlisted bytes", {}},
    {"CROSS002.TIC", "COPIED", "CROSSARC.ZIP", std::string(70000, 'a'), {}},
};

// An older copy spelled otherwise than its ticket's file, by that file's
// area path.
const std::map<std::string, std::string> kOtherSpellings = {
    {"SPELLED/ARC.ZIP", "SPELLED/arc.zip"},
    {"SPELLED/UNLISTED.ZIP", "SPELLED/unlisted.zip"},
    {"COPIED/CROSSARC.ZIP", "COPIED/crossarc.zip"},
};

const std::map<std::string, std::string> kOlderFiles = {
    {"OLDAREA/RESEND.ZIP", "old resend bytes"},
    {"OLDAREA/OBSOLETE.ZIP", "obsolete bytes"},
    {"OLDAREA/KEEP.ZIP", "keep bytes"},
    {"COPIED/CROSS.ZIP", "old cross bytes"},
    {"SPELLED/arc.zip", "old arc bytes"},
    {"SPELLED/unlisted.zip", "old unlisted bytes"},
    {"COPIED/crossarc.zip", "old crossarc bytes"},
};

const std::map<std::string, std::string> kOlderLists = {
    {"OLDAREA",
     "KEEP.ZIP Kept\r\n >kept more\r\nRESEND.ZIP Old resend\r\n"
     "OBSOLETE.ZIP Obsolete\r\n"},
    {"COPIED", "CROSS.ZIP Old cross\r\ncrossarc.zip Old crossarc\r\n"},
    {"SPELLED", "arc.zip Old arc\r\n"},
};

std::string Entry(const std::string& file) { return file + " About " + file; }

// A leaf stores what it receives; a hub also passes every area on to its
// downlinks, and one more ticket's area is passthrough.
enum class Node { kLeaf, kHub };

const Delivery kPassthrough = {"PASSING1.TIC", "PASS", "PASS.ZIP", "passed on bytes", {}};

// The downlinks of each area on the hub.
const std::map<std::string, Lines> kDownlinks = {
    {"OLDAREA", {"2:5020/101"}},
    {"FRESH", {"2:5020/101", "2:5020/102"}},
    {"COPIED", {"2:5020/102"}},
    {"SPELLED", {"2:5020/101", "2:5020/102"}},
    {"PASS", {"2:5020/101", "2:5020/102"}},
};

std::vector<Delivery> Deliveries(Node kind) {
  std::vector<Delivery> deliveries = kDeliveries;
  if (kind == Node::kHub) deliveries.push_back(kPassthrough);
  return deliveries;
}

void BuildNode(TestNode& node, Node kind = Node::kLeaf) {
  const std::string hooks = "*.ZIP " + AppendHook("%1", node.root() + "hooks.txt") + "\r\n";
  if (kind == Node::kLeaf) {
    node.WriteControlFile("ReplacesAllowed ON\r\n", hooks);
  } else {
    Lines areas;
    for (const auto& [area, downlinks] : kDownlinks) {
      std::string row =
          area + (area == kPassthrough.area ? " Passthrough <" : " <") + kHubSender.address;
      for (const std::string& downlink : downlinks) row += " >" + downlink;
      areas.push_back(row);
    }
    WriteHubControlFile(node, "ReplacesAllowed ON\r\n", hooks, areas);
  }
  for (const auto& [path, bytes] : kOlderFiles) {
    MakeDirs(node.files() + path.substr(0, path.find('/')));
    WriteFileBytes(node.files() + path, bytes);
  }
  for (const auto& [area, list] : kOlderLists)
    WriteFileBytes(node.files() + area + "/FILES.BBS", list);
  for (const Delivery& d : Deliveries(kind)) {
    node.AddFile(d.file, d.bytes);
    Lines lines = {"Area " + d.area, "Origin 2:5020/1", "From 2:5020/10", "File " + d.file,
                   "Desc About " + d.file};
    lines.insert(lines.end(), d.extra.begin(), d.extra.end());
    lines.push_back("Crc " + TicketCrc(d.bytes));
    lines.push_back("Size " + std::to_string(d.bytes.size()));
    if (kind == Node::kHub) {
      lines.insert(lines.end(),
                   {"Path 2:5020/10 1766000100 Sun Dec 20 12:01:40 2026 UTC", "Seenby 2:5020/10",
                    "Seenby 2:5020/999", "Pw " + kHubSender.password});
    }
    node.AddTicket(d.ticket, lines);
  }
}

std::string SavedName(const std::string& ticket) {
  return ticket.substr(0, ticket.rfind('.')) + ".TI!";
}

// Every line of a list split off, with CR LF required at each end.
Lines ListLines(const std::string& text, std::string& fault) {
  Lines lines = CrLfLines(text);
  if (!text.empty() && !text.ends_with("\r\n")) fault = "list not ended by CR LF";
  return lines;
}

// Invariants 1 to 4 after the healthy run: each delivered file is in its
// area, intact and listed once, with its ticket gone, or in the inbound
// beside its saved ticket; every list holds whole lines only and names each
// file of its area exactly once; no older copy is missing; no temporary
// file, backup or waiting ticket is left. On a hub, every file stored or
// passed through is queued exactly once for each of its area's downlinks,
// and nothing else is in the outbound.
void ExpectNodeIntact(TestNode& node, Node kind = Node::kLeaf) {
  std::set<std::string> stored;
  std::vector<ExpectedForward> forwards;
  for (const Delivery& d : Deliveries(kind)) {
    SCOPED_TRACE(d.ticket);
    const std::string area_file = node.files() + d.area + "/" + d.file;
    EXPECT_FALSE(PathExists(node.in() + d.ticket)) << "ticket still waiting";
    if (PathExists(node.in() + SavedName(d.ticket))) {
      EXPECT_TRUE(ReadFileBytes(node.in() + d.file) == d.bytes) << "saved ticket without its file";
      continue;
    }
    EXPECT_FALSE(PathExists(node.in() + d.file)) << "stored file also left in the inbound";
    if (kind == Node::kHub)
      for (const std::string& downlink : kDownlinks.at(d.area))
        forwards.push_back({downlink, d.area, d.file, d.bytes});
    if (d.area == kPassthrough.area) {
      EXPECT_FALSE(PathExists(node.files() + d.area)) << "a passthrough area made";
      continue;
    }
    EXPECT_TRUE(ReadFileBytes(area_file) == d.bytes) << "stored file missing or damaged";
    stored.insert(d.area + "/" + d.file);
  }
  if (kind == Node::kHub) {
    std::vector<OutboundLink> links = kHubDownlinks;
    links.push_back(kHubSender);
    EXPECT_EQ(CheckOutbound(HubOutbound(node), links, forwards, kHubAddress), Lines());
  }
  // A command that ran, or was logged as started (it may have failed to
  // start), counts.
  const std::string hooks = ReadFileBytes(node.root() + "hooks.txt");
  const std::string log = ReadFileBytes(node.root() + "KORVEN.LOG");
  for (const std::string& path : stored) {
    const std::string file = path.substr(path.find('/') + 1);
    EXPECT_TRUE(hooks.find(file) != std::string::npos ||
                log.find(">>> Executing command \"" +
                         AppendHook(file, node.root() + "hooks.txt")) != std::string::npos)
        << "no command for " << file;
  }

  for (const std::string& area : ListDir(node.files())) {
    SCOPED_TRACE(area);
    const std::string directory = node.files() + area + "/";
    ASSERT_TRUE(IsDirectory(directory)) << "leftover in the fileecho root";
    std::string fault;
    const Lines lines = ListLines(ReadFileBytes(directory + "FILES.BBS"), fault);
    EXPECT_EQ(fault, "");
    // By name as the host compares names: on Windows an older copy spelled
    // otherwise is the stored file's own entry, and may keep its spelling.
    std::map<std::string, int> listed;
    for (const std::string& line : lines) {
      if (line.starts_with(" >")) continue;
      const std::string word = line.substr(0, line.find(' '));
      ++listed[AsHostCompares(word)];
      // Whole lines only: every entry is one the node or a ticket wrote.
      const bool known = line == Entry(word) || line.rfind("ECHOINFO.TXT ", 0) == 0 ||
                         kOlderLists.at(area).find(line + "\r\n") != std::string::npos;
      EXPECT_TRUE(known) << "cut or foreign line: " << line;
      if (stored.count(area + "/" + word) != 0) {
        EXPECT_EQ(line, Entry(word));
      }
    }
    for (const std::string& name : ListDir(directory)) {
      EXPECT_FALSE(name.starts_with(".")) << "leftover " << name;
      EXPECT_NE(name, "FILES.BAK");
      // The descriptor is listed by the header of a list made with it; an
      // area whose first file was not stored has none.
      if (name == "FILES.BBS" || name == "ECHOINFO.TXT") continue;
      // A replaced file whose erase failed (and was logged) stays unlisted.
      if (log.find("Cannot delete file " + name + ".") != std::string::npos) continue;
      EXPECT_EQ(listed[AsHostCompares(name)], 1) << name << " not listed exactly once";
    }
    for (const auto& [word, count] : listed)
      EXPECT_TRUE(PathExists(directory + word)) << "entry without its file: " << word;
  }
  for (const auto& [path, bytes] : kOlderFiles) {
    if (path == "OLDAREA/OBSOLETE.ZIP") continue;  // replaced on purpose
    if (path != path.substr(0, path.find('/')) + UpperCp866(path.substr(path.find('/'))))
      continue;  // spelled otherwise: below
    EXPECT_TRUE(PathExists(node.files() + path)) << "older copy lost: " << path;
  }
  // A stored file spelled otherwise than its older copy takes its place:
  // the older copy is gone once the file is stored (on Windows it is the
  // stored file's own entry), and stays while it is not.
  for (const auto& [path, older] : kOtherSpellings) {
    if (stored.count(path) != 0) {
      if (!kWindowsHost) {
        EXPECT_FALSE(PathExists(node.files() + older)) << "older spelling left: " << older;
      }
    } else {
      EXPECT_TRUE(PathExists(node.files() + older)) << "older copy lost: " << older;
    }
  }
}

// Runs the node once through a host failing from call fail_at on, then on
// a healthy host, and checks it. False once fail_at lies past the run's
// last call.
bool FaultThenHealthyRun(Node kind, int fail_at, DosStatus status, bool sticky, FaultScope scope,
                         bool none_set_aside) {
  SCOPED_TRACE(testing::Message() << "failing call " << fail_at << " with " << status
                                  << (sticky ? " for good" : " once"));
  TestNode node;
  BuildNode(node, kind);
  bool failed = false;
  {
    HostDos real;
    UnsyncedDos unsynced(real);
    FailingRenameDos crossing = CrossingRenamesFail(unsynced);
    FaultyDos faulty(crossing, fail_at, status, sticky, scope);
    RunInProcess(node, faulty);
    failed = faulty.failed();
  }
  {
    HostDos real;
    UnsyncedDos unsynced(real);
    FailingRenameDos crossing = CrossingRenamesFail(unsynced);
    EXPECT_EQ(RunInProcess(node, crossing), 0);
  }
  ExpectNodeIntact(node, kind);
  if (none_set_aside) {
    for (const Delivery& d : Deliveries(kind))
      EXPECT_FALSE(PathExists(node.in() + SavedName(d.ticket))) << d.ticket << " set aside";
  }
  return failed;
}

// Notes how many calls the host below had counted when the scan for
// tickets began.
class ScanSpotter : public ForwardingDos {
 public:
  // Through the Dos itself: ForwardingDos's copy would forward past it.
  explicit ScanSpotter(CountingDos& target)
      : ForwardingDos(static_cast<Dos&>(target)), counter_(target) {}
  DosStatus LongFindFirst(const std::string& pattern, FindScope scope,
                          LongFindData& find) override {
    if (pattern.ends_with("*.TIC") && calls_before_scan == 0) calls_before_scan = counter_.calls();
    return target_.LongFindFirst(pattern, scope, find);
  }
  int calls_before_scan = 0;

 private:
  CountingDos& counter_;
};

int CallsBeforeScan(Node kind) {
  TestNode node;
  BuildNode(node, kind);
  HostDos real;
  CountingDos counting(real);
  ScanSpotter spotter(counting);
  RunInProcess(node, spotter);
  return spotter.calls_before_scan;
}

// A run that meets a single failure while reading its settings runs with
// what it could read, possibly without its commands: that is the control
// file's matter, so single failures start with the scan.
// none_set_aside: every failure of the host is the node's, not a ticket's,
// so every ticket must have waited for the healthy run, none been set
// aside.
void Sweep(DosStatus status, bool sticky, FaultScope scope, bool none_set_aside = false,
           Node kind = Node::kLeaf) {
  const int first = sticky || scope != FaultScope::kEveryCall ? 1 : CallsBeforeScan(kind) + 1;
  for (int fail_at = first;
       FaultThenHealthyRun(kind, fail_at, status, sticky, scope, none_set_aside); ++fail_at) {
    if (testing::Test::HasFailure()) break;  // one case is enough to read
  }
}

TEST(StoreFaultTest, HealthyRunStoresEveryFile) {
  TestNode node;
  BuildNode(node);
  HostDos real;
  FailingRenameDos crossing = CrossingRenamesFail(real);
  EXPECT_EQ(RunInProcess(node, crossing), 0);
  ExpectNodeIntact(node);
  for (const Delivery& d : kDeliveries) EXPECT_FALSE(PathExists(node.in() + SavedName(d.ticket)));
}

// The host stops at call N for good, as a killed run does.
TEST(StoreFaultTest, HostStoppingAtAnyCallLosesNothing) {
  Sweep(kDosGeneralFailure, true, FaultScope::kEveryCall, true);
}

// One call fails and the run goes on.
TEST(StoreFaultTest, AnySingleFailingCallLosesNothing) {
  Sweep(kDosAccessDenied, false, FaultScope::kEveryCall, true);
}

TEST(StoreFaultTest, DiskFullAtAnyWriteLosesNothing) {
  Sweep(kDosDiskFull, true, FaultScope::kWrites, true);
}

TEST(StoreFaultTest, ReadOrCommitErrorsLoseNothing) {
  Sweep(kDosReadFault, true, FaultScope::kReadsAndCommits, true);
}

// The same sweeps over a hub: no forward is lost, doubled, queued before
// its file or without it, and no .bsy of ours is left.
TEST(ForwardFaultTest, HealthyRunQueuesEveryForwardOnce) {
  TestNode node;
  BuildNode(node, Node::kHub);
  HostDos real;
  FailingRenameDos crossing = CrossingRenamesFail(real);
  EXPECT_EQ(RunInProcess(node, crossing), 0);
  ExpectNodeIntact(node, Node::kHub);
  for (const Delivery& d : Deliveries(Node::kHub))
    EXPECT_FALSE(PathExists(node.in() + SavedName(d.ticket)));
}

TEST(ForwardFaultTest, HostStoppingAtAnyCallLosesNoForward) {
  Sweep(kDosGeneralFailure, true, FaultScope::kEveryCall, true, Node::kHub);
}

TEST(ForwardFaultTest, AnySingleFailingCallLosesNoForward) {
  Sweep(kDosAccessDenied, false, FaultScope::kEveryCall, true, Node::kHub);
}

TEST(ForwardFaultTest, DiskFullAtAnyWriteLosesNoForward) {
  Sweep(kDosDiskFull, true, FaultScope::kWrites, true, Node::kHub);
}

TEST(ForwardFaultTest, ReadOrCommitErrorsLoseNoForward) {
  Sweep(kDosReadFault, true, FaultScope::kReadsAndCommits, true, Node::kHub);
}

}  // namespace

namespace {

// A killed run leaves its temporary files and its mark; the next complete
// run removes them from every area, touched or not, and nothing of theirs
// is in the way of a ticket meanwhile.
TEST(StoreLeftoversTest, RunAfterAKilledOneRemovesThemEverywhere) {
  TestNode node;
  node.WriteControlFile();
  for (const char* area : {"UNTOUCHED/", "TOUCHED/"}) {
    MakeDirs(node.files() + area);
    WriteFileBytes(node.files() + area + ".korven-tmp.list", "half a list");
    WriteFileBytes(node.files() + area + ".korven-tmp.copy", "half a copy");
  }
  MakeDirs(node.files() + ".korven-tmp.area");
  WriteFileBytes(node.files() + ".korven-tmp.area/ECHOINFO.TXT", "half");
  WriteFileBytes(node.files() + ".korven-tmp.run", "");
  WriteFileBytes(node.files() + "TOUCHED/FILES.BBS", "OLD.ZIP x\r\n");
  node.AddFile("NEW.ZIP", "new");
  node.AddTicket("NEW00001.TIC", {"Area TOUCHED", "Origin 2:5020/1", "From 2:5020/10",
                                  "File NEW.ZIP", "Desc New", "Crc " + TicketCrc("new")});
  EXPECT_EQ(RunInProcess(node), 0);
  EXPECT_EQ(ListDir(node.files()), (Lines{"TOUCHED", "UNTOUCHED"}));
  EXPECT_TRUE(ListDir(node.files() + "UNTOUCHED").empty());
  EXPECT_EQ(ListDir(node.files() + "TOUCHED"), (Lines{"FILES.BBS", "NEW.ZIP"}));
  EXPECT_EQ(ReadFileBytes(node.files() + "TOUCHED/FILES.BBS"), "OLD.ZIP x\r\nNEW.ZIP New\r\n");
}

}  // namespace
// The order of the host's changes over a whole run: no copy of a file and
// no list goes before what takes its place is on stable storage, and the
// mark of an unfinished run spans every temporary file.
TEST(StoreOrderTest, NothingGoesBeforeWhatTakesItsPlaceIsOnStableStorage) {
  TestNode node;
  BuildNode(node);
  HostDos real;
  FailingRenameDos crossing = CrossingRenamesFail(real);
  RecordingDos recording(crossing, node.root());
  ASSERT_EQ(RunInProcess(node, recording), 0);

  const std::pair<std::string, std::string> kOrders[] = {
      // A copy across file systems: data, then name, then the inbound file.
      {"commit FILES/COPIED/.KORVEN-TMP.COPY",
       "replace FILES/COPIED/.KORVEN-TMP.COPY -> FILES/COPIED/CROSS.ZIP"},
      {"replace FILES/COPIED/.KORVEN-TMP.COPY -> FILES/COPIED/CROSS.ZIP",
       "commit-dir FILES/COPIED"},
      {"commit-dir FILES/COPIED", "erase IN/CROSS.ZIP"},
      // A rewritten list is on disk before it takes the old one's name.
      {"commit FILES/COPIED/.KORVEN-TMP.LIST",
       "replace FILES/COPIED/.KORVEN-TMP.LIST -> FILES/COPIED/FILES.BBS"},
      // A replaced file goes only once the list no longer names it.
      {"replace FILES/OLDAREA/.KORVEN-TMP.LIST -> FILES/OLDAREA/FILES.BBS",
       "erase FILES/OLDAREA/OBSOLETE.ZIP"},
      // A new area is complete before it gets its name.
      {"write FILES/.KORVEN-TMP.AREA/ECHOINFO.TXT", "rename FILES/.KORVEN-TMP.AREA -> FILES/FRESH"},
      // The mark comes before the first temporary file and goes after the
      // last commit.
      {"create FILES/.KORVEN-TMP.RUN", "mkdir FILES/.KORVEN-TMP.AREA"},
      {"commit-dir FILES/OLDAREA", "erase FILES/.KORVEN-TMP.RUN"},
      {"commit-dir IN", "erase FILES/.KORVEN-TMP.RUN"},
  };
  const std::vector<std::string>& changes = recording.changes;
  auto position = [&](const std::string& change) {
    return std::find(changes.begin(), changes.end(), change) - changes.begin();
  };
  for (const auto& [earlier, later] : kOrders) {
    SCOPED_TRACE(earlier + " before " + later);
    ASSERT_LT(position(earlier), std::ssize(changes));
    ASSERT_LT(position(later), std::ssize(changes));
    EXPECT_LT(position(earlier), position(later));
  }
}

namespace {

// The outbound's file system is full: nothing new can be made or written
// below it; the rest of the node is healthy.
class FullOutboundDos : public ForwardingDos {
 public:
  FullOutboundDos(Dos& target, std::string outbound)
      : ForwardingDos(target), outbound_(std::move(outbound)) {}
  DosStatus LongMakeDir(const std::string& path) override {
    return Below(path) ? kDosDiskFull : target_.LongMakeDir(path);
  }
  DosStatus CreateNewFile(const std::string& path, DosHandle& handle) override {
    return Below(path) ? Refused(handle) : target_.CreateNewFile(path, handle);
  }
  DosStatus OpenOrCreateAppending(const std::string& path, DosHandle& handle) override {
    return Below(path) ? Refused(handle) : target_.OpenOrCreateAppending(path, handle);
  }
  DosStatus LinkFile(const std::string& existing, const std::string& new_name) override {
    return Below(new_name) ? kDosDiskFull : target_.LinkFile(existing, new_name);
  }
  DosStatus MakeDirAsSpelled(const std::string& path) override {
    return Below(path) ? kDosDiskFull : target_.MakeDirAsSpelled(path);
  }
  DosStatus CreateNewFileAsSpelled(const std::string& path, DosHandle& handle) override {
    return Below(path) ? Refused(handle) : target_.CreateNewFileAsSpelled(path, handle);
  }
  DosStatus LinkFileAsSpelled(const std::string& existing, const std::string& new_name) override {
    return Below(new_name) ? kDosDiskFull : target_.LinkFileAsSpelled(existing, new_name);
  }
  DosStatus Rename(const std::string& old_name, const std::string& new_name) override {
    return Below(new_name) ? kDosDiskFull : target_.Rename(old_name, new_name);
  }

 private:
  // The spool's names come as the host spells them.
  bool Below(const std::string& path) const {
    return AsHostCompares(path).starts_with(AsHostCompares(outbound_));
  }
  static DosStatus Refused(DosHandle& handle) {
    handle = kNoHandle;
    return kDosDiskFull;
  }
  std::string outbound_;
};

// Every forward stays pending and every ticket waits as it came, with a
// line naming the path and the reason; the first run with room passes
// everything on once. used_before: our directory below the outbound is
// there from an earlier run.
void FullOutboundThenRoom(bool used_before) {
  TestNode node;
  BuildNode(node, Node::kHub);
  if (used_before) {
    // A run over an empty inbound makes our directory below the outbound.
    const std::string held = node.root() + "held";
    std::filesystem::rename(node.in(), held);
    MakeDirs(node.in());
    ASSERT_EQ(RunInProcess(node), 0);
    std::filesystem::remove_all(node.in());
    std::filesystem::rename(held, node.in());
  }
  {
    HostDos real;
    FailingRenameDos crossing = CrossingRenamesFail(real);
    FullOutboundDos full(crossing, HubOutbound(node));
    EXPECT_EQ(RunInProcess(node, full), 0);
  }
  for (const Delivery& d : Deliveries(Node::kHub))
    EXPECT_TRUE(PathExists(node.in() + d.ticket)) << d.ticket << " does not wait";
  const std::string log = ReadFileBytes(node.root() + "KORVEN.LOG");
  EXPECT_NE(log.find(">>> " + HubOutbound(node)), std::string::npos) << log;
  EXPECT_NE(log.find(": disk full"), std::string::npos) << log;
  EXPECT_EQ(log.find("Passing "), std::string::npos) << "nothing is queued";
  {
    HostDos real;
    FailingRenameDos crossing = CrossingRenamesFail(real);
    EXPECT_EQ(RunInProcess(node, crossing), 0);
  }
  ExpectNodeIntact(node, Node::kHub);
}

TEST(ForwardFaultTest, AFullOutboundLeavesTheForwardsPendingAndTheTicketsWaiting) {
  FullOutboundThenRoom(true);
}

// Our directory below the outbound cannot even be made: the line gives
// the reason, not a missing directory.
TEST(ForwardFaultTest, AFullOutboundOfANewHubSaysWhy) { FullOutboundThenRoom(false); }

}  // namespace
