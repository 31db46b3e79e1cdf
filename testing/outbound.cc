/*
 * Sets up a hub node's control file and audits the outbound that its runs leave behind.
 * CheckOutbound first reads each link's flow file, pairing every file line with the ticket line
 * after it and counting the tickets per file name, then compares the counts with the expected
 * forwards. A second pass walks the directory tree for files that the first pass did not see
 * named. CheckQueuedTicket judges one pair, reading the ticket's fields through TicketValues.
 */
#include "testing/outbound.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "dos/text.h"
#include "testing/test_hosts.h"
#include "testing/test_node.h"

namespace {

// Every line of text, ended by LF or CR LF.
std::vector<std::string> FlowLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // A last line without its LF still counts, so a flow file cut short is checked up to its end.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsTicket(const std::string& path) {
  return path.size() > 4 && UpperCp866(path.substr(path.size() - 4)) == ".TIC";
}

// Both passes of CheckOutbound bring paths to this form, with forward slashes, so that a flow line
// and a directory entry for the same file compare equal.
std::string Relative(const std::filesystem::path& path, const std::string& directory) {
  return std::filesystem::relative(path, directory).generic_string();
}

// The first value of keyword in ticket; empty when there is none.
std::string Value(const std::string& ticket, const std::string& keyword) {
  const std::vector<std::string> values = TicketValues(ticket, keyword);
  return values.empty() ? std::string() : values.front();
}

// What one queued ticket says, checked against the file queued before it.
void CheckQueuedTicket(const std::string& ticket_path, const std::string& file_path,
                       const OutboundLink& link, const std::string& from,
                       std::map<std::string, int>& queued, std::vector<std::string>& problems) {
  const std::string name = std::filesystem::path(ticket_path).filename().string();
  // Empty at the start of a flow and again after each ticket, so a second ticket for one file ends
  // here too.
  if (file_path.empty()) {
    problems.push_back("ticket " + name + " queued for " + link.address + " before a file");
    return;
  }
  if (!PathExists(ticket_path) || !PathExists(file_path)) return;  // reported as missing
  const std::string ticket = ReadFileBytes(ticket_path);
  const std::string file = UpperCp866(Value(ticket, "File"));
  // A ticket that lacks its final CR LF, its File or a Crc of eight characters is taken as cut. It
  // is not counted, so an expected forward then also shows up as queued 0 times.
  if (!ticket.ends_with("\r\n") || file.empty() || Value(ticket, "Crc").size() != 8) {
    problems.push_back("half-written ticket queued for " + link.address);
    return;
  }
  // Counted before the remaining checks: a ticket with a wrong password, say, is reported for that
  // and not as missing as well.
  ++queued[file];
  if (Value(ticket, "Crc") != TicketCrc(ReadFileBytes(file_path)))
    problems.push_back(file + " queued for " + link.address + " is not what its ticket says");
  if (UpperCp866(std::filesystem::path(file_path).filename().string()) != file)
    problems.push_back(file + " queued for " + link.address + " under another name");
  if (Value(ticket, "To") != link.address)
    problems.push_back("ticket for " + Value(ticket, "To") + " in the flow of " + link.address);
  if (Value(ticket, "Pw") != link.password)
    problems.push_back("ticket for " + link.address + " without its own password");
  if (Value(ticket, "From") != from) problems.push_back("ticket not from " + from);
}

}  // namespace

std::string HubOutbound(const TestNode& node) { return node.root() + "outb/"; }

// The texts in misc and processes are pasted in as they are, so each of their lines must bring its
// own CR LF. An empty processes leaves out the whole section.
void WriteHubControlFile(const TestNode& node, const std::string& misc,
                         const std::string& processes, const std::vector<std::string>& areas) {
  MakeDirs(HubOutbound(node));
  std::string text = "[Paths]\r\nLogPath " + node.root() + "\r\nFilesPath " + node.in() +
                     "\r\nEchosPath " + node.files() + "\r\nOutbound " + HubOutbound(node) +
                     "\r\n[Misc]\r\nAddress " + kHubAddress + "\r\n" + misc + "[Links]\r\n" +
                     kHubSender.address + " " + kHubSender.password + "\r\n";
  for (const OutboundLink& link : kHubDownlinks)
    text += link.address + " " + link.password + (link.flavour == 'c' ? " Crash" : "") + "\r\n";
  text += "[Areas]\r\n" + JoinLines(areas);
  if (!processes.empty()) text += "[Processes]\r\n" + processes;
  WriteFileBytes(node.root() + "KORVEN.CTL", text);
}

std::string FlowFileName(const OutboundLink& link) {
  unsigned zone = 0, net = 0, node = 0;
  // The zone is read only to get past it; the name is made of net and node in hexadecimal. For
  // 2:5020/102 with flavour c, 5020 is 139c and 102 is 0066, giving 139c0066.clo.
  std::sscanf(link.address.c_str(), "%u:%u/%u", &zone, &net, &node);
  char name[32];
  std::snprintf(name, sizeof name, "%04x%04x.%clo", net, node, link.flavour);
  return name;
}

std::vector<std::string> CheckOutbound(const std::string& outbound,
                                       const std::vector<OutboundLink>& links,
                                       const std::vector<ExpectedForward>& expected,
                                       const std::string& from,
                                       const std::vector<std::string>& kept) {
  std::vector<std::string> problems;
  std::set<std::string> named;  // paths the flow files name, relative to outbound
  std::set<std::string> flows;
  for (const OutboundLink& link : links) {
    const std::string flow = outbound + FlowFileName(link);
    flows.insert(FlowFileName(link));
    std::map<std::string, int> queued;  // file name -> tickets queued with it
    std::string file_path;              // the file line before, until its ticket
    // A link without a flow file simply has nothing queued; its expected forwards are then
    // reported with a count of 0.
    if (PathExists(flow)) {
      for (const std::string& line : FlowLines(ReadFileBytes(flow))) {
        if (line.empty()) continue;
        // In a Binkley-style flow file "~" marks a line as already dealt with, while "^" and "#"
        // tell the mailer to delete or truncate the file after sending. None of the three is part
        // of the path.
        const bool sent = line[0] == '~';
        const std::string path = line[0] == '^' || line[0] == '#' || sent ? line.substr(1) : line;
        // Skipped before the path is noted in named, so a file still in the outbound that only
        // such a line mentions is reported as left over.
        if (sent) continue;
        named.insert(Relative(path, outbound));
        if (!PathExists(path)) problems.push_back("flow line names a missing file");
        if (IsTicket(path)) {
          CheckQueuedTicket(path, file_path, link, from, queued, problems);
          // The pair is complete; the next ticket needs a file line of its own.
          file_path.clear();
        } else {
          if (!file_path.empty())
            problems.push_back("file queued for " + link.address + " without its ticket");
          file_path = path;
        }
      }
    }
    // A file on the last line has no later line to reveal that its ticket is missing.
    if (!file_path.empty())
      problems.push_back("file queued for " + link.address + " without its ticket");
    for (const ExpectedForward& forward : expected) {
      if (forward.link != link.address) continue;
      // The lookup makes a 0 entry for a file never queued, and the erase takes it out again, so
      // what stays in queued is exactly what this link should not have. A file listed twice in
      // expected for one link would find 0 the second time.
      const int count = queued[forward.file];
      queued.erase(forward.file);
      if (count != 1)
        problems.push_back(forward.file + " queued " + std::to_string(count) + " times for " +
                           link.address);
    }
    for (const auto& [file, count] : queued)
      problems.push_back(file + " queued for " + link.address + ", which should not have it");
  }
  std::error_code error;
  // With an error code the walk does not throw: an outbound that is missing or cannot be read
  // further ends the loop.
  for (auto it = std::filesystem::recursive_directory_iterator(outbound, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file()) continue;
    const std::string path = Relative(it->path(), outbound);
    const std::string name = it->path().filename().string();
    // Tested before the exceptions below, so a busy flag is reported even under a kept prefix.
    if (name.ends_with(".bsy")) {
      problems.push_back(".bsy left: " + path);
      continue;
    }
    // flows holds bare names, so a flow file is recognised only at the top of the outbound, not in
    // a subdirectory.
    if (flows.count(path) || named.count(path)) continue;
    if (std::any_of(kept.begin(), kept.end(),
                    [&](const std::string& prefix) { return path.starts_with(prefix); }))
      continue;
    problems.push_back("left in the outbound, never queued: " + path);
  }
  return problems;
}

std::vector<std::string> TicketValues(const std::string& ticket, const std::string& keyword) {
  std::vector<std::string> values;
  const std::string wanted = UpperCp866(keyword);
  for (const std::string& line : CrLfLines(ticket)) {
    const std::string word = UpperCp866(line.substr(0, line.find(' ')));
    // The value begins after the keyword and one space: "Crc 1234ABCD" gives "1234ABCD". A keyword
    // standing alone gives an empty value, which differs from no value at all. The value's letter
    // case is kept.
    if (word == wanted)
      values.push_back(line.size() > word.size() ? line.substr(word.size() + 1) : "");
  }
  return values;
}
