// Test support for crash and overlap tests of the built program: a small
// node whose tickets cover a new area, an older copy in the area, a
// REPLACES with ReplacesAllowed ON and a copy across file systems; runs of
// the program with the call-counting library preloaded; and the checks
// that nothing was lost once a healthy run has followed.
#ifndef KORVEN_TESTING_CRASH_NODE_H_
#define KORVEN_TESTING_CRASH_NODE_H_

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "testing/test_hosts.h"
#include "testing/test_node.h"

struct CrashTicket {
  std::string ticket;       // ticket name in the inbound
  std::string area;         // area directory below the fileecho root
  std::string file;         // the file's name
  std::string bytes;        // its contents
  std::string description;  // its FILES.BBS description
  // Passed on to the downlinks listed, never stored (only on a hub).
  bool passthrough = false;
  std::vector<std::string> downlinks;  // addresses that take its area
};

// How one run of the program ended.
struct RunEnd {
  bool killed = false;  // by SIGKILL
  int exit_code = -1;   // when it exited
};

// The test node with the program installed; root/ holds HOOKS.TXT too (one
// line per hook run), and the area XFS lies on another file system when
// /dev/shm offers one. As a hub it passes every area on to downlinks
// through root/outb/, one more ticket to a passthrough area among them.
class CrashNode : public TestNode {
 public:
  explicit CrashNode(bool hub = false);
  bool hub() const { return hub_; }
  const std::vector<CrashTicket>& tickets() const { return tickets_; }
  // True when area XFS lies on another file system than the inbound.
  bool CrossesFileSystems() const;

  // Lays the node out afresh: tickets and files waiting, areas as before
  // any run, no log.
  void Reset();

  // Runs the program to its end with the given environment entries added
  // (NAME=VALUE); the call-counting library is preloaded when with_shim.
  RunEnd Run(const std::vector<std::string>& environment = {}, bool with_shim = false);
  // Starts the program and returns its process id.
  pid_t Start(const std::vector<std::string>& environment, bool with_shim);

  // Problems, each in a few words, with the node after a run was killed
  // or stopped: an older copy gone or cut, a list lost or cut.
  std::vector<std::string> CheckInterrupted() const;
  // Takes the node as an uninterrupted run left it as the model of what a
  // new area's descriptor holds.
  void RememberFinished();
  // Problems with the node after a healthy run has followed: every file in
  // exactly one place, each list whole with one entry per stored file,
  // nothing left behind, every ticket finished, every stored file hooked; a
  // new area made whole with its descriptor. On a hub, every finished
  // ticket's file queued once for each of its downlinks, and the outbound
  // whole (CheckOutbound).
  std::vector<std::string> CheckFinished() const;
  // Problems with KORVEN.LOG after runs runs: a session not opened and
  // closed once each, a line cut or run into another.
  std::vector<std::string> CheckLog(int runs) const;

 private:
  bool hub_;
  TempDir other_fs_;
  std::vector<CrashTicket> tickets_;
  std::string echo_info_;  // ECHOINFO.TXT of the new area
};

// Waits for the process; its end.
RunEnd WaitForRun(pid_t process);

#endif  // KORVEN_TESTING_CRASH_NODE_H_
