// Test support for the fileecho store: the store steps called as the ticket
// processor calls them, and a fixture over the shared test node.
#ifndef KORVEN_STORE_STORE_TESTING_H_
#define KORVEN_STORE_STORE_TESTING_H_

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "config/run_context.h"
#include "config/settings.h"
#include "dos/text.h"
#include "log/session_log.h"
#include "store/area_paths.h"
#include "store/fileecho.h"
#include "store/files_bbs.h"
#include "store/place_file.h"
#include "store/replaced_files.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

// The values of a ticket that the store steps take, and the flag the ticket
// processor would set from their outcome.
struct StoreTicket {
  std::string Area;
  std::string AreaDesc;
  std::string FileName;
  std::string Desc;
  std::array<std::string, 100> LDesc;
  bool ErrorFlag = false;
};

// The store steps called as the ticket processor calls them.
inline void CreateFileecho(RunContext& run, StoreTicket& ticket) {
  if (CreateFileecho(run, ticket.Area, ticket.AreaDesc) != StoreStatus::kDone)
    ticket.ErrorFlag = true;
}
inline bool ResolveTarget(RunContext& run, StoreTicket& ticket, StoreTarget& target) {
  return ResolveStoreTarget(run, ticket.Area, ticket.FileName, target);
}
inline void PlaceFile(RunContext& run, StoreTicket& ticket) {
  StoreTarget target;
  if (!ResolveTarget(run, ticket, target)) {
    run.log.LogError("Cannot move file to fileecho directory !");
    ticket.ErrorFlag = true;
  } else if (PlaceFile(run, target) != StoreStatus::kDone) {
    ticket.ErrorFlag = true;
  }
}
inline void UpdateFilesBbs(RunContext& run, StoreTicket& ticket,
                           const std::vector<std::string>& replaced = {}) {
  StoreTarget target;
  const ListEntry entry{ticket.Desc, std::span<const std::string>(ticket.LDesc)};
  if (!ResolveTarget(run, ticket, target)) {
    run.log.LogError("Cannot create FILES.BBS file !");
    ticket.ErrorFlag = true;
  } else if (UpdateFilesBbs(run, target, entry, replaced) != StoreStatus::kDone) {
    ticket.ErrorFlag = true;
  }
}

class StoreTest : public ::testing::Test {
 protected:
  // The run over the real host, or over a double wrapping dos_.
  RunContext Run() { return node_.run; }
  RunContext Run(Dos& dos) { return node_.RunOver(dos); }

  std::vector<std::string> LogLines() const { return node_.LogLines(); }
  std::string Inbound(const std::string& name) const { return node_.in() + name; }
  // Native directory of an area, ending with "/".
  std::string AreaPath(const std::string& area) const { return node_.Area(area); }
  std::string MakeArea(const std::string& area) const {
    MakeDirs(AreaPath(area));
    return AreaPath(area);
  }

  static StoreTicket MakeTicket(const std::string& area, const std::string& file_name) {
    StoreTicket ticket;
    ticket.Area = area;
    ticket.FileName = file_name;
    return ticket;
  }

  SessionNode node_;
  HostDos& dos_ = node_.host;
  SessionLog& log_ = node_.log;
  Settings& settings_ = node_.settings;
};

#endif  // KORVEN_STORE_STORE_TESTING_H_
