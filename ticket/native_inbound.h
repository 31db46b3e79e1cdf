// The inbound's native path, looked up once per run for the check of every
// ticket whose file it read whole.
#ifndef KORVEN_TICKET_NATIVE_INBOUND_H_
#define KORVEN_TICKET_NATIVE_INBOUND_H_

#include <string>

#include "dos/dos.h"
#include "dos/paths.h"

class NativeInbound {
 public:
  // The native path of files_path, ending with "/", looked up at the first
  // call; empty when it cannot be found.
  const std::string& Of(Dos& dos, const std::string& files_path) {
    if (!looked_up_) {
      path_ = ShortPathName(dos, files_path);
      looked_up_ = true;
    }
    return path_;
  }

 private:
  std::string path_;
  bool looked_up_ = false;
};

#endif  // KORVEN_TICKET_NATIVE_INBOUND_H_
