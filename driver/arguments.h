// The command line: the few options Korven knows, with every other word
// left alone, since mailers pass their own arguments.
#ifndef KORVEN_DRIVER_ARGUMENTS_H_
#define KORVEN_DRIVER_ARGUMENTS_H_

#include <optional>
#include <string>
#include <vector>

enum class Action { kRun, kCheck, kShowHelp, kShowVersion, kBadUsage };

struct Arguments {
  Action action = Action::kRun;
  // From -c FILE or --config FILE; none: the control file is searched for.
  std::optional<std::string> control_file;
  std::string problem;  // what is wrong, for kBadUsage
};

// Reads the words after the program's name from left to right. The first
// -h/--help or -V/--version decides and ends the reading; -c and --config
// take the next word (the last one given counts), --config=FILE its own
// value. --check asks for a check of the configuration in place of a run.
// An option that lacks its file name is bad usage. Other words are ignored.
Arguments ParseArguments(const std::vector<std::string>& words);

#endif  // KORVEN_DRIVER_ARGUMENTS_H_
