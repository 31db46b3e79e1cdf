/*
 * Puts a record directory into a crash-test node and holds what the record says against the node's
 * tickets. KeepRecord and ResetRecord prepare the control file and the directory; after a run,
 * either check calls Stories, which opens the record and looks up one story per ticket. The checks
 * only collect texts, so an empty result means nothing was found wrong. They differ in strictness:
 * after an interrupted run a missing entry is accepted, after a finished one it is a problem.
 */
#include "testing/crash_record.h"

#include <filesystem>

#include "record/record_files.h"
#include "record/story.h"

namespace {

std::string StateOf(const CrashNode& node) { return node.root() + "state/"; }

// The story of each ticket's file; problems when the record cannot be read.
std::vector<Story> Stories(const CrashNode& node, std::vector<std::string>& problems) {
  HostDos host;
  RecordFiles files(host, StateOf(node));
  std::vector<Story> stories;
  const RecordState state = files.Open(false);
  // An empty record is readable too: each ticket then gets an empty Story, which only
  // CheckRecordFinished objects to.
  if (state != RecordState::kUsable && state != RecordState::kEmpty) {
    problems.push_back("record unreadable: " + files.Problem());
    return stories;
  }
  for (const CrashTicket& ticket : node.tickets()) {
    // Exactly one story per ticket, in ticket order, because the callers use the same index for
    // both lists.
    stories.push_back(state == RecordState::kUsable ? FindStory(files, ticket.file) : Story());
    if (stories.back().damaged > 0) problems.push_back(ticket.file + ": damaged record line");
  }
  return stories;
}

}  // namespace

void KeepRecord(CrashNode& node) {
  std::string text = ReadFileBytes(node.root() + "KORVEN.CTL");
  // The line goes in just before the [Misc] heading, so it ends the section above. The heading
  // must be there: without it find gives npos and insert throws.
  text.insert(text.find("[Misc]"), "StatePath " + StateOf(node) + "\r\n");
  WriteFileBytes(node.root() + "KORVEN.CTL", text);
}

void ResetRecord(const CrashNode& node) {
  std::filesystem::remove_all(StateOf(node));
  MakeDirs(StateOf(node));
}

std::vector<std::string> CheckRecordInterrupted(const CrashNode& node) {
  std::vector<std::string> problems;
  const std::vector<Story> stories = Stories(node, problems);
  for (std::size_t i = 0; i < stories.size(); ++i) {
    const CrashTicket& ticket = node.tickets()[i];
    for (const RecordEntry& entry : stories[i].entries)
      if (entry.Get("result") == "stored" &&
          ReadFileBytes(node.Area(ticket.area) + ticket.file) != ticket.bytes)
        problems.push_back(ticket.file + ": recorded as stored before it was");
  }
  return problems;
}

std::vector<std::string> CheckRecordFinished(const CrashNode& node) {
  std::vector<std::string> problems;
  const std::vector<Story> stories = Stories(node, problems);
  for (std::size_t i = 0; i < stories.size(); ++i) {
    const CrashTicket& ticket = node.tickets()[i];
    const std::vector<RecordEntry>& entries = stories[i].entries;
    if (entries.empty()) {
      problems.push_back(ticket.file + ": no entry");
      continue;
    }
    // Earlier entries count as well, so a failed attempt before the successful one is still a
    // problem.
    for (const RecordEntry& entry : entries)
      if (entry.Get("result") != "stored" || entry.Get("tic") != ticket.ticket)
        problems.push_back(ticket.file + ": an entry " + entry.Get("result") + " of " +
                           entry.Get("tic"));
    const RecordEntry& last = entries.back();
    if (last.Get("stored") != node.files() + ticket.area + "/" + ticket.file)
      problems.push_back(ticket.file + ": recorded in " + last.Get("stored"));
    if (last.Get("disposal") != "erased") problems.push_back(ticket.file + ": ticket not erased");
    if (last.All("command").size() != 1 || last.All("exit") != std::vector<std::string>{"0"})
      problems.push_back(ticket.file + ": command and exit code not recorded");
  }
  // This walk runs even when the record was unreadable; the directory must exist, or the iterator
  // throws.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(StateOf(node)))
    if (entry.path().filename().string().starts_with(".korven-tmp") ||
        entry.path().filename() == "JOURNAL.TXT")
      problems.push_back("left in the state directory: " + entry.path().filename().string());
  return problems;
}
