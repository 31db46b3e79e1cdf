/*
 * Runs binkd processes on loopback, with a copy of the program for each node, and judges the
 * outcome from exit codes and from what the logs say. Add and Connect build up the node records,
 * and Start turns these into configuration files and launches the servers, so links, areas and
 * extra lines must be in place before Start. A poll then runs a client to its end and rereads the
 * server logs until the caller's sessions are gone. Failures become lines in notes_, which Report
 * puts before the logs.
 */
#include "testing/binkd_network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "testing/test_node.h"

namespace {

// Bounds of the waits: far above what a session or a run takes on a loaded
// machine, so that only a hang runs them out.
constexpr auto kWaitLimit = std::chrono::seconds(90);
// The waiting loops sleep this long between looks, so an event is noticed roughly 20 ms late at
// worst on an idle machine.
constexpr auto kWaitStep = std::chrono::milliseconds(20);

// The last row gets its CR LF too, so the next section can be appended directly; no rows give an
// empty string.
std::string JoinRows(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\r\n";
  return text;
}

// A port on 127.0.0.1 that nothing listens on now; 0 when none is had.
int FreePort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0) return 0;
  // The port stays 0 from the zero initialisation, which makes bind pick an unused one;
  // getsockname then reads back which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(socket);
  // The socket is closed by now because the binkd server has to bind this port itself.
  return port;
}

// Starts program with arguments in directory, its output appended to
// output_file; its process id.
pid_t Spawn(const std::vector<std::string>& command, const std::string& directory,
            const std::string& output_file) {
  // execv takes pointers to writable characters, so the words are copied and argv points into the
  // copies. words must not change after argv is filled, or the pointers would dangle.
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // Both files are opened before chdir, so a relative output_file is taken from the parent's
    // directory and not from the child's.
    const int output = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int input = ::open("/dev/null", O_RDONLY);
    // Exit code 126 means that the setup failed, and 127 that execv returned, which it does only
    // on failure. _exit keeps the child from running the parent's exit handlers and flushing its
    // copied buffers.
    if (output < 0 || input < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

// Waits, bounded, for process to end: its exit code, 128 + the signal's
// number when a signal ended it, or -1 when it was still running and has
// been killed.
int WaitBounded(pid_t process) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  int status = 0;
  for (;;) {
    // With WNOHANG waitpid returns 0 while the process still runs, which lets the loop check the
    // deadline between tries.
    const pid_t ended = ::waitpid(process, &status, WNOHANG);
    if (ended == process) break;
    // An interrupted call is tried again; another error, such as a process that is not a child,
    // gives -1 without waiting.
    if (ended < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(process, SIGKILL);
      ::waitpid(process, &status, 0);
      // The blocking waitpid after SIGKILL reaps the process, so no zombie stays behind.
      return -1;
    }
    std::this_thread::sleep_for(kWaitStep);
  }
  // SIGTERM is 15, so a server stopped by it gives 143. A signalled end is thus never negative,
  // and the destructor relies on that to tell a stopped server from one that hung.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The search resumes one character after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa".
std::size_t CountOf(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    ++count;
  return count;
}

// A log that does not exist yet reads as empty, so the polling loops can start before binkd has
// created it.
std::string ReadIfThere(const std::string& path) {
  return PathExists(path) ? ReadFileBytes(path) : std::string();
}

// The process id in a binkd log line "... [pid] text"; -1 for another line.
long LinePid(const std::string& line, std::string& text) {
  // In "a [345] addr: x" open is 1 and close is 6, so text becomes "addr: x" and strtol reads 345,
  // stopping at the bracket.
  const std::size_t open = line.find(" [");
  const std::size_t close = line.find("] ", open == std::string::npos ? 0 : open);
  // text is left untouched here; SessionsRunning passes an empty one, so such a line matches none
  // of its prefixes.
  if (open == std::string::npos || close == std::string::npos) return -1;
  text = line.substr(close + 2);
  return std::strtol(line.c_str() + open + 2, nullptr, 10);
}

// True while a session of a server's log with address, or one that has not
// said whom it is with yet, has not ended: the server logs each session's
// address, and its end (after the commands binkd ran for it) when it
// reaps it.
bool SessionsRunning(const std::string& log, const std::string& address) {
  std::map<long, std::string> sessions;  // pid -> remote address, "" until known
  std::size_t start = 0;
  // A last line without its newline is left out, since the server may still be writing it; the
  // next read of the log will see it whole.
  for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string text;
    const long pid = LinePid(log.substr(start, end - start), text);
    if (text.starts_with("incoming session with ")) {
      // Assigning also clears an older address, in case the system has given the same process id
      // to a later session.
      sessions[pid] = "";
    } else if (text.starts_with("addr: ") && sessions.count(pid) && sessions[pid].empty()) {
      // The first address a session logs is kept and later ones are ignored. 6 is the length of
      // "addr: ".
      sessions[pid] = text.substr(6);
    } else if (text.starts_with("rc(")) {
      // The ended session's id stands inside the parentheses, not in the brackets of the line:
      // "rc(345" erases 345, whichever process logged it. Erasing an unknown id does nothing.
      sessions.erase(std::strtol(text.c_str() + 3, nullptr, 10));
    }
  }
  // A session without an address counts as running, because it may yet turn out to be the one
  // asked about.
  for (const auto& [pid, remote] : sessions)
    if (remote.empty() || remote == address) return true;
  return false;
}

// WriteConfiguration puts these two names into binkd's log lines and the waits read the same files
// back, so both sides must use these functions.
std::string ServerLog(const NetworkNode& node) { return node.dir + "binkd-server.log"; }
std::string ClientLog(const NetworkNode& node) { return node.dir + "binkd-client.log"; }

}  // namespace

std::string FindBinkd() {
  for (const char* path : {"/usr/sbin/binkd", "/usr/bin/binkd", "/usr/local/sbin/binkd"})
    if (::access(path, X_OK) == 0) return path;
  return "";
}

std::string NetworkNode::Log() const { return dir + "KORVEN.LOG"; }

BinkdNetwork::BinkdNetwork(std::string binkd) : binkd_(std::move(binkd)) {}

BinkdNetwork::~BinkdNetwork() {
  for (const auto& node : nodes_) {
    // This test also protects kill: an id of -1 would signal every process the user may signal,
    // and 0 the test's own process group.
    if (node->server <= 0) continue;
    ::kill(node->server, SIGTERM);
    // The servers are waited for here because root_, which holds their directories, is destroyed
    // after this body.
    if (WaitBounded(node->server) < 0) notes_ += node->name + "'s server did not stop\n";
  }
}

NetworkNode& BinkdNetwork::Add(const std::string& name, const std::string& address, bool serves) {
  auto node = std::make_unique<NetworkNode>();
  node->name = name;
  node->address = address;
  node->dir = root_ / (name + "/");
  node->serves = serves;
  // The port is chosen now and not in Start, because Connect already writes it into the peers'
  // node lines.
  node->port = serves ? FreePort() : 0;
  for (const std::string& directory :
       {node->inbound(), node->fileecho(), node->outbound(), node->received(),
        node->dir + "binkd-temp/", node->dir + "inb-unsecure/"})
    MakeDirs(directory);
  // copy_file throws when the target exists, so a name can be added only once per network.
  std::filesystem::copy_file(KORVEN_BINARY, node->dir + kProgramFile);
  // Nodes are held by pointer, so references handed out earlier stay valid when the vector grows.
  nodes_.push_back(std::move(node));
  return *nodes_.back();
}

void BinkdNetwork::Connect(NetworkNode& a, NetworkNode& b) {
  // One pair's passwords appear nowhere else: a password in the wrong
  // ticket or session fails.
  const std::string pair = a.name + b.name;
  // Nodes alpha and beta get the ticket password TALPHABETA and the session password Salphabeta,
  // the same on both sides.
  std::string ticket_password = "T" + pair, session_password = "S" + pair;
  std::transform(ticket_password.begin(), ticket_password.end(), ticket_password.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  a.links.push_back(b.address + " " + ticket_password + " R");
  b.links.push_back(a.address + " " + ticket_password + " R");
  // The port is copied into the line here, so both nodes must come from Add first. A peer without
  // a server gets "-" in place of host and port.
  a.peers.push_back(b.address + "@fidonet " +
                    (b.serves ? "127.0.0.1:" + std::to_string(b.port) : "-") + " " +
                    session_password);
  b.peers.push_back(a.address + "@fidonet " +
                    (a.serves ? "127.0.0.1:" + std::to_string(a.port) : "-") + " " +
                    session_password);
}

void BinkdNetwork::WriteConfiguration(const NetworkNode& node) const {
  std::string control = "[Paths]\r\nLogPath " + node.dir + "\r\nFilesPath " + node.inbound() +
                        "\r\nEchosPath " + node.fileecho() + "\r\n";
  // Outbound, Address and [Areas] go together: a node without areas gets none of them, except
  // through its own paths and misc rows.
  if (!node.areas.empty()) control += "Outbound " + node.outbound() + "\r\n";
  // Rows belong to the section open at this point, so these must come before the [Misc] heading.
  control += JoinRows(node.paths);
  control += "[Misc]\r\n";
  if (!node.areas.empty()) control += "Address " + node.address + "\r\n";
  control += JoinRows(node.misc);
  if (!node.links.empty()) control += "[Links]\r\n" + JoinRows(node.links);
  if (!node.areas.empty()) control += "[Areas]\r\n" + JoinRows(node.areas);
  WriteFileBytes(node.dir + "KORVEN.CTL", control);

  // The tickets binkd brought, kept before Korven takes them.
  const std::string keep = "exec \"/bin/sh -c 'cp -p " + node.inbound() + "*.[tT][iI][cC] " +
                           node.received() + " 2>/dev/null; true'\" *.tic\n";
  // The domain line takes the zone, the part before the colon: "2:5020/1" gives "2".
  std::string binkd = "domain fidonet " + node.outbound() + " " +
                      node.address.substr(0, node.address.find(':')) + "\naddress " + node.address +
                      "@fidonet\nsysname \"" + node.name +
                      "\"\nsysop \"Test Sysop\"\nlocation \"Loopback\"\n"
                      "nodeinfo 115200,TCP,BINKP\n";
  if (node.serves) binkd += "iport " + std::to_string(node.port) + "\nlisten 127.0.0.1\n";
  binkd += "inbound " + node.inbound() + "\ninbound-nonsecure " + node.dir +
           "inb-unsecure\ntemp-inbound " + node.dir + "binkd-temp\nloglevel 4\n";
  for (const std::string& line : node.binkd_lines) binkd += line + "\n";
  binkd += keep + "exec \"" + node.dir + kProgramFile + "\" *\n";
  for (const std::string& peer : node.peers) binkd += "node " + peer + "\n";
  // Server and client share all settings but the log, so that FinishPoll can count the client's
  // calls apart from the server's sessions.
  WriteFileBytes(node.dir + "binkd-server.cfg", binkd + "log " + ServerLog(node) + "\n");
  WriteFileBytes(node.dir + "binkd-client.cfg", binkd + "log " + ClientLog(node) + "\n");
}

bool BinkdNetwork::Start() {
  for (const auto& node : nodes_) WriteConfiguration(*node);
  // The first server that fails ends the loop; those already started keep running until the
  // destructor stops them.
  for (const auto& node : nodes_)
    if (node->serves && !StartServer(*node)) return false;
  return true;
}

bool BinkdNetwork::StartServer(NetworkNode& node) {
  node.server =
      Spawn({binkd_, "-s", node.dir + "binkd-server.cfg"}, node.dir, node.dir + "binkd-server.out");
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  // A running process does not yet take calls; this log line is the sign that it listens.
  while (ReadIfThere(ServerLog(node)).find("servmgr listen on") == std::string::npos) {
    int status = 0;
    if (::waitpid(node.server, &status, WNOHANG) == node.server) {
      // waitpid has reaped the server, so its id may go to another process; -1 keeps the
      // destructor from signalling that one.
      node.server = -1;
      notes_ += node.name + "'s server ended at its start\n";
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      notes_ += node.name + "'s server never listened\n";
      return false;
    }
    std::this_thread::sleep_for(kWaitStep);
  }
  return true;
}

bool BinkdNetwork::Poll(NetworkNode& caller, NetworkNode& callee) {
  return FinishPoll(StartPoll(caller, callee), caller, callee);
}

pid_t BinkdNetwork::StartPoll(NetworkNode& caller, NetworkNode& callee) {
  // -P names the node to call, and -p makes the client end after its calls, which FinishPoll waits
  // for.
  return Spawn({binkd_, "-p", "-P", callee.address + "@fidonet", caller.dir + "binkd-client.cfg"},
               caller.dir, caller.dir + "binkd-client.out");
}

bool BinkdNetwork::FinishPoll(pid_t client, NetworkNode& caller, NetworkNode& callee) {
  const int code = WaitBounded(client);
  if (code != 0) {
    notes_ += caller.name + " calling " + callee.name + ": binkd ended with " +
              std::to_string(code) + "\n";
    return false;
  }
  const std::string log = ReadIfThere(ClientLog(caller));
  // Exit code 0 is not taken as proof of a session. Two calls with one "done" count as a failure,
  // and the counts cover all the log holds, earlier polls included.
  if (CountOf(log, "done (to ") < CountOf(log, "call to ")) {
    notes_ += caller.name + " calling " + callee.name + ": a session failed\n";
    return false;
  }
  // The server side may still be running its commands when the client has ended.
  return WaitForServers(caller);
}

bool BinkdNetwork::WaitForServers(const NetworkNode& caller) {
  // All servers share this one deadline, so the limit holds for the whole wait and not per node.
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  for (const auto& node : nodes_) {
    if (!node->serves) continue;
    while (SessionsRunning(ReadIfThere(ServerLog(*node)), caller.address + "@fidonet")) {
      if (std::chrono::steady_clock::now() > deadline) {
        notes_ += node->name + "'s sessions with " + caller.name + " never ended\n";
        return false;
      }
      std::this_thread::sleep_for(kWaitStep);
    }
  }
  return true;
}

ProgramRun BinkdNetwork::RunKorven(const NetworkNode& node,
                                   const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {node.dir + kProgramFile};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const std::string output = node.dir + "korven-run.out";
  // Spawn appends to the file, so without this the output would hold that of earlier runs too.
  std::filesystem::remove(output);
  ProgramRun run;
  run.exit_code = WaitBounded(Spawn(command, node.dir, output));
  run.output = ReadIfThere(output);
  return run;
}

bool BinkdNetwork::WaitForPath(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (!PathExists(path)) {
    // The path is looked for before the clock, so one that exists gives true at once. Existence is
    // all it tells, not that the file is fully written.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kWaitStep);
  }
  return true;
}

std::string BinkdNetwork::Report() const {
  std::string text = notes_;
  for (const auto& node : nodes_) {
    for (const std::string& file : {std::string("KORVEN.LOG"), std::string("binkd-server.log"),
                                    std::string("binkd-client.log")}) {
      const std::string bytes = ReadIfThere(node->dir + file);
      if (!bytes.empty()) text += "== " + node->name + " " + file + "\n" + bytes;
    }
    text += "== " + node->name + " holds:";
    for (const std::string& path : FilesBelow(node->dir)) text += " " + path;
    text += "\n";
  }
  return text;
}

std::vector<std::string> FilesBelow(const std::string& directory) {
  std::vector<std::string> paths;
  // With the error code a directory that cannot be read gives an empty list instead of an
  // exception, and an error on the way ends the walk with the paths found so far.
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(directory, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file())
      paths.push_back(std::filesystem::relative(it->path(), directory).generic_string());
  // Directory iteration has no fixed order, so sorting makes lists comparable between runs.
  std::sort(paths.begin(), paths.end());
  return paths;
}
