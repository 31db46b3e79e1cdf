// Test support for Korven between real mailers: FidoNet nodes on loopback,
// each with its own directories, its own copy of the built program beside
// its KORVEN.CTL, and a binkd configuration whose exec line runs that copy
// after every session that brought files. Sessions are started one at a
// time by the test (binkd polls), and every wait is bounded.
#ifndef KORVEN_TESTING_BINKD_NETWORK_H_
#define KORVEN_TESTING_BINKD_NETWORK_H_

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/test_hosts.h"

// binkd's path; empty when it is not installed.
std::string FindBinkd();

struct NetworkNode {
  std::string name;     // a word for messages and its directory
  std::string address;  // zone:net/node
  std::string dir;      // its directory, ending with "/"
  bool serves = false;  // runs a binkd server other nodes call
  int port = 0;         // that server's port on 127.0.0.1

  // KORVEN.CTL beyond its own paths: lines for [Paths], [Misc], [Links]
  // and [Areas].
  std::vector<std::string> paths;
  std::vector<std::string> misc;
  std::vector<std::string> links;
  std::vector<std::string> areas;
  // binkd node lines: "address host:port password" of every peer.
  std::vector<std::string> peers;
  // Extra lines for its binkd configuration, before the exec line.
  std::vector<std::string> binkd_lines;

  std::string inbound() const { return dir + "inb/"; }
  std::string fileecho() const { return dir + "fileecho/"; }
  std::string outbound() const { return dir + "outb/"; }
  // Every ticket binkd brought in, copied by an exec line before Korven's.
  std::string received() const { return dir + "received/"; }
  std::string Area(const std::string& area) const { return fileecho() + area + "/"; }
  std::string Log() const;  // KORVEN.LOG

  pid_t server = -1;
};

// What a run of the program printed and how it ended.
struct ProgramRun {
  int exit_code = -1;
  std::string output;  // standard output and error
};

class BinkdNetwork {
 public:
  explicit BinkdNetwork(std::string binkd);
  BinkdNetwork(const BinkdNetwork&) = delete;
  BinkdNetwork& operator=(const BinkdNetwork&) = delete;
  // Stops the servers.
  ~BinkdNetwork();

  // A node with its directories and its copy of the program; serves: it
  // gets a free port and a server once Start is called.
  NetworkNode& Add(const std::string& name, const std::string& address, bool serves);
  // Makes a and b each other's link in [Links] (a ticket password of the
  // pair, and "R") and peers in binkd (a session password of the pair).
  void Connect(NetworkNode& a, NetworkNode& b);

  // Writes every node's KORVEN.CTL and binkd configuration and starts the
  // servers; false with a note in Report() when one does not listen.
  bool Start();

  // One binkd client run of caller: calls callee (and every node caller has
  // mail for) and returns once every session has ended and every Korven run
  // binkd started after one has ended, on both sides. False with a note
  // when binkd fails or a wait runs out.
  bool Poll(NetworkNode& caller, NetworkNode& callee);
  // The same in two steps, for a test that acts while the session runs.
  pid_t StartPoll(NetworkNode& caller, NetworkNode& callee);
  bool FinishPoll(pid_t client, NetworkNode& caller, NetworkNode& callee);
  // Runs node's copy of the program in its directory with arguments (each
  // one word), as cron or the operator would.
  ProgramRun RunKorven(const NetworkNode& node, const std::vector<std::string>& arguments = {});

  // Waits, bounded, until path exists; false when it never did.
  static bool WaitForPath(const std::string& path);

  // The notes so far and every node's logs, for a failure message.
  std::string Report() const;

 private:
  bool StartServer(NetworkNode& node);
  // Waits until every server's sessions with caller have ended.
  bool WaitForServers(const NetworkNode& caller);
  void WriteConfiguration(const NetworkNode& node) const;

  std::string binkd_;
  TempDir root_;
  std::vector<std::unique_ptr<NetworkNode> > nodes_;
  std::string notes_;
};

// Every regular file below directory, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& directory);

#endif  // KORVEN_TESTING_BINKD_NETWORK_H_
