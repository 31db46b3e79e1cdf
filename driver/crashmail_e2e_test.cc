// End to end with a real tosser: the packet a run writes is tossed by
// Debian's crashmail into JAM message bases, read back here with a small
// JAM reader. Skipped where crashmail is not installed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/testing_run.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kCrashmail[] = "/usr/bin/crashmail";

// Holds only what the test compares; a subfield that a message lacks leaves its string empty.
struct JamMessage {
  std::string from, to, subject, msgid, text;
};

// Reads four bytes, lowest first, by starting at the highest: 34 12 00 00 gives 0x1234. The cast
// keeps bytes from 0x80 up from being sign-extended, and at() throws past the end, so a cut-off
// header fails the test.
std::uint32_t Long(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

// Every message of the JAM base at path (without extension): the header
// file's 1024-byte base header, then per message a 76-byte header and its
// subfields (2 sender, 3 receiver, 4 MSGID, 6 subject), the text in .jdt.
std::vector<JamMessage> ReadJamBase(const std::string& path) {
  std::vector<JamMessage> messages;
  // A missing base gives an empty list, which the caller's check of the size then reports.
  if (!PathExists(path + ".jhr")) return messages;
  const std::string headers = ReadFileBytes(path + ".jhr");
  const std::string texts = ReadFileBytes(path + ".jdt");
  // The explicit length keeps the closing NUL, which is part of the four-byte signature.
  EXPECT_EQ(headers.substr(0, 4), std::string("JAM\0", 4));
  for (std::size_t offset = 1024; offset + 76 <= headers.size();) {
    EXPECT_EQ(headers.substr(offset, 4), std::string("JAM\0", 4)) << offset;
    // The subfields' total length, which also leads to the next header: with 100 bytes of
    // subfields the message at 1024 is followed by one at 1200.
    const std::uint32_t subfields = Long(headers, offset + 8);
    JamMessage message;
    const std::uint32_t text_offset = Long(headers, offset + 60);
    const std::uint32_t text_length = Long(headers, offset + 64);
    message.text = texts.substr(text_offset, text_length);
    for (std::size_t field = offset + 76; field < offset + 76 + subfields;) {
      // The id is the low 16 bits of the field's first four bytes; its length follows at offset 4
      // and the data at 8.
      const std::uint32_t id = static_cast<unsigned char>(headers.at(field)) |
                               static_cast<unsigned char>(headers.at(field + 1)) << 8;
      const std::uint32_t length = Long(headers, field + 4);
      const std::string data = headers.substr(field + 8, length);
      if (id == 2) message.from = data;
      if (id == 3) message.to = data;
      if (id == 4) message.msgid = data;
      if (id == 6) message.subject = data;
      // Eight bytes of field header and the data: the sender "Korven Announcer" has 16 characters
      // and so moves on by 24.
      field += 8 + length;
    }
    messages.push_back(message);
    offset += 76 + subfields;
  }
  return messages;
}

// The directory must end in a slash. The JAM paths given here are the ones the test later hands to
// ReadJamBase, so the two must change together.
std::string CrashmailPrefs(const std::string& dir) {
  std::string prefs;
  for (const std::string& line : std::vector<std::string>{
           "SYSOP \"Test Sysop\"", "LOGFILE \"" + dir + "crashmail.log\"", "LOGLEVEL 6",
           "DUPEFILE \"" + dir + "dupes\" 200", "DUPEMODE BAD", "INBOUND \"" + dir + "inb\"",
           "OUTBOUND \"" + dir + "outb\"", "TEMPDIR \"" + dir + "tmp\"",
           "CREATEPKTDIR \"" + dir + "tmp\"", "PACKETDIR \"" + dir + "outb\"",
           "STATSFILE \"" + dir + "crashmail.stats\"", "AKA 2:5020/1.0", "DOMAIN \"FidoNet\"",
           "NETMAIL \"NETMAIL\" 2:5020/1.0 JAM \"" + dir + "msg/NETMAIL\"",
           "AREA \"BAD\" 2:5020/1.0 JAM \"" + dir + "msg/BAD\"",
           "AREA \"FILES.NEW\" 2:5020/1.0 JAM \"" + dir + "msg/FILESNEW\""})
    prefs += line + "\n";
  return prefs;
}

// Runs Korven over three tickets, lets crashmail toss the packet, and then reads both the known
// announce area and BAD. ASSERT is used where the later steps would have nothing to work on.
TEST(CrashmailTest, TossedAnnouncementReadsBackFromTheJamBase) {
  if (!PathExists(kCrashmail))
    GTEST_SKIP() << "Debian's crashmail is not installed (scripts/apt-install.sh crashmail)";
  TestNode node;
  const std::string toss = node.root() + "toss/";
  const std::string tosser = node.root() + "crashmail/";
  for (const char* dir :
       {"toss", "crashmail/inb", "crashmail/outb", "crashmail/tmp", "crashmail/msg"})
    MakeDirs(node.root() + dir);
  WriteFileBytes(tosser + "crashmail.prefs", CrashmailPrefs(tosser));
  // PacketPath is the directory crashmail is later told to toss. NO.SUCH.AREA is left out of the
  // crashmail preferences on purpose, and its mask GAMES lets only one of the three files through.
  WriteFileBytes(node.root() + "KORVEN.CTL",
                 "[Paths]\r\nLogPath " + node.root() + "\r\nFilesPath " + node.in() +
                     "\r\nEchosPath " + node.files() + "\r\nPacketPath " + toss +
                     "\r\n[Misc]\r\nAddress 2:5020/1\r\n[Announce]\r\nArea FILES.NEW\r\n"
                     "Area NO.SUCH.AREA GAMES\r\nFrom Korven Announcer\r\n"
                     "Subject New files here\r\nOrigin The Test BBS\r\n");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"NODEDIFF", "NODEDIFF.A45"}, {"NODEDIFF", "NODEDIFF.A52"}, {"GAMES", "DOOM.ZIP"}};
  int n = 0;
  for (const auto& [area, file] : files) {
    const std::string bytes = "bytes of " + file;
    node.AddFile(file, bytes);
    // The checksum is taken from the very bytes stored above, so that the ticket matches its file;
    // the counter gives each ticket its own name.
    node.AddTicket("T" + std::to_string(++n) + ".TIC",
                   {"Area " + area, "Origin 2:5020/10", "From 2:5020/10", "File " + file,
                    "Desc About " + file, "Crc " + TicketCrc(bytes)});
  }
  ASSERT_EQ(RunInProcess(node), 0);
  // Both announce areas share one packet.
  ASSERT_EQ(ListDir(toss).size(), 1u);

  // As crashmail's own guide says for packets written on the node itself.
  const std::string command = std::string(kCrashmail) + " SETTINGS " + tosser +
                              "crashmail.prefs TOSSDIR " + toss + " NOSECURITY >" + tosser +
                              "console.txt 2>&1";
  // Both output streams went to console.txt, so a failing toss shows what crashmail said.
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(tosser + "console.txt");
  EXPECT_TRUE(ListDir(toss).empty()) << "crashmail took the packet";

  const std::vector<JamMessage> announced = ReadJamBase(tosser + "msg/FILESNEW");
  ASSERT_EQ(announced.size(), 1u) << ReadFileBytes(tosser + "crashmail.log");
  const JamMessage& message = announced[0];
  EXPECT_EQ(message.from, "Korven Announcer");
  EXPECT_EQ(message.to, "All");
  EXPECT_EQ(message.subject, "New files here");
  // The space after the address matters: without it 2:5020/10 would pass as well.
  EXPECT_TRUE(message.msgid.starts_with("2:5020/1 ")) << message.msgid;
  for (const auto& [area, file] : files) {
    // The area name is padded to 16 columns and followed by a space: NODEDIFF gets 9 spaces before
    // the file name, GAMES 12.
    EXPECT_THAT(message.text, HasSubstr(area + std::string(16 - area.size(), ' ') + " " + file))
        << file;
    EXPECT_THAT(message.text, HasSubstr("About " + file)) << file;
  }
  EXPECT_THAT(message.text, HasSubstr(" * Origin: The Test BBS (2:5020/1)"));
  // For an area it knows, the tosser takes the AREA line off the text; in BAD it stays and tells
  // where the message was meant to go.
  EXPECT_THAT(message.text, Not(HasSubstr("AREA:")));

  // An announce area the tosser does not know ends in its BAD area, not lost.
  const std::vector<JamMessage> bad = ReadJamBase(tosser + "msg/BAD");
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_THAT(bad[0].text, HasSubstr("AREA:NO.SUCH.AREA"));
  EXPECT_THAT(bad[0].text, HasSubstr("DOOM.ZIP"));
  EXPECT_THAT(bad[0].text, Not(HasSubstr("NODEDIFF.A45")));
}

}  // namespace
