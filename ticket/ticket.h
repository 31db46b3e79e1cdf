// Everything known about the ticket being handled; one lives per ticket.
#ifndef KORVEN_TICKET_TICKET_H_
#define KORVEN_TICKET_TICKET_H_

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "dos/dos_status.h"
#include "dos/text.h"

constexpr std::size_t kMaxLDesc = 100;

struct Ticket {
  std::string TicketPath;
  std::string TicketDir;
  std::string TicketName;  // the whole name before the last dot
  std::string TicketExt;   // from the last dot on, normally ".TIC"
  std::string Area;
  std::string AreaDesc;
  std::string FileName;
  std::string Desc;
  std::array<std::string, kMaxLDesc> LDesc;  // slot i+1 of the ticket's list
  std::size_t LDescCount = 0;
  std::string Crc;
  std::string Size;
  std::string Replaces;
  std::string Origin;
  std::string From;
  std::string Pw;  // the sender's password: never logged or shown
  // Every line as read, in order, kept only on a node that passes files on:
  // the tickets it writes copy them.
  std::vector<std::string> Lines;
  // The sending link may replace files even while ReplacesAllowed is off.
  bool LinkMayReplace = false;
  bool ErrorFlag = false;
  // The file is missing from the inbound because a run that ended before
  // the ticket did already stored it: only its listing, commands and the
  // disposal remain.
  bool FileStored = false;
  // What CheckTicket learnt of the inbound file, for the store to take
  // rather than look again: its path in the native inbound directory (the
  // name as the ticket spells it once its CRC read it), and whether its CRC
  // read it whole as an ordinary file (opened without following a link).
  std::string FilePath;
  bool FileReadAsRegular = false;
  // Not kDosOk when a read of the opened ticket failed: its values are not
  // all known, which is the host's fault, not the ticket's.
  DosStatus ReadStatus = kDosOk;
};

#endif  // KORVEN_TICKET_TICKET_H_
