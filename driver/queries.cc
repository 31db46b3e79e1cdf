/*
 * Answers three questions on the console, as text or as JSON: what is recorded about a name, which
 * tickets wait or are set aside, and what is pending for a link. Each query reads the settings
 * first and gives up with an exit code if they cannot be used; the two that need the record open
 * it next. What the record says is then combined with what the inbounds and the outbound show at
 * this moment. The lookups go through a CheckDos around the caller's Dos, while the answers are
 * written to the caller's Dos itself.
 */
#include "driver/queries.h"

#include <memory>
#include <optional>
#include <vector>

#include "config/ftn_address.h"
#include "config/settings.h"
#include "dos/text.h"
#include "driver/check_dos.h"
#include "driver/exit_code.h"
#include "log/session_log.h"
#include "outbound/link_forwards.h"
#include "record/json_text.h"
#include "record/record_files.h"
#include "record/story.h"

namespace {

// The settings as a run reads them, without a log: false, with the reason
// on standard error, when the control file cannot be used.
bool ReadQuerySettings(Dos& dos, const std::string& control_file, Settings& settings) {
  SettingsReader reader(dos, control_file);
  SessionLog silent(dos);
  // Any status but kOk counts as unusable. The callers then return kExitControlFileUnusable at
  // once and do not look at settings.
  if (reader.Read(silent, settings) == SettingsStatus::kOk) return true;
  dos.WriteErrorLine("korven: " + control_file +
                     " cannot be used; 'korven --check' says what is wrong");
  return false;
}

// The record opened to read; none, with the reason on standard error, when
// it cannot be. empty_ok: a state directory without a record yet is no
// fault (status then says what the inbounds hold).
std::unique_ptr<RecordFiles> OpenRecord(Dos& dos, const Settings& settings,
                                        const std::string& control_file, bool empty_ok) {
  // A missing StatePath is an error here. ShowStatus can do without a record, so it tests
  // StatePath itself and calls this only when one is set.
  if (settings.StatePath.empty()) {
    dos.WriteErrorLine("korven: no record is kept: " + control_file + " sets no StatePath");
    return nullptr;
  }
  auto files = std::make_unique<RecordFiles>(dos, settings.StatePath);
  const RecordState state = files->Open(false);
  // With empty_ok the result may be a record in state kEmpty, so a pointer that is not null does
  // not yet mean there is something to read: callers check State() before they search it.
  if (state == RecordState::kUsable || (empty_ok && state == RecordState::kEmpty)) return files;
  dos.WriteErrorLine("korven: " + files->Problem());
  return nullptr;
}

void WarnOfDamage(Dos& dos, std::size_t damaged) {
  if (damaged > 0)
    dos.WriteErrorLine("korven: " + std::to_string(damaged) +
                       " damaged lines of the record passed over");
}

// One ticket file found in an inbound, with what the record last said of it. last is empty when no
// record is kept or no entry fits. state points to a literal, so it is compared as a std::string,
// by content and not by address.
struct TicketState {
  std::string inbound;
  std::string ticket;  // the name in the inbound
  const char* state;   // "waiting" or "set-aside"
  std::optional<RecordEntry> last;
};

std::vector<std::string> NamesIn(Dos& dos, const std::string& pattern) {
  std::vector<std::string> names;
  LongFindData find;
  // Any status but kDosOk ends the list, so a pattern that matches nothing gives an empty vector.
  // The search is closed in either case.
  for (DosStatus status = dos.LongFindFirst(pattern, FindScope::kOrdinaryFiles, find);
       status == kDosOk; status = dos.LongFindNext(find))
    names.push_back(find.LongName);
  dos.LongFindClose(find);
  return names;
}

// The last entry of the ticket of that name in inbound; a set-aside ticket
// is recorded under the name it had while it waited.
std::optional<RecordEntry> LastEntry(RecordFiles* files, const std::string& inbound,
                                     const std::string& recorded_name) {
  if (files == nullptr || files->State() != RecordState::kUsable) return std::nullopt;
  const Story story = FindStory(*files, recorded_name);
  // Walks from the newest entry back and stops at the first that fits. A story can hold entries
  // that concern the name in another way, so the ticket name, in any letter case, and the inbound,
  // exactly as spelled, must both agree.
  for (auto entry = story.entries.rbegin(); entry != story.entries.rend(); ++entry)
    if (UpperCp866(entry->Get("tic")) == UpperCp866(recorded_name) && entry->Get("in") == inbound)
      return *entry;
  return std::nullopt;
}

std::vector<TicketState> TicketStates(Dos& dos, const Settings& settings, RecordFiles* files) {
  // The main inbound comes first, then the insecure ones in the order of the settings. The
  // patterns are appended directly, so each path has to end with its separator.
  std::vector<std::string> inbounds = {settings.FilesPath};
  inbounds.insert(inbounds.end(), settings.InsecurePaths.begin(), settings.InsecurePaths.end());
  std::vector<TicketState> states;
  for (const std::string& inbound : inbounds) {
    for (const std::string& name : NamesIn(dos, inbound + "*.TIC"))
      states.push_back({inbound, name, "waiting", LastEntry(files, inbound, name)});
    for (const std::string& name : NamesIn(dos, inbound + "*.TI!")) {
      // Drops the four characters of .TI! and puts .TIC back: NEWS0001.TI! is looked up as
      // NEWS0001.TIC. The ticket may have been .tic while it waited, which does no harm as
      // LastEntry ignores letter case.
      const std::string waited_as = name.substr(0, name.size() - 4) + ".TIC";
      states.push_back({inbound, name, "set-aside", LastEntry(files, inbound, waited_as)});
    }
  }
  return states;
}

std::string StateJson(const TicketState& state) {
  std::string json = "{\"inbound\":" + JsonString(state.inbound) +
                     ",\"ticket\":" + JsonString(state.ticket) +
                     ",\"state\":" + JsonString(state.state);
  // Without an entry the object ends after inbound, ticket and state; the other members are left
  // out, not written as empty, so a reader of the JSON must allow for their absence.
  if (state.last) {
    for (const char* name : {"file", "area", "from"})
      json += std::string(",\"") + name + "\":" + JsonString(state.last->Get(name));
    json += ",\"since\":" + JsonString(state.last->Get("t")) +
            ",\"reason\":" + JsonString(Reason(*state.last));
  }
  return json + "}";
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    // Two spaces in a row give end equal to start, and no empty word is stored: "a  b" yields a
    // and b.
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The recorded forwards a run made, with the state the outbound shows now:
// held in the spool, queued in the link's flow file, or taken by the
// mailer. A taken one stays taken whatever a later spool holds.
void NoticeForwardStates(Dos& dos, const Settings& settings, Story& story) {
  for (RecordEntry& entry : story.entries)
    for (RecordField& field : entry.fields) {
      if (field.name != "forward") continue;
      const std::vector<std::string> words = Words(field.value);
      // The first word is the link's address, the third the name the outbound is asked about, the
      // fourth the recorded state. Shorter values and states other than made are left as recorded.
      if (words.size() < 4 || words[3] != "made") continue;
      const std::optional<FtnAddress> address = ParseFtnAddress(words[0]);
      const Link* link = address ? FindLink(settings.Links, *address) : nullptr;
      // A link that has since left the settings, or an address that does not parse, cannot be
      // looked up, so its forward goes on being shown as made.
      if (link == nullptr) continue;
      const ForwardState now = StateOfForward(dos, settings.Hub, *link, words[2]);
      // An empty state also leaves the field alone. Otherwise the first three words stay and the
      // rest is written anew, so "A B C made" becomes "A B C queued", with the reason after it if
      // there is one. Only the story in memory changes.
      if (!now.state.empty())
        field.value = words[0] + " " + words[1] + " " + words[2] + " " + now.state +
                      (now.why.empty() ? "" : " " + now.why);
    }
}

std::string ForwardJson(const LinkForward& forward) {
  return "{\"file\":" + JsonString(forward.file) + ",\"ticket\":" + JsonString(forward.ticket) +
         ",\"state\":" + JsonString(forward.state) + "}";
}

std::string StateLine(const TicketState& state) {
  std::string line = "  " + state.inbound + state.ticket;
  if (!state.last) return line + ": not handled by a run that kept the record yet";
  const RecordEntry& last = *state.last;
  // The area is shown only together with a file: an entry without a file name gives just the
  // ticket, the reason and the time.
  if (!last.Get("file").empty()) line += " (" + last.Get("file") + " in " + last.Get("area") + ")";
  return line + ": " + Reason(last) + " (since " + last.Get("t") + ")";
}

}  // namespace

int ExplainName(Dos& dos, const std::string& control_file, const std::string& name, bool json) {
  CheckDos check(dos);
  auto settings = std::make_unique<Settings>();
  if (!ReadQuerySettings(check, control_file, *settings)) return kExitControlFileUnusable;
  std::unique_ptr<RecordFiles> files = OpenRecord(check, *settings, control_file, true);
  if (files == nullptr) return kExitRecordUnreadable;
  Story story = files->State() == RecordState::kUsable ? FindStory(*files, name) : Story();
  // Done before either form of output, so that text and JSON both show the present state of the
  // forwards.
  NoticeForwardStates(check, *settings, story);
  WarnOfDamage(dos, story.damaged);
  if (!story.readable) {
    dos.WriteErrorLine("korven: the record's file " + files->FileOf(name) + " cannot be read");
    return kExitRecordUnreadable;
  }
  // The JSON object is written even when there are no entries, with an empty array. The message
  // and kExitNothingRecorded follow on the error side, so the console output still parses.
  if (json) {
    std::vector<std::string> entries;
    for (const RecordEntry& entry : story.entries) entries.push_back(JsonObject(entry));
    dos.WriteConsoleLine("{\"name\":" + JsonString(name) + ",\"entries\":" + JsonArray(entries) +
                         "}");
  } else {
    for (const std::string& line : StoryLines(story)) dos.WriteConsoleLine(line);
  }
  if (!story.entries.empty()) return 0;
  dos.WriteErrorLine("korven: nothing is recorded about " + name);
  return kExitNothingRecorded;
}

int ShowStatus(Dos& dos, const std::string& control_file, bool json) {
  CheckDos check(dos);
  auto settings = std::make_unique<Settings>();
  if (!ReadQuerySettings(check, control_file, *settings)) return kExitControlFileUnusable;
  std::unique_ptr<RecordFiles> files;
  // Without a StatePath files stays null and the query goes on: tickets and forwards are still
  // listed, only without reasons. A record that is set but cannot be opened ends it.
  if (!settings->StatePath.empty()) {
    files = OpenRecord(check, *settings, control_file, true);
    if (files == nullptr) return kExitRecordUnreadable;
  }
  const std::vector<TicketState> states = TicketStates(check, *settings, files.get());
  std::vector<std::string> pending, pending_lines;
  for (const Link& link : settings->Links.Links)
    for (const LinkForward& forward : LinkForwards(check, settings->Hub, link)) {
      std::string item = ForwardJson(forward);
      // Position 1 is just behind the opening brace, so the link becomes the first member. This
      // relies on ForwardJson giving an object that is not empty, as the comma is always added.
      item.insert(1, "\"link\":" + JsonString(FtnAddressText(link.Address)) + ",");
      pending.push_back(item);
      pending_lines.push_back("  " + FtnAddressText(link.Address) + ": " + forward.file + " (" +
                              forward.ticket + "): " + forward.state);
    }
  if (json) {
    std::vector<std::string> waiting, set_aside;
    for (const TicketState& state : states)
      (state.state == std::string("waiting") ? waiting : set_aside).push_back(StateJson(state));
    dos.WriteConsoleLine("{\"record\":" + JsonString(files ? "kept" : "not kept") +
                         ",\"waiting\":" + JsonArray(waiting) + ",\"set_aside\":" +
                         JsonArray(set_aside) + ",\"pending\":" + JsonArray(pending) + "}");
    return 0;
  }
  if (!files) dos.WriteConsoleLine("No record is kept (StatePath is not set).");
  // The lines of each kind are gathered first because their number is printed in the heading above
  // them.
  for (const char* kind : {"waiting", "set-aside"}) {
    std::vector<std::string> lines;
    for (const TicketState& state : states)
      if (state.state == std::string(kind)) lines.push_back(StateLine(state));
    dos.WriteConsoleLine(
        std::string(kind == std::string("waiting") ? "Waiting tickets: " : "Set-aside tickets: ") +
        std::to_string(lines.size()));
    for (const std::string& line : lines) dos.WriteConsoleLine(line);
  }
  dos.WriteConsoleLine("Pending forwards: " + std::to_string(pending_lines.size()));
  for (const std::string& line : pending_lines) dos.WriteConsoleLine(line);
  return 0;
}

int ShowPending(Dos& dos, const std::string& control_file, const std::string& link, bool json) {
  CheckDos check(dos);
  auto settings = std::make_unique<Settings>();
  if (!ReadQuerySettings(check, control_file, *settings)) return kExitControlFileUnusable;
  const std::optional<FtnAddress> address = ParseFtnAddress(link);
  // A text that is no address and an address that is no link get the same answer. The parse is
  // tested first, since *address may be used only when it succeeded. The record is not opened, so
  // this query works without a StatePath.
  if (!address || FindLink(settings->Links, *address) == nullptr) {
    dos.WriteErrorLine("korven: " + link + " is no link of " + control_file);
    return kExitNothingRecorded;
  }
  const std::vector<LinkForward> forwards =
      LinkForwards(check, settings->Hub, *FindLink(settings->Links, *address));
  if (json) {
    std::vector<std::string> items;
    for (const LinkForward& forward : forwards) items.push_back(ForwardJson(forward));
    dos.WriteConsoleLine("{\"link\":" + JsonString(FtnAddressText(*address)) +
                         ",\"pending\":" + JsonArray(items) + "}");
  } else if (forwards.empty()) {
    dos.WriteConsoleLine("Nothing is queued or held for " + FtnAddressText(*address) + ".");
  } else {
    for (const LinkForward& forward : forwards)
      dos.WriteConsoleLine("  " + forward.file + " (" + forward.ticket + "): " + forward.state);
  }
  return 0;
}
