// A node's busy flag: the "NNNNnnnn.bsy" that whoever works on a node's
// flow files holds, the mailer or us.
#ifndef KORVEN_OUTBOUND_BUSY_FLAG_H_
#define KORVEN_OUTBOUND_BUSY_FLAG_H_

#include <string>
#include <utility>

#include "dos/dos.h"

// Writes the file whose content marks our flags: a flag is made as a
// second name of it. 0, or the host's refusal with no mark file left.
DosStatus WriteBusyMark(Dos& dos, const std::string& mark_file);

// True when the file at path is a flag of ours (it holds our mark).
bool IsOurFlag(Dos& dos, const std::string& path);

class BusyFlag {
 public:
  // mark_file: the file WriteBusyMark wrote, on the outbound's file system.
  BusyFlag(Dos& dos, std::string mark_file) : dos_(dos), mark_file_(std::move(mark_file)) {}
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  // Removes the flag when this object made it.
  ~BusyFlag() { Release(); }

  // Makes the flag at path with an exclusive create. 0 when it is ours now;
  // 80 when someone else holds it (it is left alone); otherwise the host's
  // refusal. A flag an earlier run of ours left behind is taken over.
  DosStatus Take(const std::string& path);
  // Removes a flag this object made; a flag it did not make is never
  // touched. The refusal of the erase, or 0.
  DosStatus Release();

 private:
  DosStatus MakeFlag(const std::string& path);

  Dos& dos_;
  std::string mark_file_;
  std::string path_;  // empty while no flag of ours stands
};

#endif  // KORVEN_OUTBOUND_BUSY_FLAG_H_
