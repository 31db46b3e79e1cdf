/*
 * Converts between Packet values and packet bytes in both directions. EncodePacket fills a fixed
 * header by offset and then appends the messages one after another, while DecodePacket checks the
 * header and walks the messages with a moving offset. Both sides share the offset table and the
 * word and string helpers, so a change to a field's place, order or room has to be made for
 * writing and reading together. The date and hex helpers at the end supply text for messages and
 * names, and nothing here keeps state between calls.
 */
#include "packet/packet.h"

#include <array>
#include <utility>

namespace {

// Offsets in the packet header.
constexpr std::size_t kOrigNode = 0, kDestNode = 2, kYear = 4, kMonth = 6, kDay = 8, kHour = 10,
                      kMinute = 12, kSecond = 14, kBaud = 16, kPacketType = 18, kOrigNet = 20,
                      kDestNet = 22, kProductLow = 24, kRevisionMajor = 25, kPassword = 26,
                      kQOrigZone = 34, kQDestZone = 36, kAuxNet = 38, kCapabilityCopy = 40,
                      kProductHigh = 42, kRevisionMinor = 43, kCapability = 44, kOrigZone = 46,
                      kDestZone = 48, kOrigPoint = 50, kDestPoint = 52;

// The capability word of a 2+ packet, and its byte-swapped copy.
constexpr std::uint16_t kCapability2Plus = 0x0001;
constexpr std::uint16_t kCapabilityCopy2Plus = 0x0100;
// A point's packet names net -1 and gives its real net in the auxiliary field.
constexpr std::uint16_t kPointNet = 0xFFFF;
// Serves twice: as the packet type in the header and as the type word that opens each message.
constexpr std::uint16_t kType2 = 2;

// Low byte first, whatever the host's byte order: 0x1234 is stored as 34 12. Both bytes must
// already exist in the string.
void PutWord(std::string& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// The casts to unsigned char keep a byte of 0x80 or more from being sign-extended and spilling
// ones into the high half. The caller checks that both bytes are there.
std::uint16_t GetWord(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// Keeps the low 16 bits of the value; nothing is range-checked.
std::uint16_t Word(int value) { return static_cast<std::uint16_t>(value); }

// value without zero bytes, cut to room bytes.
std::string Fitted(std::string_view value, std::size_t room) {
  std::string fitted;
  // Zeros are skipped before the room is counted, so they use up none of it.
  for (char ch : value)
    if (ch != '\0' && fitted.size() < room) fitted += ch;
  return fitted;
}

void AppendWord(std::string& bytes, std::uint16_t value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>(value >> 8);
}

// Here room includes the closing zero, so a field keeps at most room - 1 characters, the same
// limit ReadZeroTerminated accepts.
void AppendZeroTerminated(std::string& bytes, std::string_view value, std::size_t room) {
  bytes += Fitted(value, room - 1);
  bytes += '\0';
}

// Reads a zero-terminated field of at most room bytes at offset; false when
// the bytes end or the room is passed before its zero.
bool ReadZeroTerminated(std::string_view bytes, std::size_t& offset, std::size_t room,
                        std::string& value) {
  const std::size_t end = bytes.find('\0', offset);
  // With room 20 a zero 19 bytes on is accepted and one 20 bytes on is refused. On failure neither
  // offset nor value changes.
  if (end == std::string_view::npos || end - offset >= room) return false;
  value.assign(bytes.substr(offset, end - offset));
  offset = end + 1;
  return true;
}

}  // namespace

std::string EncodePacket(const Packet& packet) {
  // Filled with zeros, so a password shorter than its field comes out zero-padded without further
  // work.
  std::string bytes(kPacketHeaderSize, '\0');
  const bool point = packet.orig.point != 0;
  PutWord(bytes, kOrigNode, packet.orig.node);
  PutWord(bytes, kDestNode, packet.dest.node);
  PutWord(bytes, kYear, Word(packet.created.year));
  PutWord(bytes, kMonth, Word(packet.created.month - 1));
  PutWord(bytes, kDay, Word(packet.created.day));
  PutWord(bytes, kHour, Word(packet.created.hour));
  PutWord(bytes, kMinute, Word(packet.created.minute));
  PutWord(bytes, kSecond, Word(packet.created.second));
  PutWord(bytes, kBaud, 0);
  PutWord(bytes, kPacketType, kType2);
  // For a point in net 5020 this word is 0xFFFF and the auxiliary net is 5020; for a node it is
  // 5020 and the auxiliary net is 0.
  PutWord(bytes, kOrigNet, point ? kPointNet : packet.orig.net);
  PutWord(bytes, kDestNet, packet.dest.net);
  bytes[kProductLow] = static_cast<char>(packet.product_low);
  bytes[kRevisionMajor] = static_cast<char>(packet.revision_major);
  const std::string password = Fitted(packet.password, kPacketPasswordRoom);
  // Replaces exactly as many bytes as it inserts; any other count would shift every header field
  // after it.
  bytes.replace(kPassword, password.size(), password);
  PutWord(bytes, kQOrigZone, packet.orig.zone);
  PutWord(bytes, kQDestZone, packet.dest.zone);
  PutWord(bytes, kAuxNet, point ? packet.orig.net : 0);
  PutWord(bytes, kCapabilityCopy, kCapabilityCopy2Plus);
  bytes[kProductHigh] = static_cast<char>(packet.product_high);
  bytes[kRevisionMinor] = static_cast<char>(packet.revision_minor);
  PutWord(bytes, kCapability, kCapability2Plus);
  PutWord(bytes, kOrigZone, packet.orig.zone);
  PutWord(bytes, kDestZone, packet.dest.zone);
  PutWord(bytes, kOrigPoint, packet.orig.point);
  PutWord(bytes, kDestPoint, packet.dest.point);
  for (const PacketMessage& message : packet.messages) {
    AppendWord(bytes, kType2);
    AppendWord(bytes, message.orig_node);
    AppendWord(bytes, message.dest_node);
    AppendWord(bytes, message.orig_net);
    AppendWord(bytes, message.dest_net);
    AppendWord(bytes, message.attribute);
    AppendWord(bytes, message.cost);
    AppendZeroTerminated(bytes, message.date_time, kPacketDateRoom);
    AppendZeroTerminated(bytes, message.to, kPacketNameRoom);
    AppendZeroTerminated(bytes, message.from, kPacketNameRoom);
    AppendZeroTerminated(bytes, message.subject, kPacketSubjectRoom);
    // The text has no length limit, but its zero bytes must go: one inside would end the text
    // early, and the rest would be read as the next message.
    bytes += Fitted(message.text, message.text.size());
    bytes += '\0';
  }
  // Stands where the next message's type word would, which is how DecodePacket's loop knows to
  // stop.
  AppendWord(bytes, 0);
  return bytes;
}

PacketReadStatus DecodePacket(std::string_view bytes, Packet& packet) {
  // Clears what the caller's packet held before, so an early return leaves no old messages in it.
  packet = Packet{};
  if (bytes.size() < kPacketHeaderSize) return PacketReadStatus::kShortHeader;
  if (GetWord(bytes, kPacketType) != kType2) return PacketReadStatus::kNotType2;
  const std::uint16_t capability = GetWord(bytes, kCapability);
  const std::uint16_t copy = GetWord(bytes, kCapabilityCopy);
  // Bits besides the 2+ one are accepted as long as the copy mirrors them: 0x0001 needs 0x0100,
  // and 0x0003 needs 0x0300.
  if ((capability & kCapability2Plus) == 0 ||
      copy != static_cast<std::uint16_t>((capability << 8) | (capability >> 8)))
    return PacketReadStatus::kNotTwoPlus;
  packet.orig = {GetWord(bytes, kOrigZone), GetWord(bytes, kOrigNet), GetWord(bytes, kOrigNode),
                 GetWord(bytes, kOrigPoint)};
  // A point's packet that already names a real net keeps it; the auxiliary field is used only in
  // place of the -1 marker.
  if (packet.orig.point != 0 && packet.orig.net == kPointNet)
    packet.orig.net = GetWord(bytes, kAuxNet);
  packet.dest = {GetWord(bytes, kDestZone), GetWord(bytes, kDestNet), GetWord(bytes, kDestNode),
                 GetWord(bytes, kDestPoint)};
  packet.created = {GetWord(bytes, kYear), GetWord(bytes, kMonth) + 1, GetWord(bytes, kDay),
                    GetWord(bytes, kHour), GetWord(bytes, kMinute),    GetWord(bytes, kSecond)};
  const std::string_view password = bytes.substr(kPassword, kPacketPasswordRoom);
  // A password that fills its field has no zero; find then gives npos and substr takes the whole
  // field.
  packet.password.assign(password.substr(0, password.find('\0')));
  packet.product_low = static_cast<std::uint8_t>(bytes[kProductLow]);
  packet.product_high = static_cast<std::uint8_t>(bytes[kProductHigh]);
  packet.revision_major = static_cast<std::uint8_t>(bytes[kRevisionMajor]);
  packet.revision_minor = static_cast<std::uint8_t>(bytes[kRevisionMinor]);

  std::size_t offset = kPacketHeaderSize;
  while (true) {
    // offset never passes the end of bytes, because the header size was checked and each field
    // read stops just after a zero it found, so this unsigned subtraction cannot wrap.
    if (bytes.size() - offset < 2) return PacketReadStatus::kTruncated;
    const std::uint16_t type = GetWord(bytes, offset);
    if (type == 0) return PacketReadStatus::kOk;
    if (type != kType2) return PacketReadStatus::kBadMessageType;
    // The 14 bytes include the type word just read, which is why the fields below start at offset
    // + 2.
    if (bytes.size() - offset < kPackedMessageHeaderSize) return PacketReadStatus::kTruncated;
    PacketMessage message;
    message.orig_node = GetWord(bytes, offset + 2);
    message.dest_node = GetWord(bytes, offset + 4);
    message.orig_net = GetWord(bytes, offset + 6);
    message.dest_net = GetWord(bytes, offset + 8);
    message.attribute = GetWord(bytes, offset + 10);
    message.cost = GetWord(bytes, offset + 12);
    offset += kPackedMessageHeaderSize;
    // The order must match EncodePacket's, since each call moves offset to the next field. The
    // room given for the text is one more than the bytes left, so the text fails only when its
    // closing zero is missing.
    if (!ReadZeroTerminated(bytes, offset, kPacketDateRoom, message.date_time) ||
        !ReadZeroTerminated(bytes, offset, kPacketNameRoom, message.to) ||
        !ReadZeroTerminated(bytes, offset, kPacketNameRoom, message.from) ||
        !ReadZeroTerminated(bytes, offset, kPacketSubjectRoom, message.subject) ||
        !ReadZeroTerminated(bytes, offset, bytes.size() - offset + 1, message.text))
      return PacketReadStatus::kTruncated;
    // Reached only by a complete message, so a truncated one is never added to the packet.
    packet.messages.push_back(std::move(message));
  }
}

std::string PacketDateTime(const DosDateTime& time) {
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  auto two = [](int value) {
    // The second remainder keeps negative input in range: 2026 gives 26, and -1 gives 99, so both
    // characters are digits.
    const int v = ((value % 100) + 100) % 100;
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
  };
  // A month outside 1 to 12 is shown as Jan instead of indexing past the table.
  const int month = time.month >= 1 && time.month <= 12 ? time.month - 1 : 0;
  // The date part is nine characters long, and AnnouncementPacket cuts it out by that length.
  return two(time.day) + " " + kMonths[month] + " " + two(time.year) + "  " + two(time.hour) + ":" +
         two(time.minute) + ":" + two(time.second);
}

std::string EightHexDigits(std::uint32_t number) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  // Fills from the right: 42 puts 'a' in the last place, then '2', and the zeros stay in front.
  for (std::size_t i = 8; i-- > 0; number >>= 4) text[i] = kDigits[number & 15];
  return text;
}
