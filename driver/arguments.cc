#include "driver/arguments.h"

namespace {

constexpr char kConfigPrefix[] = "--config=";

}  // namespace

Arguments ParseArguments(const std::vector<std::string>& words) {
  Arguments arguments;
  bool command_seen = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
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
    } else if (word == "--dry-run") {
      arguments.dry_run = true;
    } else if (arguments.action == Action::kFileList && !word.starts_with("-")) {
      arguments.areas.push_back(word);
    } else if (!word.starts_with("-") && !command_seen) {
      command_seen = true;
      if (arguments.action != Action::kRun) continue;
      if (word == "purge") arguments.action = Action::kPurge;
      if (word == "filelist") arguments.action = Action::kFileList;
    }
  }
  return arguments;
}
