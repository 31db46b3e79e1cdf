// Everything known about the ticket being handled; one lives per ticket.
#ifndef KORVEN_TICKET_TICKET_H_
#define KORVEN_TICKET_TICKET_H_

#include <array>
#include <cstddef>

#include "dos/text.h"

constexpr std::size_t kMaxLDesc = 100;

struct Ticket {
  ShortString TicketPath;
  ShortString TicketDir;
  ShortString TicketName;  // at most 8 characters
  ShortString TicketExt;   // at most 4 characters, the dot included
  ShortString Area;
  ShortString AreaDesc;
  ShortString FileName;
  ShortString Desc;
  std::array<ShortString, kMaxLDesc> LDesc;  // slot i+1 of the ticket's list
  std::size_t LDescCount = 0;
  ShortString Crc;
  ShortString Size;
  ShortString Replaces;
  ShortString Origin;
  ShortString From;
  bool ErrorFlag = false;
  // The file is missing from the inbound because a run that ended before
  // the ticket did already stored it: only its listing, commands and the
  // disposal remain.
  bool FileStored = false;
};

#endif  // KORVEN_TICKET_TICKET_H_
