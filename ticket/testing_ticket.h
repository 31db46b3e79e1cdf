// Test support for ticket handling: a small node in a temporary directory
// with the real host, an open session log and settings pointing into it.
#ifndef KORVEN_TICKET_TESTING_TICKET_H_
#define KORVEN_TICKET_TESTING_TICKET_H_

#include <initializer_list>
#include <string>
#include <vector>

#include "config/run_context.h"
#include "config/settings.h"
#include "dos/testing.h"
#include "log/session_log.h"

// The inbound is root/in/, the fileecho root root/echoes/, the log
// root/KORVEN.LOG. The settings hold both directories upper-cased, as
// KORVEN.CTL gives them, so every lookup goes through case resolution.
struct TicketNode {
  TicketNode();

  // Lines the log holds so far.
  std::vector<std::string> LogLines() const;
  // Writes a file into the inbound; its path as the run hands it in.
  std::string WriteInbound(const std::string& name, const std::string& bytes);
  // The run over another host (a fault or recording double), same log.
  RunContext RunOver(Dos& dos) { return RunContext{dos, log, settings}; }

  TempDir root;
  PosixDos host;
  SessionLog log{host};
  Settings settings;
  RunContext run{host, log, settings};
  std::string inbound;  // native, ends with "/"
  std::string echoes;   // native, ends with "/"
};

// Lines joined, each ended by CR LF.
std::string CrLfText(std::initializer_list<std::string> lines);

#endif  // KORVEN_TICKET_TESTING_TICKET_H_
