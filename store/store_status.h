// The outcome of a store step, for the ticket processor to act on.
#ifndef KORVEN_STORE_STORE_STATUS_H_
#define KORVEN_STORE_STORE_STATUS_H_

enum class StoreStatus {
  kDone,
  // Logged; nothing more is done for the ticket, which is saved.
  kFailed,
  // Logged; what the step left can be finished by the next run (the file
  // is still in the inbound, or stored but not yet listed; the host refused
  // a step for want of room, permission or a writable file system), so the
  // ticket stays waiting rather than being saved.
  kUnfinished,
};

#endif  // KORVEN_STORE_STORE_STATUS_H_
