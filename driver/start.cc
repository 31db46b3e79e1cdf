/*
 * Turns the parsed command line into one action and returns the exit code for it. StartKorven
 * first answers help, version and bad usage, which need no control file; the other actions go
 * through ControlFileToRead, and without a readable control file they end there. Check, hatch, the
 * queries and a dry run then each have a function of their own, while a plain run, retry, purge
 * and file list share RunKorven and differ only in the RunRequest. Console output, error lines and
 * the readability check go through the Dos passed in, so a caller can supply another host.
 */
#include "driver/start.h"

#include <optional>
#include <string>

#include "config/control_file_search.h"
#include "config/settings.h"
#include "dos/text.h"
#include "driver/configuration_check.h"
#include "driver/dry_run.h"
#include "driver/exit_code.h"
#include "driver/hatch.h"
#include "driver/queries.h"
#include "driver/run.h"
#include "version/build_info.h"

namespace {

// Windows has no man pages; the Windows package has its README beside the
// program.
#ifdef _WIN32
constexpr char kMoreHelp[] = "See README.TXT beside korven.exe.";
#else
constexpr char kMoreHelp[] = "See korven(1).";
#endif

// Writes the help to the console one line at a time. Two lines near the end depend on
// system_directory: with "/etc/k/" they read "... from the program's directory or, when it" and
// "is not there, from /etc/k/. Other arguments are ignored."
void ShowUsage(Dos& dos, const std::string& system_directory) {
  // A build without a system-wide directory looks beside the program only.
  const std::string where =
      system_directory.empty()
          ? std::string("Without -c, KORVEN.CTL is read from the program's directory.")
          : "Without -c, KORVEN.CTL is read from the program's directory or, when it";
  // The two strings are halves of one sentence when a system directory exists, so both must test
  // the same condition; changing one alone would print a broken sentence.
  const std::string then = system_directory.empty() ? std::string("Other arguments are ignored.")
                                                    : "is not there, from " + system_directory +
                                                          ". Other arguments are ignored.";
  // The elements are wrapped in std::string because a braced list in a range-for needs one common
  // element type; a bare literal beside where and then would not compile.
  for (const std::string& line : {
           std::string("Usage: korven [-c FILE] [--retry [NAME]...] [ARGUMENT]..."),
           std::string("       korven --check [-c FILE]"),
           std::string("       korven hatch [-c FILE] AREA FILE [--desc TEXT] [--ldesc TEXT]..."),
           std::string("                    [--replaces MASK]"),
           std::string("       korven [-c FILE] --dry-run"),
           std::string("       korven [-c FILE] status|explain NAME|pending LINK [--json]"),
           std::string("       korven [-c FILE] purge [--dry-run]"),
           std::string("       korven [-c FILE] filelist [AREA]..."),
           std::string("Handles every fileecho ticket (*.TIC) waiting in the node's inbound,"),
           std::string("then exits. Everything it does goes to KORVEN.LOG."),
           std::string(""),
           std::string("  -c, --config FILE  read FILE as the control file"),
           std::string("      --retry [NAME]...  make set-aside tickets (*.TI!) wait again,"),
           std::string("                     all of them or those named, and exit"),
           std::string("      --check        read the control file, show what it says and every"),
           std::string("                     mistake in it, and exit (3 on a mistake) without"),
           std::string("                     touching the node"),
           std::string("      hatch AREA FILE  store a copy of FILE in AREA of [Areas] and pass"),
           std::string("                     it on to the area's links, with the description"),
           std::string("                     and the REPLACES mask given"),
           std::string("      --dry-run      say what a run would do with every waiting ticket,"),
           std::string("                     touching nothing"),
           std::string("  status             the waiting and set-aside tickets, and why"),
           std::string(
               "  explain NAME       every recorded step of a file or ticket, oldest first"),
           std::string("  pending LINK       what is queued or held for a link"),
           std::string("      --json         answer status, explain and pending in JSON"),
           std::string("      purge          remove the old files that [Purge] names, and exit;"),
           std::string("                     with --dry-run only say which"),
           std::string("      filelist       write the list of every area's files (or of the"),
           std::string("                     areas named) to FileList, and exit"),
           std::string("  -h, --help         show this help and exit"),
           std::string("  -V, --version      show the version and exit"),
           std::string(""),
           where,
           then,
           std::string(kMoreHelp),
       })
    dos.WriteConsoleLine(line);
}

// Reports to standard error only, leaving standard output empty for a caller that captures it. Bad
// usage shares its exit code with an unusable control file, so a script cannot tell the two apart
// by the code.
int EndForBadUsage(Dos& dos, const std::string& problem) {
  dos.WriteErrorLine("korven: " + problem);
  dos.WriteErrorLine("Try 'korven --help'.");
  return ExitCodeFor(RunOutcome::kControlFileUnusable);
}

// The control file named on the command line, or the one found in the
// usual places; none, with the reason on standard error, when it cannot be
// read or none is found.
std::optional<std::string> ControlFileToRead(Dos& dos, const Arguments& arguments,
                                             const std::string& system_directory) {
  // The usual places are searched only when no file was named. A named file that cannot be read is
  // an error of its own and does not fall back to the search, which could run a different node's
  // settings.
  if (!arguments.control_file) {
    std::optional<std::string> found = FindControlFile(dos, system_directory);
    if (!found) {
      std::string places;
      // Joins the searched directories for the message: "A/" and "B/" give "A/ or B/", and a
      // single directory stands without " or ".
      for (const std::string& directory : ControlFileDirectories(dos, system_directory))
        places += (places.empty() ? "" : " or ") + directory;
      dos.WriteErrorLine("korven: no control file: KORVEN.CTL is not in " + places);
      dos.WriteErrorLine("Name one with -c FILE; see 'korven --help'.");
    }
    return found;
  }
  const std::string& control_file = *arguments.control_file;
  // An empty reason means the file can be read. The length is tested only then, so a path that is
  // both too long and missing is reported with the host's reason; a path of exactly
  // kShortStringMax characters still passes.
  std::string reason = dos.UnreadableFileReason(control_file);
  // Cut to fit, a longer path would name another file.
  if (reason.empty() && control_file.size() > kShortStringMax)
    reason = "path longer than 255 characters";
  if (!reason.empty()) {
    dos.WriteErrorLine("korven: cannot read control file " + control_file + ": " + reason);
    return std::nullopt;
  }
  return control_file;
}

}  // namespace

int StartKorven(Dos& dos, const Arguments& arguments, const std::string& system_directory) {
  // These answers come before any look at the control file, so help and version work even on a
  // node whose control file is missing or broken.
  switch (arguments.action) {
    case Action::kShowHelp:
      ShowUsage(dos, system_directory);
      return 0;
    case Action::kShowVersion:
      dos.WriteConsoleLine(std::string("korven ") + kKorvenVersion);
      return 0;
    case Action::kBadUsage:
      return EndForBadUsage(dos, arguments.problem);
    // The remaining actions are listed by name instead of under a default, so a compiler that
    // checks switches over enumerations can point out an action added later without a place here.
    case Action::kRun:
    case Action::kCheck:
    case Action::kRetry:
    case Action::kHatch:
    case Action::kStatus:
    case Action::kExplain:
    case Action::kPending:
    case Action::kPurge:
    case Action::kFileList:
      break;
  }
  const std::optional<std::string> control_file =
      ControlFileToRead(dos, arguments, system_directory);
  // ControlFileToRead has already written the reason to standard error, so only the exit code is
  // left to give.
  if (!control_file) return ExitCodeFor(RunOutcome::kControlFileUnusable);
  // Actions that do not go through RunKorven return from here; the default lets a run, retry,
  // purge and file list go on below. The subject is a file or ticket name for explain and a link
  // for pending.
  switch (arguments.action) {
    case Action::kCheck:
      return CheckConfiguration(dos, *control_file);
    case Action::kHatch:
      return HatchFile(dos, *control_file, arguments.hatch);
    case Action::kStatus:
      return ShowStatus(dos, *control_file, arguments.json);
    case Action::kExplain:
      return ExplainName(dos, *control_file, arguments.subject, arguments.json);
    case Action::kPending:
      return ShowPending(dos, *control_file, arguments.subject, arguments.json);
    default:
      break;
  }
  // Tests the action as well as the flag, because "purge --dry-run" sets the flag too: that one
  // must go on to RunKorven, which gets the flag inside its BbsTask.
  if (arguments.action == Action::kRun && arguments.dry_run) return DryRun(dos, *control_file);
  // A plain run matches none of the conditions below, so its request keeps the defaults apart from
  // control_file_named.
  RunRequest request;
  // The names are handed on even when none was given, which the usage describes as retrying all
  // set-aside tickets.
  if (arguments.action == Action::kRetry) request.retry = arguments.retry_names;
  if (arguments.action == Action::kPurge)
    request.bbs_task = BbsTask{BbsTask::Kind::kPurge, arguments.dry_run, {}};
  // Takes the areas named on the command line, where none means every area according to the usage.
  // A purge passes an empty list in that place, and its second field carries the dry-run flag that
  // is fixed to false here.
  if (arguments.action == Action::kFileList)
    request.bbs_task = BbsTask{BbsTask::Kind::kFileList, false, arguments.areas};
  // By now control_file holds a path whether it was named or found, so the path alone no longer
  // tells the two apart; this must come from the arguments.
  request.control_file_named = arguments.control_file.has_value();
  return RunKorven(dos, *control_file, request);
}
