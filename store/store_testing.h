// Test support for the fileecho store: a node tree in a temporary directory
// (inbound "in/", fileecho root "echos/", log "log/"), its settings as
// Korven reads them (upper-cased), and the lines the run logged.
#ifndef KORVEN_STORE_STORE_TESTING_H_
#define KORVEN_STORE_STORE_TESTING_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/run_context.h"
#include "config/settings.h"
#include "dos/testing.h"
#include "dos/text.h"
#include "log/session_log.h"
#include "ticket/ticket.h"

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() {
    MakeDirs(root_ / "in");
    MakeDirs(root_ / "echos");
    MakeDirs(root_ / "log");
    settings_.FilesPath = UpperCp866(root_ / "in/");
    settings_.EchosPath = UpperCp866(root_ / "echos/");
    log_.SetLogDirectory(root_ / "log/");
    EXPECT_EQ(log_.Open(), 0);
  }

  // The run over the real host, or over a double wrapping dos_.
  RunContext Run() { return RunContext{dos_, log_, settings_}; }
  RunContext Run(Dos& dos) { return RunContext{dos, log_, settings_}; }

  std::vector<std::string> LogLines() const {
    return CrLfLines(ReadFileBytes(root_ / "log/KORVEN.LOG"));
  }
  std::string Inbound(const std::string& name) const { return root_ / ("in/" + name); }
  // Native directory of an area, ending with "/".
  std::string AreaPath(const std::string& area) const { return root_ / ("echos/" + area + "/"); }
  std::string MakeArea(const std::string& area) const {
    MakeDirs(AreaPath(area));
    return AreaPath(area);
  }

  static Ticket MakeTicket(const std::string& area, const std::string& file_name) {
    Ticket ticket;
    ticket.Area = area;
    ticket.FileName = file_name;
    return ticket;
  }

  TempDir root_;
  PosixDos dos_;
  SessionLog log_{dos_};
  Settings settings_;
};

#endif  // KORVEN_STORE_STORE_TESTING_H_
