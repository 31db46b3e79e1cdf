// A ticket as any bytes: one the reader takes (an area and a file) is
// written as we write it for a link and read again, which must give the
// same values, with sender, CRC and password our own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_node.h"
#include "log/session_log.h"
#include "outbound/written_ticket.h"
#include "ticket/ticket.h"
#include "ticket/ticket_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ConfinedDos dos;
  SessionLog log(dos);  // never opened: lines go nowhere
  auto received = std::make_unique<Ticket>();
  StoreTicketText(log, std::string(reinterpret_cast<const char*>(data), size), *received, true,
                  false, true);
  if (received->Area.empty() || received->FileName.empty()) return 0;
  OutgoingTicket outgoing{received->Lines,
                          "2:5020/100",
                          "2:5020/2",
                          "1234ABCD",
                          "DownPw",
                          "2:5020/100 1797768000 Sun Dec 20 12:00:00 2026 UTC",
                          {"2:5020/100", "2:5020/2"}};
  auto written = std::make_unique<Ticket>();
  StoreTicketText(log, WriteTicketText(outgoing), *written, true, false, true);
  const Ticket& a = *received;
  const Ticket& b = *written;
  bool same = a.Area == b.Area && a.AreaDesc == b.AreaDesc && a.FileName == b.FileName &&
              a.Desc == b.Desc && a.LDescCount == b.LDescCount && a.Size == b.Size &&
              a.Replaces == b.Replaces && a.Origin == b.Origin && b.From == "2:5020/100" &&
              b.Crc == "1234ABCD" && b.Pw == "DownPw";
  for (std::size_t i = 0; same && i < a.LDescCount; ++i) same = a.LDesc[i] == b.LDesc[i];
  for (const std::string& line : b.Lines) same = same && line.size() < 256;
  if (!same) std::abort();
  return 0;
}
