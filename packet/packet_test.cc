/*
 * Checks the packet encoder and decoder, and the echomail packer, by their results alone. The
 * packet tests start from the sample TwoMessagePacket builds, encode it, and then decode the
 * bytes, look at header words through WordAt, or damage a copy and expect a certain refusal. The
 * echomail test packs one message and compares its text in the order written. The tests share no
 * state.
 */
#include "packet/packet.h"

#include <gtest/gtest.h>

#include "crc/crc32.h"
#include "packet/echomail.h"

namespace {

// Only the header's origin varies between callers. Two messages make the decoder find where the
// first ends and go on to the second.
Packet TwoMessagePacket(FtnAddress orig) {
  Packet packet;
  packet.orig = orig;
  packet.dest = {2, 5020, 10, 0};
  packet.created = {2026, 12, 21, 15, 52, 36};
  packet.password = "SECRET";
  PacketMessage first{5020,
                      1,
                      5020,
                      10,
                      0,
                      0,
                      "21 Dec 26  15:52:36",
                      "All",
                      "Korven",
                      "New files",
                      "AREA:FILES.NEW\rline one\r"};
  PacketMessage second = first;
  second.text = "AREA:OTHER\r\x8F\xE0\xA8\xA2\xA5\xE2\r";  // CP866 kept as it is
  packet.messages = {first, second};
  return packet;
}

std::uint16_t WordAt(const std::string& bytes, std::size_t offset) {
  // The low byte comes first: 9Ch 13h reads as 139Ch, which is 5020. Without the casts a signed
  // char would widen FFh to -1 and fill the high bits.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

TEST(PacketTest, EveryValueWrittenIsReadBack) {
  // A point's net is stored elsewhere in the header than a node's, so both forms have to come back
  // unchanged.
  for (const FtnAddress& orig : {FtnAddress{2, 5020, 1, 0}, FtnAddress{2, 5020, 1, 7}}) {
    const Packet packet = TwoMessagePacket(orig);
    const std::string bytes = EncodePacket(packet);
    Packet read;
    ASSERT_EQ(DecodePacket(bytes, read), PacketReadStatus::kOk) << orig.point;
    EXPECT_EQ(read.orig, packet.orig) << orig.point;
    EXPECT_EQ(read.dest, packet.dest);
    EXPECT_EQ(read.created.year, 2026);
    EXPECT_EQ(read.created.month, 12);
    EXPECT_EQ(read.created.second, 36);
    EXPECT_EQ(read.password, "SECRET");
    EXPECT_EQ(read.messages, packet.messages);
  }
}

TEST(PacketTest, HeaderIsTypeTwoPlus) {
  const std::string node = EncodePacket(TwoMessagePacket({2, 5020, 1, 0}));
  EXPECT_EQ(WordAt(node, 18), 2);       // packet type
  EXPECT_EQ(WordAt(node, 6), 11);       // month, counted from 0
  EXPECT_EQ(WordAt(node, 20), 5020);    // net
  EXPECT_EQ(WordAt(node, 44), 0x0001);  // capability word
  EXPECT_EQ(WordAt(node, 40), 0x0100);  // its byte-swapped copy
  EXPECT_EQ(WordAt(node, 34), 2);       // zone, twice
  EXPECT_EQ(WordAt(node, 46), 2);
  EXPECT_EQ(node.substr(node.size() - 2), std::string(2, '\0'));
  // A point names net -1 and carries its net in the auxiliary field.
  const std::string point = EncodePacket(TwoMessagePacket({2, 5020, 1, 7}));
  EXPECT_EQ(WordAt(point, 20), 0xFFFF);
  EXPECT_EQ(WordAt(point, 38), 5020);
  EXPECT_EQ(WordAt(point, 50), 7);
}

TEST(PacketTest, OverlongValuesAreCutAndZeroBytesDropped) {
  Packet packet = TwoMessagePacket({2, 5020, 1, 0});
  packet.password = "ABCDEFGHIJ";
  packet.messages.resize(1);
  packet.messages[0].from = std::string(50, 'f');
  packet.messages[0].subject = std::string(80, 's');
  // The length is given because a string made from a bare literal would end at its first zero
  // byte. A, 0, l, l comes back as "All".
  packet.messages[0].to = std::string("A\0l", 3) + "l";
  packet.messages[0].text = std::string("x\0y\r", 4);
  Packet read;
  ASSERT_EQ(DecodePacket(EncodePacket(packet), read), PacketReadStatus::kOk);
  EXPECT_EQ(read.password, "ABCDEFGH");
  EXPECT_EQ(read.messages[0].from, std::string(35, 'f'));
  EXPECT_EQ(read.messages[0].subject, std::string(71, 's'));
  EXPECT_EQ(read.messages[0].to, "All");
  EXPECT_EQ(read.messages[0].text, "xy\r");
}

TEST(PacketTest, BytesThatAreNoPacketSayWhy) {
  const std::string good = EncodePacket(TwoMessagePacket({2, 5020, 1, 0}));
  std::string type3 = good;
  type3[18] = 3;
  std::string stone_age = good;
  // The swapped copy is 0100h, so byte 41 is the one that was set; once it is zero, the copy no
  // longer matches the word at 44.
  stone_age[40] = stone_age[41] = 0;
  std::string bad_message = good;
  bad_message[58] = 1;
  struct Case {
    const char* label;
    std::string bytes;
    PacketReadStatus status;
  };
  // The lengths sit on boundaries: 57 is one byte short of a header, 58 is a header with nothing
  // after it, and leaving out the last two bytes removes the zero word that ends a packet.
  for (const Case& c :
       {Case{"empty", "", PacketReadStatus::kShortHeader},
        Case{"57 bytes", good.substr(0, 57), PacketReadStatus::kShortHeader},
        Case{"type 3", type3, PacketReadStatus::kNotType2},
        Case{"no capability copy", stone_age, PacketReadStatus::kNotTwoPlus},
        Case{"message type 1", bad_message, PacketReadStatus::kBadMessageType},
        Case{"header only", good.substr(0, 58), PacketReadStatus::kTruncated},
        Case{"cut in a message", good.substr(0, 100), PacketReadStatus::kTruncated},
        Case{"no end", good.substr(0, good.size() - 2), PacketReadStatus::kTruncated}}) {
    Packet read;
    EXPECT_EQ(DecodePacket(c.bytes, read), c.status) << c.label;
  }
}

TEST(EchomailTest, MessageCarriesWhatEchomailNeeds) {
  EchomailMessage message{"FILES.NEW",
                          {2, 5020, 1, 0},
                          "Korven",
                          "All",
                          "New files",
                          {"first", "SEEN-BY: 5020/1", "\x01KLUDGE", "--- not a tear line"},
                          "My BBS",
                          {2026, 12, 21, 15, 52, 36},
                          7};
  const PacketMessage packed = PackEchomail(message);
  EXPECT_EQ(packed.orig_net, 5020);
  EXPECT_EQ(packed.orig_node, 1);
  EXPECT_EQ(packed.date_time, "21 Dec 26  15:52:36");
  const std::string& text = packed.text;
  ASSERT_TRUE(text.starts_with("AREA:FILES.NEW\r\x01MSGID: 2:5020/1 ")) << text;
  // The serial number in the MSGID is not predicted here, so the exact comparison starts at the
  // line after it.
  const std::string after_msgid = text.substr(text.find("\x01PID:"));
  // Body lines that would read as SEEN-BY, a kludge or a tear line get a space in front; "first"
  // stays as it is.
  EXPECT_TRUE(after_msgid.starts_with("\x01PID: " + ProductName() +
                                      "\r\x01CHRS: CP866 2\rfirst\r SEEN-BY: 5020/1\r "
                                      "\x01KLUDGE\r --- not a tear line\r--- " +
                                      ProductName() + "\r * Origin: My BBS (2:5020/1)\r"))
      << text;
  // Another message of the same second gets another MSGID.
  message.unique = 8;
  // The AREA line takes 15 characters and the MSGID up to its serial number 17, so 40 characters
  // take in 8 of the serial number.
  EXPECT_NE(PackEchomail(message).text.substr(0, 40), text.substr(0, 40));
  // The origin line stays within 79 characters, the address kept whole.
  message.origin = std::string(100, 'o');
  const std::string long_text = PackEchomail(message).text;
  const std::size_t origin = long_text.find(" * Origin: ");
  // The origin line comes last, so only its closing CR is left out. The text before and after the
  // name takes 11 characters each, which leaves room for 57 of the 100 letters.
  const std::string line = long_text.substr(origin, long_text.size() - origin - 1);
  EXPECT_EQ(line.size(), 79u);
  EXPECT_TRUE(line.ends_with(" (2:5020/1)"));
}

}  // namespace
