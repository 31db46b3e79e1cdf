/*
 * Reads the command words in one left-to-right pass into an Arguments that starts as a plain run,
 * so a word that matches nothing leaves the run as it is. ParseArguments keeps two pieces of
 * state: the action chosen so far and whether a word without a leading dash has been seen;
 * together they decide what a later word means. The word "hatch" hands the rest to ParseHatch,
 * which is strict where the main loop is lenient. Bad usage comes back as an action with its
 * problem text, never as an exception of its own.
 */
#include "driver/arguments.h"

namespace {

constexpr char kConfigPrefix[] = "--config=";

// Starts from a fresh Arguments, so whatever was read before the mistake, a control file for
// instance, is dropped.
Arguments BadUsage(const std::string& problem) {
  Arguments arguments;
  arguments.action = Action::kBadUsage;
  arguments.problem = problem;
  return arguments;
}

// The words after "hatch"; -c and --config read as ever.
Arguments ParseHatch(Arguments arguments, const std::vector<std::string>& words, std::size_t i) {
  arguments.action = Action::kHatch;
  HatchRequest& hatch = arguments.hatch;
  // Counts the bare words taken so far: 0 sends the next one to area, 1 to file, and at 2 a
  // further one is refused.
  std::size_t names = 0;
  for (; i < words.size(); ++i) {
    const std::string& word = words[i];
    const bool takes_value = word == "--desc" || word == "--ldesc" || word == "--replaces" ||
                             word == "-c" || word == "--config";
    // Checked before any branch steps to words[++i], which keeps that index inside the vector.
    if (takes_value && i + 1 == words.size()) return BadUsage("option " + word + " needs a value");
    if (word == "--desc") {
      hatch.desc = words[++i];
    } else if (word == "--ldesc") {
      hatch.ldesc.push_back(words[++i]);
    } else if (word == "--replaces") {
      hatch.replaces = words[++i];
    } else if (word == "-c" || word == "--config") {
      arguments.control_file = words[++i];
    } else if (word.starts_with(kConfigPrefix)) {
      // sizeof counts the closing null, so 10 - 1 = 9 characters are cut, and "--config=" alone
      // gives an empty name that still counts as given.
      arguments.control_file = word.substr(sizeof kConfigPrefix - 1);
    } else if (word.starts_with("-") || names == 2) {
      return BadUsage("hatch does not take " + word);
    } else {
      (names++ == 0 ? hatch.area : hatch.file) = word;
    }
  }
  if (names < 2) return BadUsage("hatch needs an area and a file");
  return arguments;
}

}  // namespace

Arguments ParseArguments(const std::vector<std::string>& words) {
  Arguments arguments;
  bool word_seen = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Must be worked out before word_seen is set below, or no word would ever count as the first.
    const bool first_word = !word_seen && !word.starts_with("-");
    // After --check or --retry the action is no longer kRun, and "hatch" is then read like another
    // word.
    if (word == "hatch" && !word_seen && arguments.action == Action::kRun)
      return arguments.dry_run ? BadUsage("hatch does not take --dry-run")
                               : ParseHatch(arguments, words, i + 1);
    if (!word.starts_with("-")) word_seen = true;
    if (first_word && arguments.action == Action::kRun &&
        (word == "explain" || word == "pending")) {
      if (i + 1 == words.size()) {
        arguments.action = Action::kBadUsage;
        arguments.problem = word + (word == "explain" ? " needs a name" : " needs a link");
        return arguments;
      }
      arguments.action = word == "explain" ? Action::kExplain : Action::kPending;
      // The next word is taken whatever it looks like, so "explain --json" asks about the name
      // "--json" and leaves json false.
      arguments.subject = words[++i];
      continue;
    }
    if (word == "-h" || word == "--help") {
      arguments.action = Action::kShowHelp;
      return arguments;
    }
    if (word == "-V" || word == "--version") {
      arguments.action = Action::kShowVersion;
      return arguments;
    }
    if (word == "--check") {
      arguments.action = Action::kCheck;
    } else if (word == "-c" || word == "--config") {
      if (i + 1 == words.size()) {
        arguments.action = Action::kBadUsage;
        arguments.problem = "option " + word + " needs a file name";
        return arguments;
      }
      arguments.control_file = words[++i];
    } else if (word.starts_with(kConfigPrefix)) {
      arguments.control_file = word.substr(sizeof kConfigPrefix - 1);
    } else if (word == "--retry") {
      arguments.action = Action::kRetry;
    } else if (arguments.action == Action::kRetry && !word.starts_with("-")) {
      // Stands before the first_word branch, so in "--retry status" the word is a ticket name and
      // not a query.
      arguments.retry_names.push_back(word);
    } else if (word == "--dry-run") {
      arguments.dry_run = true;
    } else if (word == "--json") {
      arguments.json = true;
    } else if (arguments.action == Action::kFileList && !word.starts_with("-")) {
      arguments.areas.push_back(word);
    } else if (first_word) {
      // An action set by an earlier option wins: "--check purge" stays a check.
      if (arguments.action != Action::kRun) continue;
      if (word == "purge") arguments.action = Action::kPurge;
      if (word == "filelist") arguments.action = Action::kFileList;
      if (word == "status") arguments.action = Action::kStatus;
    }
  }
  // Bringing tickets back changes the inbound: it has no dry form.
  if (arguments.dry_run && arguments.action == Action::kRetry)
    return BadUsage("--retry does not take --dry-run");
  return arguments;
}
