// Test support: a temporary node tree (inbound, fileecho root, KORVEN.CTL)
// and ways to run Korven on it, in-process or as the built program.
#ifndef KORVEN_DRIVER_TESTING_NODE_H_
#define KORVEN_DRIVER_TESTING_NODE_H_

#include <string>
#include <vector>

#include "dos/testing.h"

class TestNode {
 public:
  TestNode();
  // root/ holds korven, KORVEN.CTL, KORVEN.LOG; root/in/ the inbound;
  // root/files/ the fileecho root.
  std::string root() const { return dir_.path(); }
  std::string in() const { return dir_ / "in/"; }
  std::string files() const { return dir_ / "files/"; }

  // Writes KORVEN.CTL with the node's paths, upper-cased as an operator
  // might write them, and extra lines for [Misc] and [Processes].
  void WriteControlFile(const std::string& misc = "", const std::string& processes = "");
  // Writes a ticket (lines joined with CR LF) and, unless empty, its file.
  void AddTicket(const std::string& ticket_name, const std::vector<std::string>& lines);
  void AddFile(const std::string& name, const std::string& bytes);

  // Runs Korven in this process over the real host, or over a double
  // wrapping it; the exit code.
  int RunInProcess();
  int RunInProcess(Dos& host);
  // Runs the built program copied into root/, with arguments; the exit code.
  int RunProgram(const std::string& arguments = "");

  std::vector<std::string> LogLines() const;
  // The log lines of the last run between its start and end lines.
  std::vector<std::string> RunLines() const;
  std::string console;  // what the program printed

 private:
  TempDir dir_;
};

// Standard CRC-32 of bytes, as hatchers write it into a ticket.
std::string TicketCrc(const std::string& bytes);

#endif  // KORVEN_DRIVER_TESTING_NODE_H_
