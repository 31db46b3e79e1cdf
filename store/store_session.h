// What the store keeps for one run of one inbound: its journal of changes
// still to reach stable storage and its cache of the tree.
#ifndef KORVEN_STORE_STORE_SESSION_H_
#define KORVEN_STORE_STORE_SESSION_H_

#include "store/area_cache.h"
#include "store/store_journal.h"

struct StoreSession {
  StoreJournal journal;
  AreaCache areas;
};

#endif  // KORVEN_STORE_STORE_SESSION_H_
