// A ticket as any bytes: one the reader takes (an area and a file) is
// written as we write it for a link and read again, which must give the
// same values, with sender, CRC and password our own. A blank line is not
// written on, so a value of only spaces reads back as no value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "dos/text.h"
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
  auto same_value = [](const std::string& x, const std::string& y) {
    return x == y || (Trim(x).empty() && Trim(y).empty());
  };
  bool same = a.Area == b.Area && same_value(a.AreaDesc, b.AreaDesc) && a.FileName == b.FileName &&
              a.Desc == b.Desc && a.LDescCount == b.LDescCount && same_value(a.Size, b.Size) &&
              same_value(a.Replaces, b.Replaces) && same_value(a.Origin, b.Origin) &&
              b.From == "2:5020/100" && b.Crc == "1234ABCD" && b.Pw == "DownPw";
  for (std::size_t i = 0; same && i < a.LDescCount; ++i) same = a.LDesc[i] == b.LDesc[i];
  for (const std::string& line : b.Lines) same = same && line.size() < 256;
  if (!same) std::abort();
  return 0;
}
