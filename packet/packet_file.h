// Putting a packet into the directory a tosser reads: written whole under a
// hidden temporary name first, then renamed to a free "nnnnnnnn.pkt", so
// that a tosser never sees half a packet.
#ifndef KORVEN_PACKET_PACKET_FILE_H_
#define KORVEN_PACKET_PACKET_FILE_H_

#include <cstdint>
#include <string>

#include "dos/dos.h"
#include "dos/dos_file.h"

// The number a packet's name starts from: the local time in seconds since
// 1970, so that names grow from run to run.
std::uint32_t PacketNumber(const DosDateTime& time);

// Names tried from a number on before giving up: more packets than a node
// writes in minutes.
constexpr std::uint32_t kPacketNamesTried = 256;

// ".korven-nnnnnnnn.tmp" and "nnnnnnnn.pkt" (eight hex digits).
std::string TemporaryPacketName(std::uint32_t number);
std::string PacketFileName(std::uint32_t number);

// Writes bytes into the created temporary packet, forces them to stable
// storage and closes it. kDosOk; otherwise the failing call's status, with
// the file closed and erased.
DosStatus FillTemporaryPacket(DosFile& file, const std::string& path, const std::string& bytes);

// Renames the temporary packet to the first free PacketFileName from number
// on (an existing packet is never replaced) and forces the directory to
// stable storage. kDosOk with packet_name set; otherwise the status of the
// failing rename, and the temporary packet stays.
DosStatus ReleasePacket(Dos& dos, const std::string& directory, const std::string& temporary_name,
                        std::uint32_t number, std::string& packet_name);

#endif  // KORVEN_PACKET_PACKET_FILE_H_
