/*
 * Gathers the ticket entries about one name from record files and a journal, and words them for
 * the operator. FindStory loads the journal once and merges it into whichever file it reads; k=tic
 * lines in the name's file lead it on to further files. StoryLines prints the result, with Outcome
 * wording each entry and Reason supplying the cause where a ticket waits or was set aside.
 */
#include "record/story.h"

#include <algorithm>
#include <set>

#include "dos/text.h"

namespace {

constexpr char kErrorPrefix[] = "!!! Error - ";

bool SameName(const std::string& a, const std::string& b) { return UpperCp866(a) == UpperCp866(b); }

}  // namespace

namespace {

// The entries of name's file, and those of the journal that go there: an
// entry a killed run moved already comes once.
bool ReadEntriesOf(RecordFiles& files, const std::vector<RecordEntry>& journal,
                   const std::string& name, std::vector<RecordEntry>& entries,
                   std::size_t& damaged) {
  std::vector<RecordEntry> found;
  const bool readable = files.Read(name, found, &damaged);
  for (const RecordEntry& entry : journal)
    if (SameName(RecordFiles::KeyOf(entry), name)) found.push_back(entry);
  // FindStory passes the same vector for file after file, with some entries already moved out of
  // it, so it has to start empty.
  entries.clear();
  // Entries that encode to the same line count as one; the file's come before the journal's, so
  // the file's copy is kept.
  std::set<std::string> lines;
  for (RecordEntry& entry : found)
    if (lines.insert(EncodeEntry(entry)).second) entries.push_back(std::move(entry));
  return readable;
}

}  // namespace

Story FindStory(RecordFiles& files, const std::string& name) {
  Story story;
  std::vector<RecordEntry> journal;
  std::size_t damaged = 0;
  files.ReadJournal(journal, &damaged);
  story.damaged += damaged;
  std::vector<RecordEntry> entries;
  story.readable = ReadEntriesOf(files, journal, name, entries, damaged);
  story.damaged += damaged;
  std::vector<std::string> named_files;
  // Looking for A.TIC, a k=tic line with file N.ZIP queues N.ZIP for the second loop, while
  // matching ticket entries are taken at once. A line whose file is name itself is not queued, as
  // that file is already being read.
  for (RecordEntry& entry : entries) {
    const std::string& kind = entry.Get("k");
    if (kind == "tic" && SameName(entry.Get("tic"), name) && !SameName(entry.Get("file"), name) &&
        std::find(named_files.begin(), named_files.end(), entry.Get("file")) == named_files.end())
      named_files.push_back(entry.Get("file"));
    else if (kind == "ticket" &&
             (SameName(entry.Get("file"), name) || SameName(entry.Get("tic"), name)))
      story.entries.push_back(std::move(entry));
  }
  for (const std::string& file : named_files) {
    if (!ReadEntriesOf(files, journal, file, entries, damaged)) story.readable = false;
    story.damaged += damaged;
    for (RecordEntry& entry : entries)
      if (entry.Get("k") == "ticket" && SameName(entry.Get("tic"), name) &&
          !SameName(entry.Get("file"), name))
        story.entries.push_back(std::move(entry));
  }
  // Times are compared as text, so their written form must sort by age. Entries of equal time stay
  // in the order they were read.
  std::stable_sort(
      story.entries.begin(), story.entries.end(),
      [](const RecordEntry& a, const RecordEntry& b) { return a.Get("t") < b.Get("t"); });
  return story;
}

std::string Outcome(const RecordEntry& entry) {
  const std::string& result = entry.Get("result");
  if (result == "stored")
    return "stored in " + entry.Get("area") + " as " + entry.Get("stored") + ", ticket " +
           entry.Get("disposal");
  if (result == "waiting") return "waiting: " + Reason(entry);
  if (result == "set-aside")
    return "set aside: " + Reason(entry) + ", ticket " + entry.Get("disposal");
  if (result == "duplicate")
    return "duplicate of the file received " + entry.Get("first") + " from " +
           entry.Get("first-from") + " in " + entry.Get("first-tic") + ", file and ticket removed";
  return result;
}

std::string Reason(const RecordEntry& entry) {
  const std::vector<std::string> lines = entry.All("log");
  // Searched from the end so that the last error wins: "!!! Error - A", "!!! Error - B", "done"
  // gives "B". sizeof counts the closing zero, hence 13 - 1 = 12 characters cut.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line)
    if (line->starts_with(kErrorPrefix)) return line->substr(sizeof kErrorPrefix - 1);
  return lines.empty() ? std::string() : lines.back();
}

std::vector<std::string> StoryLines(const Story& story) {
  std::vector<std::string> lines;
  for (const RecordEntry& entry : story.entries) {
    const std::string& from = entry.Get("from");
    lines.push_back(entry.Get("t") + " " + entry.Get("tic") +
                    (entry.Get("file").empty() ? std::string() : " for " + entry.Get("file")) +
                    (from.empty() ? std::string() : " from " + from) + ": " + Outcome(entry));
    for (const std::string& line : entry.All("log")) lines.push_back("    " + line);
  }
  return lines;
}
