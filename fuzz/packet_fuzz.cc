// Packets: any bytes read as a packet never crash the reader, and a packet
// written from values read out of the input reads back with the same
// values. Input: the values, fields split at zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "packet/packet.h"

namespace {

// Takes fields off the input, each up to the next zero byte.
class Fields {
 public:
  explicit Fields(std::string_view input) : input_(input) {}
  std::string Next() {
    const std::size_t end = input_.find('\0');
    std::string field(input_.substr(0, end));
    input_ = end == std::string_view::npos ? std::string_view() : input_.substr(end + 1);
    return field;
  }
  std::uint16_t Word() {
    const std::string field = Next();
    std::uint16_t value = 0;
    for (char ch : field)
      value = static_cast<std::uint16_t>(value * 31 + static_cast<unsigned char>(ch));
    return value;
  }
  bool empty() const { return input_.empty(); }

 private:
  std::string_view input_;
};

// What the writer promises to keep of a value: at most room - 1 bytes.
std::string Kept(const std::string& value, std::size_t room) { return value.substr(0, room - 1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Packet any;
  DecodePacket(input, any);

  Fields fields(input);
  Packet packet;
  packet.orig = {fields.Word(), fields.Word(), fields.Word(), fields.Word()};
  packet.dest = {fields.Word(), fields.Word(), fields.Word(), fields.Word()};
  packet.created = {fields.Word(), fields.Word() % 12 + 1, fields.Word(),
                    fields.Word(), fields.Word(),          fields.Word()};
  packet.password = Kept(fields.Next(), kPacketPasswordRoom + 1);
  // A point's net travels in the auxiliary field; net -1 there reads as no point's.
  if (packet.orig.point != 0 && packet.orig.net == 0xFFFF) packet.orig.net = 0;
  while (!fields.empty() && packet.messages.size() < 16) {
    PacketMessage message;
    message.orig_net = fields.Word();
    message.orig_node = fields.Word();
    message.dest_net = fields.Word();
    message.dest_node = fields.Word();
    message.attribute = fields.Word();
    message.cost = fields.Word();
    message.date_time = Kept(fields.Next(), kPacketDateRoom);
    message.to = Kept(fields.Next(), kPacketNameRoom);
    message.from = Kept(fields.Next(), kPacketNameRoom);
    message.subject = Kept(fields.Next(), kPacketSubjectRoom);
    message.text = fields.Next();
    packet.messages.push_back(message);
  }
  Packet read;
  if (DecodePacket(EncodePacket(packet), read) != PacketReadStatus::kOk) std::abort();
  if (!(read.orig == packet.orig) || !(read.dest == packet.dest)) std::abort();
  if (read.created.year != packet.created.year || read.created.month != packet.created.month ||
      read.created.second != packet.created.second)
    std::abort();
  if (read.password != packet.password || read.messages != packet.messages) std::abort();
  return 0;
}
