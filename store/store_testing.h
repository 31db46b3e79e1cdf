// Test support for the fileecho store: a ticket's values, the request the
// ticket processor makes of them, and a fixture over the shared test node.
#ifndef KORVEN_STORE_STORE_TESTING_H_
#define KORVEN_STORE_STORE_TESTING_H_

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dos/text.h"
#include "log/session_log.h"
#include "store/area_paths.h"
#include "store/fileecho.h"
#include "store/files_bbs.h"
#include "store/place_file.h"
#include "store/replaced_files.h"
#include "store/store.h"
#include "store/store_context.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

inline const std::string kNoInboundFile;

// The values of a ticket that the store steps take, and the flag the ticket
// processor would set from their outcome.
struct StoreTicket {
  std::string Area;
  std::string AreaDesc;
  std::string FileName;
  std::string Desc;
  std::array<std::string, 100> LDesc;
  std::string Replaces;
  bool ErrorFlag = false;
};

// The store's request for the ticket's file, as the ticket processor makes
// it for a checked ticket: replaces allowed, no CRC, the inbound file as
// the check found it (or to be looked up by the store).
inline StoreRequest RequestFor(const StoreTicket& ticket,
                               const std::string& inbound_file = kNoInboundFile) {
  return StoreRequest{
      .area = ticket.Area,
      .area_desc = ticket.AreaDesc,
      .file_name = ticket.FileName,
      .inbound_file = inbound_file,
      .entry = ListEntry{ticket.Desc, std::span<const std::string>(ticket.LDesc)},
      .replaces = ticket.Replaces,
      .may_replace = true,
  };
}

// What the ticket's list entry says.
inline ListEntry EntryOf(const StoreTicket& ticket) {
  return ListEntry{ticket.Desc, std::span<const std::string>(ticket.LDesc)};
}

class StoreTest : public ::testing::Test {
 protected:
  // The run over the real host, or over a double wrapping dos_.
  StoreContext Run() { return Run(dos_); }
  StoreContext Run(Dos& dos) {
    return StoreContext{dos, log_, settings_.FilesPath, settings_.EchosPath,
                        settings_.CreateEchoInfo};
  }

  // The ticket's file in its existing area, resolved over the real host as
  // the entry point resolves it, for a test of one step.
  StoreTarget Target(const StoreTicket& ticket) {
    StoreTarget target;
    EXPECT_TRUE(ResolveStoreTarget(Run(), ticket.Area, ticket.FileName, target)) << ticket.Area;
    return target;
  }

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
