#include "packet/echomail.h"

#include "crc/crc32.h"
#include "version/build_info.h"

namespace {

constexpr std::size_t kOriginLineMax = 79;
constexpr char kOriginStart[] = " * Origin: ";

std::string WithoutLineBreaks(const std::string& line) {
  std::string clean;
  for (char ch : line)
    if (ch != '\0' && ch != '\r' && ch != '\n') clean += ch;
  return clean;
}

// A line a tosser reads as its own (a kludge, a SEEN-BY, an AREA, a tear or
// origin line) would change what it does with the message.
std::string Harmless(const std::string& line) {
  std::string clean = WithoutLineBreaks(line);
  if (clean.starts_with('\x01') || clean.starts_with("SEEN-BY:") || clean.starts_with("AREA:") ||
      clean.starts_with("---") || clean.starts_with(" * Origin:"))
    clean.insert(0, " ");
  return clean;
}

// Different for every message of a packet and, through the packet's
// number, for messages of different seconds.
std::uint32_t Serial(const EchomailMessage& message) {
  std::uint32_t crc = 0xFFFFFFFFu;
  const std::uint32_t unique = message.unique;
  crc = Crc32Block(crc, &unique, sizeof(unique));
  crc = Crc32Block(crc, message.area.data(), message.area.size());
  for (const std::string& line : message.lines) {
    crc = Crc32Block(crc, line.data(), line.size());
    crc = Crc32Block(crc, "\r", 1);
  }
  return ~crc;
}

}  // namespace

std::string ProductName() { return std::string("Korven ") + kKorvenVersion; }

PacketMessage PackEchomail(const EchomailMessage& message) {
  const std::string address = FtnAddressText(message.address);
  PacketMessage packed;
  packed.orig_net = packed.dest_net = message.address.net;
  packed.orig_node = packed.dest_node = message.address.node;
  packed.date_time = PacketDateTime(message.written);
  packed.from = WithoutLineBreaks(message.from);
  packed.to = WithoutLineBreaks(message.to);
  packed.subject = WithoutLineBreaks(message.subject);
  std::string& text = packed.text;
  text = "AREA:" + WithoutLineBreaks(message.area) + "\r";
  text += "\x01MSGID: " + address + " " + EightHexDigits(Serial(message)) + "\r";
  text += "\x01PID: " + ProductName() + "\r";
  // Descriptions come in code page 866, as tickets and FILES.BBS do.
  text += "\x01CHRS: CP866 2\r";
  for (const std::string& line : message.lines) text += Harmless(line) + "\r";
  text += "--- " + ProductName() + "\r";
  const std::string tail = " (" + address + ")";
  std::string origin = WithoutLineBreaks(message.origin);
  const std::size_t room = kOriginLineMax - (sizeof(kOriginStart) - 1) - tail.size();
  if (origin.size() > room) origin.resize(room);
  text += kOriginStart + origin + tail + "\r";
  return packed;
}
