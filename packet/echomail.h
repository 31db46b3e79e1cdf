// An echomail message as a tosser takes it from a packet: the AREA line
// first, the MSGID, PID and CHRS (code page 866) kludges, the text, then
// the tear and origin lines. SEEN-BY and PATH are left to the tosser, which adds its own and
// its links' when it tosses a message written on its node.
#ifndef KORVEN_PACKET_ECHOMAIL_H_
#define KORVEN_PACKET_ECHOMAIL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "config/ftn_address.h"
#include "dos/dos.h"
#include "packet/packet.h"

struct EchomailMessage {
  std::string area;    // the echomail area's tag
  FtnAddress address;  // ours: the message comes from it and goes to it
  std::string from, to, subject;
  std::vector<std::string> lines;  // the text, without line ends
  std::string origin;              // the origin line's text, before the address
  DosDateTime written;
  // Makes the MSGID's serial differ between messages written in the same
  // second (the packet's number).
  std::uint32_t unique = 0;
};

// The packed message, its text in CR-ended lines. A text line that a tosser
// would take for a kludge, a SEEN-BY or an AREA line is shifted by a space;
// zero bytes, CR and LF inside a line are dropped. The origin line is cut to
// 79 characters, as echomail allows.
PacketMessage PackEchomail(const EchomailMessage& message);

// The tear line's product and the PID: "Korven " + version.
std::string ProductName();

#endif  // KORVEN_PACKET_ECHOMAIL_H_
