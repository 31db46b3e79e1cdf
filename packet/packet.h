// FidoNet type 2+ packets (the stone-age header with the capability word
// and the point and zone fields of the 2+ extension): the bytes of a packet
// built from plain values, and the values read back from bytes. Nothing here
// touches a file.
#ifndef KORVEN_PACKET_PACKET_H_
#define KORVEN_PACKET_PACKET_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/ftn_address.h"
#include "config/packet_fields.h"
#include "dos/dos.h"

constexpr std::size_t kPacketHeaderSize = 58;
constexpr std::size_t kPackedMessageHeaderSize = 14;

// One packed message. Its header carries only net and node; the zone and
// point of an echomail message travel in its MSGID and origin line.
struct PacketMessage {
  std::uint16_t orig_net = 0, orig_node = 0;
  std::uint16_t dest_net = 0, dest_node = 0;
  std::uint16_t attribute = 0;
  std::uint16_t cost = 0;
  std::string date_time;  // "DD Mon YY  HH:MM:SS"
  std::string to, from, subject;
  std::string text;  // lines each ending in CR, no zero byte
  bool operator==(const PacketMessage&) const = default;
};

struct Packet {
  FtnAddress orig, dest;
  DosDateTime created;   // month 1 to 12 here; the header keeps 0 to 11
  std::string password;  // at most 8 bytes, no zero byte
  std::uint8_t product_low = 0xFE, product_high = 0;  // FEh: no product code assigned
  std::uint8_t revision_major = 0, revision_minor = 0;
  std::vector<PacketMessage> messages;
};

// The packet's bytes: the header, each message, and the two zero bytes that
// end a packet. Values are cut to their room and zero bytes dropped from
// them, as DecodePacket would read them back; a point's packet carries its
// net in the auxiliary field and -1 as its net, as type 2+ readers expect.
std::string EncodePacket(const Packet& packet);

enum class PacketReadStatus {
  kOk,
  kShortHeader,     // fewer than 58 bytes
  kNotType2,        // the header's packet type is not 2
  kNotTwoPlus,      // the capability word does not say 2+
  kBadMessageType,  // a message begins with a type other than 2
  kTruncated,       // the bytes end inside a message or before the packet's end
};

// Reads bytes as a type 2+ packet into packet. Anything after the packet's
// end is ignored. kOk unless the bytes are no such packet; packet then
// holds what was read up to the fault.
PacketReadStatus DecodePacket(std::string_view bytes, Packet& packet);

// "0000002a" for 42: the eight hex digits of packet names and MSGIDs.
std::string EightHexDigits(std::uint32_t number);

// The packet date of a message: "21 Dec 26  15:52:36".
std::string PacketDateTime(const DosDateTime& time);

#endif  // KORVEN_PACKET_PACKET_H_
