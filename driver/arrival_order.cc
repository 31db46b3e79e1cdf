/*
 * Gathers the matching entries in one directory search, then sorts them by time, as the search
 * promises no order.
 */
#include "driver/arrival_order.h"

#include <algorithm>

std::deque<ArrivedTicket> TicketsInArrivalOrder(Dos& dos, const std::string& inbound) {
  std::deque<ArrivedTicket> tickets;
  LongFindData find;
  if (dos.LongFindFirst(inbound + "*.TIC", FindScope::kEveryEntryTimed, find) == kDosOk) {
    do {
      tickets.push_back(
          ArrivedTicket{find.LongName, find.FileSize >= 0, find.ModifiedTime, find.Modified});
    } while (dos.LongFindNext(find) == kDosOk);
  }
  dos.LongFindClose(find);
  std::sort(tickets.begin(), tickets.end(), [](const ArrivedTicket& a, const ArrivedTicket& b) {
    // Compares the fine-grained time, not the local one; names settle ties, so the result does not
    // depend on listing order.
    if (a.modified_time != b.modified_time) return a.modified_time < b.modified_time;
    return a.name < b.name;
  });
  return tickets;
}
