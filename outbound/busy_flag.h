// A node's busy flag: the "NNNNnnnn.bsy" that whoever works on a node's
// flow files holds, the mailer or us.
#ifndef KORVEN_OUTBOUND_BUSY_FLAG_H_
#define KORVEN_OUTBOUND_BUSY_FLAG_H_

#include <string>

#include "dos/dos.h"

class BusyFlag {
 public:
  explicit BusyFlag(Dos& dos) : dos_(dos) {}
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  // Removes the flag when this object made it.
  ~BusyFlag() { Release(); }

  // Makes the flag at path with an exclusive create. 0 when it is ours now;
  // 80 when someone else holds it (it is left alone); otherwise the host's
  // refusal.
  DosStatus Take(const std::string& path);
  // Removes a flag this object made; a flag it did not make is never
  // touched. The refusal of the erase, or 0.
  DosStatus Release();

 private:
  Dos& dos_;
  std::string path_;  // empty while no flag of ours stands
};

#endif  // KORVEN_OUTBOUND_BUSY_FLAG_H_
