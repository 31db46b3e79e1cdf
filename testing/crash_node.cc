/*
 * Lays out a small node on disk, runs the installed program in it and compares what is left with
 * what should be there. One table of tickets drives both sides: Reset writes files and tickets
 * from it, and the checks derive the expected names and list entries from it. CheckInterrupted
 * suits a run that was cut short, while CheckFinished expects a complete run afterwards and a
 * descriptor taken earlier by RememberFinished. The checks return problems as text, and an empty
 * list means that none was found.
 */
#include "testing/crash_node.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

// POSIX leaves this declaration to the program; Start copies the list for the child.
extern char** environ;

namespace {

using Lines = std::vector<std::string>;

// Deterministic bytes of every value, so that a cut or mixed copy shows.
std::string Bytes(std::size_t size, unsigned seed) {
  // The same size and seed give the same bytes. Unsigned arithmetic wraps by definition, and the
  // byte comes from bits 16 to 23 because the low bits of such a generator repeat after short
  // periods.
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// Another file system than the temporary directory's when there is one.
std::string XfsParent() {
  const std::string temp = std::filesystem::temp_directory_path().string();
  const std::string other = OtherFileSystemParent(temp);
  // With the fallback area XFS shares the inbound's file system, and CrossesFileSystems lets a
  // test find that out.
  return other.empty() ? temp : other;
}

bool HoldsBytes(const std::string& path, const std::string& bytes) {
  return PathExists(path) && ReadFileBytes(path) == bytes;
}

// Sorting keeps duplicates, so comparing two sorted lists ignores order but still shows a doubled
// line.
Lines Sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A list that does not exist reads as no lines; area must end with "/".
Lines ListLines(const std::string& area) {
  return PathExists(area + "FILES.BBS") ? CrLfLines(ReadFileBytes(area + "FILES.BBS")) : Lines();
}

std::string Stem(const std::string& ticket) { return ticket.substr(0, ticket.rfind('.')); }

// Areas as operators left them before any run: an older copy with its
// entry, a file a REPLACES mask names, and entries no ticket touches.
const char kOldList[] = "OLD.ZIP Old description\r\nKEEP.ZIP Kept one\r\nNODE.Z38 Nodelist 38\r\n";
// These bytes differ from the ticket's OLD.ZIP, which is how the checks tell the older copy from
// the new one and from a cut one.
const char kOldBytes[] = "the older copy of OLD.ZIP";
const char kCrossList[] = "X1.ZIP One\r\n";

}  // namespace

CrashNode::CrashNode() : other_fs_(XfsParent()) {
  // The order matters: the checks take OLD.ZIP from index 1 and NODE.Z45 from index 2.
  tickets_ = {
      {"NEWAREA1.TIC", "NEW", "NEW.ZIP", Bytes(3000, 1), "A file for a new area"},
      {"OLDCOPY1.TIC", "OLD", "OLD.ZIP", Bytes(5000, 2), "Newer copy"},
      {"REPLACE1.TIC", "OLD", "NODE.Z45", Bytes(2000, 3), "Nodelist 45"},
      {"CROSSFS1.TIC", "XFS", "CROSS.ZIP", Bytes(150000, 4), "Across file systems"},
  };
  InstallProgram();
  // The hook appends a file name per run to HOOKS.TXT, where CheckFinished looks for each stored
  // file.
  WriteControlFile("ReplacesAllowed ON\r\n", "*.* echo %1 >> " + root() + "HOOKS.TXT\r\n");
}

bool CrashNode::CrossesFileSystems() const {
  struct stat inbound {
  }, area{};
  // stat follows the symbolic link, so the area's device is that of its target. Both directories
  // must exist, as they do after Reset; otherwise the answer is false.
  return ::stat(in().c_str(), &inbound) == 0 && ::stat(Area("XFS").c_str(), &area) == 0 &&
         inbound.st_dev != area.st_dev;
}

void CrashNode::Reset() {
  // remove_all deletes a symbolic link without following it, so the real XFS directory is listed
  // beside files(). Paths that do not exist are no error.
  for (const std::string& path :
       {in(), files(), other_fs_ / "XFS", root() + "KORVEN.LOG", root() + "HOOKS.TXT"})
    std::filesystem::remove_all(path);
  MakeDirs(in());
  // Area NEW is not created here; making it is left to the run.
  MakeDirs(Area("OLD"));
  WriteFileBytes(Area("OLD") + "OLD.ZIP", kOldBytes);
  WriteFileBytes(Area("OLD") + "KEEP.ZIP", "kept");
  WriteFileBytes(Area("OLD") + "NODE.Z38", "nodelist 38");
  WriteFileBytes(Area("OLD") + "FILES.BBS", kOldList);
  MakeDirs(other_fs_ / "XFS");
  // The link makes XFS look like any area below files() while its contents lie under other_fs_.
  std::filesystem::create_directory_symlink(other_fs_ / "XFS", files() + "XFS");
  WriteFileBytes(Area("XFS") + "X1.ZIP", "one");
  WriteFileBytes(Area("XFS") + "FILES.BBS", kCrossList);
  for (const CrashTicket& t : tickets_) {
    AddFile(t.file, t.bytes);
    Lines lines = {"Area " + t.area,
                   "Origin 2:5020/1",
                   "From 2:5020/10",
                   "File " + t.file,
                   "Desc " + t.description,
                   "Crc " + TicketCrc(t.bytes),
                   "Size " + std::to_string(t.bytes.size())};
    // This names the older nodelist laid out above, so a finished ticket should take both that
    // file and its entry away.
    if (t.file == "NODE.Z45") lines.push_back("Replaces NODE.Z38");
    AddTicket(t.ticket, lines);
  }
}

pid_t CrashNode::Start(const std::vector<std::string>& environment, bool with_shim) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.push_back(*entry);
  entries.insert(entries.end(), environment.begin(), environment.end());
  if (with_shim) entries.push_back(std::string("LD_PRELOAD=") + KORVEN_KILL_SHIM);
  std::vector<char*> envp;
  // Pointers are taken once entries is complete, since a later push_back could move the strings.
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = root() + "korven";
  char* argv[] = {program.data(), nullptr};
  pid_t child = ::fork();
  if (child == 0) {
    // The program's output is dropped, as the checks work from files alone.
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    // A failed chdir ends in 126 and a failed execve in 127, and both reach the test as exit_code.
    if (::chdir(root().c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }
  return child;
}

RunEnd WaitForRun(pid_t process) {
  RunEnd end;
  int status = 0;
  // This wait has no time limit. It is repeated after an interrupting signal, while another error
  // returns the defaults: not killed, exit code -1.
  while (::waitpid(process, &status, 0) < 0) {
    if (errno != EINTR) return end;
  }
  // A run ended by another signal, such as SIGSEGV, leaves killed false and exit_code at -1, so a
  // crash of its own is not mistaken for the intended kill.
  end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  return end;
}

RunEnd CrashNode::Run(const std::vector<std::string>& environment, bool with_shim) {
  return WaitForRun(Start(environment, with_shim));
}

std::vector<std::string> CrashNode::CheckInterrupted() const {
  std::vector<std::string> problems;
  const std::string old_copy = Area("OLD") + "OLD.ZIP";
  // The kill may fall before or after the replacement, so either copy is accepted as long as it is
  // whole.
  if (!HoldsBytes(old_copy, kOldBytes) && !HoldsBytes(old_copy, tickets_[1].bytes))
    problems.push_back(PathExists(old_copy) ? "older copy cut" : "older copy gone");
  for (const auto& [area, kept] :
       {std::pair{"OLD", "KEEP.ZIP Kept one"}, std::pair{"XFS", "X1.ZIP One"}}) {
    const Lines lines = ListLines(Area(area));
    if (std::find(lines.begin(), lines.end(), kept) == lines.end())
      problems.push_back(std::string("list of ") + area + " lost its entry " + kept);
  }
  for (const char* area : {"NEW", "OLD", "XFS"}) {
    const std::string list = Area(area) + "FILES.BBS";
    // NEW may have no list yet. For OLD and XFS a vanished list has already shown above as a lost
    // entry.
    if (!PathExists(list)) continue;
    const std::string text = ReadFileBytes(list);
    // The size test comes first because size() - 2 would wrap around for a single character and
    // make substr throw.
    if (!text.empty() && (text.size() < 2 || text.substr(text.size() - 2) != "\r\n"))
      problems.push_back(std::string("list of ") + area + " cut");
  }
  return problems;
}

// Call this before the next Reset, which deletes the area and the descriptor with it.
void CrashNode::RememberFinished() { echo_info_ = ReadFileBytes(Area("NEW") + "ECHOINFO.TXT"); }

std::vector<std::string> CrashNode::CheckFinished() const {
  std::vector<std::string> problems;
  // Both maps start with what must be there however the tickets fared; the loop below adds an
  // entry and a name for each file found stored.
  std::map<std::string, Lines> expected_lines = {
      {"NEW", {}}, {"OLD", {"KEEP.ZIP Kept one"}}, {"XFS", {"X1.ZIP One"}}};
  std::map<std::string, Lines> expected_names = {
      {"NEW", {"FILES.BBS"}}, {"OLD", {"FILES.BBS", "KEEP.ZIP"}}, {"XFS", {"FILES.BBS", "X1.ZIP"}}};
  Lines inbound_names;
  Lines hooked;
  if (PathExists(root() + "HOOKS.TXT")) {
    std::string text = ReadFileBytes(root() + "HOOKS.TXT");
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      hooked.push_back(text.substr(start, end - start));
  }
  bool new_area_made = PathExists(Area("NEW"));
  for (const CrashTicket& t : tickets_) {
    const std::string stored_path = Area(t.area) + t.file;
    const bool stored = HoldsBytes(stored_path, t.bytes);
    const bool waiting = HoldsBytes(in() + t.file, t.bytes);
    const bool saved = PathExists(in() + Stem(t.ticket) + ".TI!");
    const std::string entry = t.file + " " + t.description;
    // The older copy may still stand in the new file's place, which is no cut file as long as the
    // new one waits in the inbound.
    const bool older_copy = t.file == "OLD.ZIP" && HoldsBytes(stored_path, kOldBytes);
    if (PathExists(stored_path) && !stored && !older_copy)
      problems.push_back(t.file + " in its area cut or mixed");
    // Exactly one of stored and waiting must hold: both mean a file in two places, neither means a
    // lost one.
    if (stored && waiting) problems.push_back(t.file + " in two places");
    if (!stored && !waiting) problems.push_back(t.file + " lost");
    if (PathExists(in() + t.ticket)) problems.push_back(t.ticket + " left waiting");
    if (waiting && !saved) problems.push_back(t.file + " in the inbound without its ticket");
    // A saved ticket, such as NEWAREA1.TI! for NEWAREA1.TIC, is expected in the inbound whether or
    // not its file was stored.
    if (saved) inbound_names.push_back(Stem(t.ticket) + ".TI!");
    if (waiting) inbound_names.push_back(t.file);
    if (stored) {
      expected_lines[t.area].push_back(entry);
      expected_names[t.area].push_back(t.file);
      // Repeated hook runs pass; a stored file without one does not.
      if (std::count(hooked.begin(), hooked.end(), t.file) == 0)
        problems.push_back(t.file + " stored, no hook ran");
    }
  }
  // A file whose replacement did not arrive keeps its entry; the older
  // copy of a resent file keeps its own while the new one waits.
  if (PathExists(Area("OLD") + "NODE.Z38")) {
    expected_lines["OLD"].push_back("NODE.Z38 Nodelist 38");
    expected_names["OLD"].push_back("NODE.Z38");
    // The replaced file may stay only while its successor is not stored in full.
    if (HoldsBytes(Area("OLD") + "NODE.Z45", tickets_[2].bytes))
      problems.push_back("NODE.Z38 kept although replaced");
  }
  if (HoldsBytes(Area("OLD") + "OLD.ZIP", kOldBytes)) {
    // While the older copy is there, the list must show "OLD.ZIP Old description" and not the
    // ticket's "Newer copy".
    expected_lines["OLD"].push_back("OLD.ZIP Old description");
    expected_names["OLD"].push_back("OLD.ZIP");
  }
  if (new_area_made) {
    // The name is expected whenever the area exists, so an absent descriptor shows in the
    // comparison of names below, and the contents are compared only if it is there.
    expected_names["NEW"].push_back("ECHOINFO.TXT");
    if (PathExists(Area("NEW") + "ECHOINFO.TXT") &&
        ReadFileBytes(Area("NEW") + "ECHOINFO.TXT") != echo_info_)
      problems.push_back("ECHOINFO.TXT of NEW cut");
  }
  for (auto& [area, lines] : expected_lines) {
    if (area == "NEW" && !new_area_made) continue;
    Lines actual = ListLines(Area(area));
    // The header of a new area's list, written when it was made.
    if (area == "NEW" && !actual.empty() && actual.front().rfind("ECHOINFO.TXT ", 0) == 0)
      actual.erase(actual.begin());
    if (Sorted(actual) != Sorted(lines))
      problems.push_back("list of " + area + " has lost, doubled or foreign lines");
    const Lines names = Sorted(ListDir(Area(area)));
    // Temporary files or partial copies left in the area show up here as extra names.
    if (names != Sorted(expected_names[area])) {
      std::string listing;
      for (const std::string& name : names) listing += " " + name;
      problems.push_back("area " + area + " holds other names than its files and list:" + listing);
    }
  }
  if (Sorted(ListDir(in())) != Sorted(inbound_names))
    problems.push_back("inbound holds other names than waiting files and saved tickets");
  Lines root_names = ListDir(root());
  // state/: the record, for a node that keeps one.
  for (const std::string& name : root_names)
    if (name != "korven" && name != "KORVEN.CTL" && name != "KORVEN.LOG" && name != "HOOKS.TXT" &&
        name != "in" && name != "files" && name != "state")
      problems.push_back("left behind beside the program: " + name);
  return problems;
}

std::vector<std::string> CrashNode::CheckLog(int runs) const {
  // regex_match needs the whole line to fit, so a session line with its end cut off is reported.
  // The expression is static because it needs compiling just once.
  static const std::regex kWholeLine(
      "---|\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d Korven v2\\.03 session "
      "(started|terminated)\\.|"
      "Loading [A-Z0-9]+\\.TIC:|>>> [^\\r\\n]*|!!! Error - [^\\r\\n]*|No \\.TIC files\\.|"
      "Maybe it has R/O attribute\\.");
  std::vector<std::string> problems;
  int opened = 0, started = 0, ended = 0;
  for (const std::string& line : CrLfLines(ReadFileBytes(root() + "KORVEN.LOG"))) {
    if (!std::regex_match(line, kWholeLine)) problems.push_back("log line cut or mixed: " + line);
    // A true comparison adds 1, so these count the separator, start and end lines.
    opened += line == "---";
    started += line.find(" session started.") != std::string::npos;
    ended += line.find(" session terminated.") != std::string::npos;
  }
  // A killed run leaves no end line, so this fits a log whose runs all came to their end. Reset
  // deletes the log, so runs counts from there.
  if (opened != runs || started != runs || ended != runs)
    problems.push_back("log holds " + std::to_string(started) + " session starts and " +
                       std::to_string(ended) + " ends for " + std::to_string(runs) + " runs");
  return problems;
}
