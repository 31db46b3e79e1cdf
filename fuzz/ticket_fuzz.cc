// A ticket as any bytes: the ticket reader, then the check of its values,
// its file and the file's CRC against an inbound holding one file. A
// ticket the check lets through names a plain area and file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "config/run_context.h"
#include "fuzz/fuzz_node.h"
#include "ticket/ticket_check.h"
#include "ticket/ticket_reader.h"

namespace {

bool IsPlain(const std::string& value) {
  for (unsigned char ch : value)
    if (ch < 0x20 || ch == '/' || ch == '\\' || ch == ':') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool made = [] {
    std::filesystem::create_directories(FuzzRoot() + "in");
    std::filesystem::create_directories(FuzzRoot() + "files");
    WriteBytes(FuzzRoot() + "in/FILE.ZIP", "the file's bytes");
    WriteBytes(FuzzRoot() + "in/EMPTY.ZIP", "");
    return true;
  }();
  (void)made;
  ConfinedDos dos;
  SessionLog log(dos);  // never opened: lines go nowhere
  auto settings = std::make_unique<Settings>();
  settings->FilesPath = FuzzRoot() + "IN/";
  settings->EchosPath = FuzzRoot() + "FILES/";
  RunContext run{dos, log, *settings};
  auto ticket = std::make_unique<Ticket>();
  ticket->TicketPath = settings->FilesPath + "FUZZ.TIC";
  StoreTicketText(log, std::string(reinterpret_cast<const char*>(data), size), *ticket);
  if (CheckTicket(run, *ticket) && !ticket->ErrorFlag &&
      (!IsPlain(ticket->Area) || !IsPlain(ticket->FileName) || ticket->Area.empty() ||
       ticket->FileName.empty()))
    std::abort();
  return 0;
}
