// Test support: the one node tree every test that needs a node works on,
// in a temporary directory (KORVEN.CTL, KORVEN.LOG, inbound, fileecho
// root), a way to run the built program on it, and the same node with an
// open session for tests of a single step. Runs in this process are the
// driver's (driver/testing_run.h).
#ifndef KORVEN_TESTING_TEST_NODE_H_
#define KORVEN_TESTING_TEST_NODE_H_

#include <string>
#include <vector>

#include "config/run_context.h"
#include "config/settings.h"
#include "log/session_log.h"
#include "testing/test_hosts.h"

// The built program's file name, as it is installed into a node.
#ifdef _WIN32
constexpr char kProgramFile[] = "korven.exe";
#else
constexpr char kProgramFile[] = "korven";
#endif

class TestNode {
 public:
  TestNode();
  // root/ holds the program, KORVEN.CTL, KORVEN.LOG; root/in/ the inbound;
  // root/files/ the fileecho root.
  std::string root() const { return dir_.path(); }
  std::string in() const { return dir_ / "in/"; }
  std::string files() const { return dir_ / "files/"; }
  // An area's directory below the fileecho root, ending with "/".
  std::string Area(const std::string& area) const { return files() + area + "/"; }
  // Stands for the system's configuration directory in runs in this
  // process; it does not exist until a test makes it.
  std::string system_directory() const { return dir_ / "etc/korven/"; }

  // Writes KORVEN.CTL with the node's paths, upper-cased as an operator
  // might write them, and extra lines for [Misc], [Processes] and, before
  // [Processes], [Links] (no section when links is empty).
  void WriteControlFile(const std::string& misc = "", const std::string& processes = "",
                        const std::string& links = "");
  // Writes a ticket, each line ended by line_end.
  void AddTicket(const std::string& ticket_name, const std::vector<std::string>& lines,
                 const std::string& line_end = "\r\n");
  // Writes a file into the inbound; its path as a run hands it in.
  std::string AddFile(const std::string& name, const std::string& bytes) const;

  // Copies the built program into root/ unless it is there; its path.
  std::string InstallProgram() const;
  // Runs the built program copied into root/, with arguments; the exit code.
  int RunProgram(const std::string& arguments = "");

  std::vector<std::string> LogLines() const;
  // The log lines of the last run between its start and end lines.
  std::vector<std::string> RunLines() const;
  std::string console;  // what the program printed
  std::string errors;   // what a run in this process wrote to standard error

 private:
  TempDir dir_;
};

// The node with what one step of a ticket's handling works with: the
// settings KORVEN.CTL would give it, both directories upper-cased so that
// every lookup goes through case resolution, the session log open, and the
// run over the real host.
struct SessionNode : TestNode {
  SessionNode();

  // The run over another host (a fault or recording double), same log.
  RunContext RunOver(Dos& dos) { return RunContext{dos, log, settings}; }

  HostDos host;
  SessionLog log{host};
  Settings settings;
  RunContext run{host, log, settings};
};

// Hooks in the syntax of the host's command interpreter (sh, cmd.exe): one
// that appends words and kHookLineEnd to file, one that makes file exist.
std::string AppendHook(const std::string& words, const std::string& file);
std::string TouchHook(const std::string& file);
#ifdef _WIN32
constexpr char kHookLineEnd[] = "\r\n";
#else
constexpr char kHookLineEnd[] = "\n";
#endif

// Standard CRC-32 of bytes, as hatchers write it into a ticket.
std::string TicketCrc(const std::string& bytes);

#endif  // KORVEN_TESTING_TEST_NODE_H_
