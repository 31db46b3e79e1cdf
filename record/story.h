// A file's story as the record tells it: every ticket entry about a name,
// a file's or a ticket's, oldest first, and its lines for the operator.
#ifndef KORVEN_RECORD_STORY_H_
#define KORVEN_RECORD_STORY_H_

#include <cstddef>
#include <string>
#include <vector>

#include "record/record_entry.h"
#include "record/record_files.h"

struct Story {
  std::vector<RecordEntry> entries;  // k=ticket entries, oldest first
  std::size_t damaged = 0;           // lines of the files read that were passed over
  bool readable = true;              // false: a file of the record could not be read
};

// The entries whose file or ticket is name (letter case ignored). Reads
// name's file, and for a ticket's name the file of each file it named.
Story FindStory(RecordFiles& files, const std::string& name);

// What an entry says happened, in one line without its time: "stored in
// NODELIST as /srv/..., ticket erased", "waiting", ...
std::string Outcome(const RecordEntry& entry);

// The last line of the entry's log that reports an error, without its
// "!!! Error - "; the last line of its log when none does.
std::string Reason(const RecordEntry& entry);

// The story as text: per entry its time, ticket, link and outcome, then
// the log's lines of it, indented.
std::vector<std::string> StoryLines(const Story& story);

#endif  // KORVEN_RECORD_STORY_H_
