// The command line: the few options Korven knows, with every other word
// left alone, since mailers pass their own arguments.
#ifndef KORVEN_DRIVER_ARGUMENTS_H_
#define KORVEN_DRIVER_ARGUMENTS_H_

#include <optional>
#include <string>
#include <vector>

enum class Action {
  kRun,
  kCheck,
  kRetry,
  kHatch,
  kShowHelp,
  kShowVersion,
  kBadUsage,
  kStatus,
  kExplain,
  kPending,
  kPurge,
  kFileList,
};

// "hatch AREA FILE [--desc TEXT] [--ldesc TEXT]... [--replaces MASK]".
struct HatchRequest {
  std::string area;
  std::string file;
  std::string desc;
  std::vector<std::string> ldesc;
  std::string replaces;
};

struct Arguments {
  Action action = Action::kRun;
  // From -c FILE or --config FILE; none: the control file is searched for.
  std::optional<std::string> control_file;
  std::string problem;  // what is wrong, for kBadUsage
  // For kRetry: the set-aside tickets to bring back; none: all of them.
  std::vector<std::string> retry_names;
  HatchRequest hatch;  // for kHatch
  // For kExplain the name asked about, for kPending the link.
  std::string subject;
  // --json: the queries answer in JSON.
  bool json = false;
  // --dry-run: say what would be done and change nothing.
  bool dry_run = false;
  // For kFileList: the areas to list; none: every area.
  std::vector<std::string> areas;
};

// Reads the words after the program's name from left to right. The first
// -h/--help or -V/--version decides and ends the reading; -c and --config
// take the next word (the last one given counts), --config=FILE its own
// value. An option that lacks its file name is bad usage. --check asks for
// a check of the configuration in place of a run. --retry asks for kRetry,
// and every later word that is no option names a ticket to retry. "hatch"
// as the first word that is no option asks for kHatch: the next two such
// words are the area and the file, --desc, --ldesc (repeated) and
// --replaces take the next word, and any other option or word, or a
// missing area or file, is bad usage. That first word may also be "purge",
// for kPurge, or "filelist", for kFileList, whose later words that are no
// options name its areas. A query (status, explain NAME, pending LINK) is
// asked for only by the first word that is no option, so that the words a
// mailer passes never turn a run into one; explain and pending without their
// word are bad usage. --json switches the queries to JSON. --dry-run counts
// wherever it stands: a run (kRun) then only says what it would do with
// every waiting ticket, and purge only says what would go. Other words are
// ignored.
Arguments ParseArguments(const std::vector<std::string>& words);

#endif  // KORVEN_DRIVER_ARGUMENTS_H_
