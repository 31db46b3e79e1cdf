#include "driver/arguments.h"

namespace {

constexpr char kConfigPrefix[] = "--config=";

}  // namespace

Arguments ParseArguments(const std::vector<std::string>& words) {
  Arguments arguments;
  bool first_word = true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const bool query_word =
        first_word && !word.starts_with("-") && arguments.action == Action::kRun;
    if (!word.starts_with("-")) first_word = false;
    if (query_word && word == "status") {
      arguments.action = Action::kStatus;
      continue;
    }
    if (query_word && (word == "explain" || word == "pending")) {
      if (i + 1 == words.size()) {
        arguments.action = Action::kBadUsage;
        arguments.problem = word + (word == "explain" ? " needs a name" : " needs a link");
        return arguments;
      }
      arguments.action = word == "explain" ? Action::kExplain : Action::kPending;
      arguments.subject = words[++i];
      continue;
    }
    if (word == "--json") {
      arguments.json = true;
      continue;
    }
    if (word == "--dry-run") {
      if (arguments.action == Action::kRun) arguments.action = Action::kDryRun;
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
      arguments.retry_names.push_back(word);
    }
  }
  return arguments;
}
