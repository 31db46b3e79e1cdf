// Room of the zero-terminated fields of a FidoNet packed message and of a
// packet's password, the zero included: what the settings of an
// announcement may hold, and where a packet cuts a longer value.
#ifndef KORVEN_CONFIG_PACKET_FIELDS_H_
#define KORVEN_CONFIG_PACKET_FIELDS_H_

#include <cstddef>

constexpr std::size_t kPacketDateRoom = 20;
constexpr std::size_t kPacketNameRoom = 36;
constexpr std::size_t kPacketSubjectRoom = 72;
constexpr std::size_t kPacketPasswordRoom = 8;

#endif  // KORVEN_CONFIG_PACKET_FIELDS_H_
