// Announcements as a node makes them: runs that store files, a tosser's
// directory that is missing, and a packet that a failing host interrupts
// anywhere.
#include "packet/announcement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/configuration_check.h"
#include "driver/testing_run.h"
#include "packet/announce_queue.h"
#include "packet/packet.h"
#include "packet/packet_file.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"
#include "testing/zip_archive.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A working control file for the node. The tosser's directory it names is not made here: each test
// makes it or leaves it missing. extra_announce goes at the very end and so belongs to [Announce].
// FILES.NEW takes the NODEDIFF area only, while ALL.FILES names no area and takes them all.
std::string ControlText(TestNode& node, const std::string& extra_announce = "") {
  return "[Paths]\r\nLogPath " + node.root() + "\r\nFilesPath " + node.in() + "\r\nEchosPath " +
         node.files() + "\r\nPacketPath " + node.root() + "toss\r\n[Misc]\r\nAddress 2:5020/1\r\n" +
         "[Announce]\r\nArea FILES.NEW NODEDIFF\r\nArea ALL.FILES\r\nFrom Korven Announcer\r\n"
         "Subject New files here\r\nOrigin My BBS\r\n" +
         extra_announce;
}

// The checksum is given apart from the bytes, so that a test can hand in one that does not match.
// The Desc and LDesc texts carry the file's name, which lets a test find them in a message.
void AddTicketFor(TestNode& node, const std::string& ticket, const std::string& area,
                  const std::string& file, const std::string& bytes, const std::string& crc) {
  node.AddFile(file, bytes);
  node.AddTicket(ticket, {"Area " + area, "Origin 2:5020/10", "From 2:5020/10", "File " + file,
                          "Desc About " + file, "LDesc more on " + file, "Crc " + crc});
}

// Names without their directory. Only finished packets count, so tests that must also rule out
// leftovers check the size of ListDir as well.
std::vector<std::string> Packets(const std::string& directory) {
  std::vector<std::string> packets;
  for (const std::string& name : ListDir(directory))
    if (name.ends_with(".pkt")) packets.push_back(name);
  return packets;
}

// A packet that cannot be decoded fails the test but is still returned, so the lines after the
// call run on with what was read.
Packet ReadPacket(const std::string& path) {
  Packet packet;
  EXPECT_EQ(DecodePacket(ReadFileBytes(path), packet), PacketReadStatus::kOk) << path;
  return packet;
}

TEST(AnnouncementRunTest, StoredFilesAreAnnouncedInTheirAreasAndNothingElse) {
  TestNode node;
  // Without this directory the announcement would only be queued for a later run.
  MakeDirs(node.root() + "toss");
  WriteFileBytes(node.root() + "KORVEN.CTL", ControlText(node));
  AddTicketFor(node, "A.TIC", "NODEDIFF", "NODEDIFF.A45", "diff", TicketCrc("diff"));
  AddTicketFor(node, "B.TIC", "GAMES", "DOOM.ZIP", "doom!", TicketCrc("doom!"));
  AddTicketFor(node, "C.TIC", "NODEDIFF", "BROKEN.ZIP", "bad", "DEADBEEF");  // set aside
  ASSERT_EQ(RunInProcess(node), 0);

  const std::string toss = node.root() + "toss/";
  const std::vector<std::string> packets = Packets(toss);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(ListDir(toss).size(), 1u) << "no temporary packet is left";
  // The queue file goes once its files are announced.
  EXPECT_FALSE(PathExists(node.files() + ".korven-announce"));
  const Packet packet = ReadPacket(toss + packets[0]);
  // The address comes from the Address line. The packet is meant for the node's own tosser, so it
  // is sent from and to the same address.
  EXPECT_EQ(packet.orig, (FtnAddress{2, 5020, 1, 0}));
  EXPECT_EQ(packet.dest, packet.orig);
  // One message for each announce area, in the order of the control file.
  ASSERT_EQ(packet.messages.size(), 2u);
  // NODEDIFF.A45 fits both areas and so must be in both messages. The file set aside for its
  // checksum must be in neither.
  for (const PacketMessage& message : packet.messages) {
    EXPECT_EQ(message.from, "Korven Announcer");
    EXPECT_EQ(message.to, "All");
    EXPECT_EQ(message.subject, "New files here");
    EXPECT_THAT(message.text, HasSubstr("NODEDIFF.A45\r  Size 4 bytes, from 2:5020/10\r"
                                        "  About NODEDIFF.A45\r  more on NODEDIFF.A45\r"));
    EXPECT_THAT(message.text, Not(HasSubstr("BROKEN.ZIP")));
    EXPECT_THAT(message.text, HasSubstr(" * Origin: My BBS (2:5020/1)\r"));
  }
  // A tosser reads the echo's tag from the first line of the text, so nothing may stand before it.
  EXPECT_TRUE(packet.messages[0].text.starts_with("AREA:FILES.NEW\r"));
  EXPECT_THAT(packet.messages[0].text, Not(HasSubstr("DOOM.ZIP")));
  EXPECT_TRUE(packet.messages[1].text.starts_with("AREA:ALL.FILES\r"));
  EXPECT_THAT(packet.messages[1].text, HasSubstr("DOOM.ZIP\r  Size 5 bytes"));
  // Files are counted once here, although the messages hold three entries between them:
  // NODEDIFF.A45 twice and DOOM.ZIP once.
  EXPECT_THAT(node.RunLines(), testing::Contains(">>> Announcing 2 new files in FILES.NEW, "
                                                 "ALL.FILES."));
}

// The announcement describes a file as its list entry does: by its
// FILE_ID.DIZ where the node lists archives so.
TEST(AnnouncementRunTest, FilesAreDescribedAsTheirListEntry) {
  TestNode node;
  MakeDirs(node.root() + "toss");
  std::string text = ControlText(node);
  // Put in front of the Address line, the setting lands in [Misc].
  text.insert(text.find("Address"), "FileIdDiz First\r\n");
  WriteFileBytes(node.root() + "KORVEN.CTL", text);
  // A real archive, since the description has to be read out of it.
  const std::string archive =
      BuildZip({{"FILE_ID.DIZ", "Doom shareware\r\nEpisode one\r\n"}, {"DOOM.EXE", "MZ"}});
  AddTicketFor(node, "A.TIC", "GAMES", "DOOM.ZIP", archive, TicketCrc(archive));
  ASSERT_EQ(RunInProcess(node), 0);

  const std::vector<std::string> packets = Packets(node.root() + "toss/");
  ASSERT_EQ(packets.size(), 1u);
  const Packet packet = ReadPacket(node.root() + "toss/" + packets[0]);
  // GAMES is not among the areas of FILES.NEW, so only ALL.FILES gets a message.
  ASSERT_EQ(packet.messages.size(), 1u);
  EXPECT_THAT(packet.messages[0].text,
              HasSubstr("DOOM.ZIP\r  Size " + std::to_string(archive.size()) +
                        " bytes, from 2:5020/10\r"
                        "  Doom shareware\r  Episode one\r"));
  // The ticket's own description gives way to the one in the archive.
  EXPECT_THAT(packet.messages[0].text, Not(HasSubstr("About DOOM.ZIP")));
}

TEST(AnnouncementRunTest, MissingTosserDirectoryKeepsTheAnnouncementForTheNextRun) {
  TestNode node;
  WriteFileBytes(node.root() + "KORVEN.CTL", ControlText(node));
  AddTicketFor(node, "A.TIC", "NODEDIFF", "NODEDIFF.A45", "diff", TicketCrc("diff"));
  // A missing tosser directory does not fail the run: the file is stored and its ticket used up as
  // usual.
  ASSERT_EQ(RunInProcess(node), 0);
  EXPECT_TRUE(PathExists(node.Area("NODEDIFF") + "NODEDIFF.A45"));
  EXPECT_FALSE(PathExists(node.in() + "A.TIC"));
  // Exactly one such line is expected: the wait is reported, but not once for each area.
  int waiting = 0;
  for (const std::string& line : node.RunLines())
    waiting += line.starts_with("!!! Error - Announcement waits for the next run: ");
  EXPECT_EQ(waiting, 1);

  // No new ticket and still no directory: this run must not note a packet as begun, or a later one
  // would have to deal with a packet that was never written.
  ASSERT_EQ(RunInProcess(node), 0);
  EXPECT_EQ(ParseAnnounceQueue(ReadFileBytes(node.files() + ".korven-announce")).begun, "")
      << "no packet was begun";

  MakeDirs(node.root() + "toss");
  // There is no ticket left to process, so this packet can only come from the queue the first run
  // left on disk.
  ASSERT_EQ(RunInProcess(node), 0);
  const std::vector<std::string> packets = Packets(node.root() + "toss/");
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_THAT(ReadPacket(node.root() + "toss/" + packets[0]).messages[0].text,
              HasSubstr("NODEDIFF.A45"));
  // One more run shows that sending emptied the queue: the packet count stays at one.
  ASSERT_EQ(RunInProcess(node), 0);
  EXPECT_EQ(Packets(node.root() + "toss/").size(), 1u) << "announced once";
}

// A hub's passthrough area: its files are passed on, never stored, and
// announced only when [Announce] asks for them.
TEST(AnnouncementRunTest, PassthroughFilesOnlyWhenAsked) {
  for (const bool asked : {false, true}) {
    TestNode node;
    MakeDirs(node.root() + "toss");
    MakeDirs(node.root() + "outb");
    // The extra row closes [Announce], so it has to be in place before the [Links] and [Areas]
    // sections are appended below.
    std::string text = ControlText(node, asked ? "Passthrough ON\r\n" : "");
    // In front of "[Misc]" means at the end of [Paths], where Outbound belongs.
    text.insert(text.find("[Misc]"), "Outbound " + node.root() + "outb\r\n");
    text +=
        "[Links]\r\n2:5020/10 UPPW\r\n2:5020/20 DOWNPW\r\n"
        "[Areas]\r\nPASSED Passthrough <2:5020/10 >2:5020/20\r\n";
    WriteFileBytes(node.root() + "KORVEN.CTL", text);
    node.AddFile("PASS.ZIP", "passed on");
    // The password is the one [Links] gives for 2:5020/10, the node the ticket says it is from.
    node.AddTicket("P.TIC", {"Area PASSED", "Origin 2:5020/10", "From 2:5020/10", "File PASS.ZIP",
                             "Desc Passed on", "Crc " + TicketCrc("passed on"), "Pw UPPW"});
    ASSERT_EQ(RunInProcess(node), 0) << asked;
    // The ticket is gone whether or not the announcement was asked for, so an empty tosser
    // directory below means the file was not announced, not that it was never handled.
    EXPECT_FALSE(PathExists(node.in() + "P.TIC")) << JoinLines(node.RunLines());
    EXPECT_FALSE(PathExists(node.Area("PASSED"))) << "passed on, not stored";
    const std::vector<std::string> packets = Packets(node.root() + "toss/");
    if (!asked) {
      EXPECT_TRUE(packets.empty()) << JoinLines(node.RunLines());
      continue;
    }
    // Only ALL.FILES can take the file, as FILES.NEW is limited to NODEDIFF. The 9 bytes are the
    // length of "passed on".
    ASSERT_EQ(packets.size(), 1u) << JoinLines(node.RunLines());
    EXPECT_THAT(ReadPacket(node.root() + "toss/" + packets[0]).messages[0].text,
                HasSubstr("PASS.ZIP\r  Size 9 bytes, from 2:5020/10\r  Passed on\r"));
  }
}

TEST(AnnouncementRunTest, SettingsThatCannotAnnounceStopTheRun) {
  struct Case {
    const char* label;
    std::string from, to;
    const char* line;
  };
  // Each case spoils one line of a control file that otherwise works, so the message looked for
  // can only come from that change.
  for (const Case& c : {
           Case{"no PacketPath", "PacketPath", "Packet_Path", "Announcements without PacketPath"},
           Case{"no Address", "Address 2:5020/1", "", "Announcements without Address"},
           Case{"bad Address", "Address 2:5020/1", "Address 2:5020", "Invalid address 2:5020"},
           Case{"unknown name", "Origin My BBS", "Orgin My BBS", "Unknown variable Orgin"},
           Case{"area without tag", "Area ALL.FILES", "Area", "Value missing in [Announce]"},
       }) {
    TestNode node;
    std::string text = ControlText(node);
    // Only the first match is replaced. A text that is not in the control file makes replace
    // throw, so a case that has gone stale cannot pass unnoticed.
    text.replace(text.find(c.from), c.from.size(), c.to);
    WriteFileBytes(node.root() + "KORVEN.CTL", text);
    // The run ends with 3 and the log names the cause. No ticket is needed, as the settings alone
    // decide this.
    EXPECT_EQ(RunInProcess(node), 3) << c.label;
    EXPECT_THAT(JoinLines(node.LogLines()), HasSubstr(c.line)) << c.label;
  }
}

TEST(AnnouncementRunTest, CheckShowsTheAnnouncementAndAMissingTosserDirectory) {
  TestNode node;
  WriteFileBytes(node.root() + "KORVEN.CTL", ControlText(node));
  HostDos real;
  // Collects the console lines in its console member, which the test reads back.
  FixedClockDos dos(real, kTestTime);
  // The tosser's directory has not been made yet, and that alone turns the result to 3: the notes
  // about areas without a fileecho are still there in the second check, which gives 0.
  EXPECT_EQ(CheckConfiguration(dos, node.root() + "KORVEN.CTL"), 3);
  const std::string console = JoinLines(dos.console, "\n");
  EXPECT_THAT(console,
              HasSubstr("!!! Error - Tosser directory not found: " + node.root() + "toss/\n"));
  // ALL.FILES was given no areas and is shown with "*", meaning every one.
  EXPECT_THAT(console, HasSubstr("PacketPath: " + node.root() +
                                 "toss/\nAnnounce: 2 areas, from \"Korven Announcer\" to \"All\", "
                                 "subject \"New files here\", origin \"My BBS\"\n"
                                 "  FILES.NEW NODEDIFF\n  ALL.FILES *\nTemplate: built-in\n"));
  EXPECT_THAT(console, HasSubstr("Announce area FILES.NEW names no fileecho yet.\n"
                                 "Announce area ALL.FILES names no fileecho yet.\n"));
  MakeDirs(node.root() + "toss");
  // GAMES satisfies the area that takes everything, but not FILES.NEW, which waits for NODEDIFF;
  // so only one of the two notes goes away.
  MakeDirs(node.Area("GAMES"));
  // A second host, so that the lines of the first check are not mixed with these.
  FixedClockDos again(real, kTestTime);
  EXPECT_EQ(CheckConfiguration(again, node.root() + "KORVEN.CTL"), 0);
  const std::string fixed = JoinLines(again.console, "\n");
  EXPECT_THAT(fixed, HasSubstr("Announce area FILES.NEW names no fileecho yet.\n"));
  EXPECT_THAT(fixed, Not(HasSubstr("Announce area ALL.FILES")));
}

TEST(AnnouncementRunTest, AnnounceRowsAfterProcessesAreNoCommands) {
  TestNode node;
  std::string text = ControlText(node);
  // [Processes] has to come directly before [Announce]: rows of the later section read as commands
  // would then follow the one real row.
  text.insert(text.find("[Announce]"), "[Processes]\r\n*.ZIP echo zip\r\n");
  WriteFileBytes(node.root() + "KORVEN.CTL", text);
  HostDos host;
  SessionLog log(host);
  log.SetLogDirectory(node.root());
  log.Open();
  SettingsReader reader(host, node.root() + "KORVEN.CTL");
  Settings settings;
  ASSERT_EQ(reader.Read(log, settings), SettingsStatus::kOk);
  log.Close();
  EXPECT_EQ(settings.Processes[0].Mask, "*.ZIP");
  // Every slot after the first must be blank; an announce row taken for a command would show up as
  // a mask here.
  for (std::size_t k = 1; k < settings.Processes.size(); ++k)
    EXPECT_EQ(settings.Processes[k].Mask, "") << k;
  EXPECT_EQ(settings.Announce.areas.size(), 2u);
}

TEST(AnnouncementRunTest, TemplateMistakesAreNamedAndTheRunGoesOn) {
  TestNode node;
  MakeDirs(node.root() + "toss");
  // {files} and {end} enclose the part repeated for each file; {colour} is a field the template
  // does not know.
  WriteFileBytes(node.root() + "ANNOUNCE.TPL", "Hi {colour}\n{files}\n* {name}\n{end}\n");
  WriteFileBytes(node.root() + "KORVEN.CTL",
                 ControlText(node, "Template " + node.root() + "ANNOUNCE.TPL\r\n"));
  AddTicketFor(node, "A.TIC", "NODEDIFF", "NODEDIFF.A45", "diff", TicketCrc("diff"));
  // Mistakes in a template are logged and do not change the exit code.
  ASSERT_EQ(RunInProcess(node), 0);
  EXPECT_THAT(JoinLines(node.LogLines()),
              HasSubstr("Announcement template: unknown field {colour}, written as it stands"));
  const std::vector<std::string> packets = Packets(node.root() + "toss/");
  ASSERT_EQ(packets.size(), 1u);
  // The unknown field is kept, the lines with {files} and {end} leave nothing behind, and the
  // template's "\n" has become the "\r" of packet text.
  EXPECT_THAT(ReadPacket(node.root() + "toss/" + packets[0]).messages[0].text,
              HasSubstr("\rHi {colour}\r* NODEDIFF.A45\r---"));
}

TEST(AnnouncementSendTest, ManyFilesGoIntoSeveralMessagesOfAnArea) {
  SessionNode node;
  node.settings.PacketPath = node.root() + "toss/";
  node.settings.Hub.Addresses = {{2, 5020, 1, 0}};
  // Set directly, as no control file is read here; "*" stands for every fileecho.
  node.settings.Announce.areas = {{"ALL.FILES", {"*"}}};
  MakeDirs(node.settings.PacketPath);
  std::string queue;
  // An entry comes to about 170 bytes with its two 60-character lines, so a thousand make some
  // 170000, far more than one message may hold.
  for (int k = 0; k < 1000; ++k)
    queue += FileLine({"AREA",
                       "FILE" + std::to_string(k) + ".ZIP",
                       k,
                       "2:5020/10",
                       {std::string(60, 'd'), std::string(60, 'e')}});
  ASSERT_EQ(AppendToQueue(node.host, AnnounceQueuePath(node.settings), queue), kDosOk);
  SendAnnouncements(node.host, node.log, node.settings);
  const std::vector<std::string> packets = Packets(node.settings.PacketPath);
  ASSERT_EQ(packets.size(), 1u);
  const Packet packet = ReadPacket(node.settings.PacketPath + packets[0]);
  ASSERT_EQ(packet.messages.size(), 4u);
  std::size_t listed = 0;
  for (std::size_t k = 0; k < packet.messages.size(); ++k) {
    const PacketMessage& message = packet.messages[k];
    // The parts are numbered from 1, and each shows how many there are in all.
    EXPECT_EQ(message.subject, "New files (" + std::to_string(k + 1) + "/4)");
    EXPECT_LT(message.text.size(), 60000u);
    EXPECT_TRUE(message.text.starts_with("AREA:ALL.FILES\r"));
    // Counts entries: a file's name ends its line, and the descriptions hold nothing but "d" and
    // "e", so ".ZIP" before a line end occurs once for each file.
    for (std::size_t at = message.text.find(".ZIP\r"); at != std::string::npos;
         at = message.text.find(".ZIP\r", at + 1))
      ++listed;
  }
  // Taken over all four messages, so an entry lost or repeated where the list is split changes the
  // sum.
  EXPECT_EQ(listed, 1000u);
}

// Fails the n-th host call of sending, then sends on a healthy host: one
// packet with every queued file, nothing left behind, whatever n.
TEST(AnnouncementFaultTest, AnInterruptedSendEndsInOnePacket) {
  // Different fileechos and senders, but both fit "*" and so belong in one message.
  const AnnouncedFile diff{"NODEDIFF", "NODEDIFF.A45", 4, "2:5020/10", {"Nodediff"}};
  const AnnouncedFile game{"GAMES", "DOOM.ZIP", 5, "2:5020/20", {"Doom"}};
  // The loop has no fixed end: it stops once fail_at is higher than the number of host calls
  // sending makes, so calls added later are covered without a change here.
  for (int fail_at = 1;; ++fail_at) {
    SessionNode node;
    node.settings.PacketPath = node.root() + "toss/";
    node.settings.Hub.Addresses = {{2, 5020, 1, 0}};
    node.settings.Announce.areas = {{"ALL.FILES", {"*"}}};
    MakeDirs(node.settings.PacketPath);
    const std::string queue = AnnounceQueuePath(node.settings);
    // The queue is filled through the node's own host, so these calls do not count towards
    // fail_at.
    ASSERT_EQ(AppendToQueue(node.host, queue, FileLine(diff)), kDosOk);
    ASSERT_EQ(AppendToQueue(node.host, queue, FileLine(game)), kDosOk);

    FaultyDos faulty(node.host, fail_at);
    SendAnnouncements(faulty, node.log, node.settings);
    // Plays the next run. After an early fault it has the whole packet to write; after a late one
    // the packet may already be there, and it must finish the work without adding a second.
    FixedClockDos healthy(node.host, kTestTime);
    SendAnnouncements(healthy, node.log, node.settings);

    const std::vector<std::string> packets = Packets(node.settings.PacketPath);
    ASSERT_EQ(packets.size(), 1u) << "fail at " << fail_at;
    // Counts every entry of the directory, so a temporary file left by the interrupted send shows
    // too.
    EXPECT_EQ(ListDir(node.settings.PacketPath).size(), 1u) << "fail at " << fail_at;
    const Packet packet = ReadPacket(node.settings.PacketPath + packets[0]);
    ASSERT_EQ(packet.messages.size(), 1u) << "fail at " << fail_at;
    EXPECT_THAT(packet.messages[0].text, HasSubstr("NODEDIFF.A45")) << "fail at " << fail_at;
    EXPECT_THAT(packet.messages[0].text, HasSubstr("DOOM.ZIP")) << "fail at " << fail_at;
    // A queue left behind would have the same files announced again by the run after this.
    EXPECT_FALSE(PathExists(queue)) << "fail at " << fail_at;
    // Checked last, so that the final pass, in which no call failed, goes through all the checks
    // as well.
    if (!faulty.failed()) break;
  }
}

}  // namespace
