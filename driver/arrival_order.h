// The tickets of an inbound in the order they arrived. A directory on this
// host lists its entries in hash order, where a later nodediff could come
// before an earlier one and its Replaces mask delete the newest file.
#ifndef KORVEN_DRIVER_ARRIVAL_ORDER_H_
#define KORVEN_DRIVER_ARRIVAL_ORDER_H_

#include <deque>
#include <string>

#include "dos/dos.h"

struct ArrivedTicket {
  std::string name;
  bool ordinary_file = false;      // the entry itself, not a link's target
  std::int64_t modified_time = 0;  // nanoseconds since 1970, for the order
  DosDateTime modified;            // local time, for the ticket's age
};

// Every entry matching *.TIC in inbound (which ends with a separator),
// oldest modification first, equal times by name; an empty list when there
// is none or the inbound cannot be listed. One look at each entry. A deque
// grows without copying what it holds, so a large inbound's list never
// stands in memory twice.
std::deque<ArrivedTicket> TicketsInArrivalOrder(Dos& dos, const std::string& inbound);

#endif  // KORVEN_DRIVER_ARRIVAL_ORDER_H_
