/*
 * Checks ParseArguments through tables of command words and the fields expected from them. Each
 * table covers one group of actions, and the loop under it parses every row afresh, so rows do not
 * affect each other. Many rows are there for the order of the words, since the same word may be an
 * action, a value, a name or noise depending on what came before it.
 */
#include "driver/arguments.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

// Covers the options that hold for a plain run and the words that must leave it a plain run. The
// rows with two deciding options show that the first one wins: "--version --help" shows the
// version, and "-V -c" never gets as far as the missing file name.
TEST(ParseArgumentsTest, OptionsAndIgnoredWords) {
  const struct {
    Words words;
    Action action;
    // nullopt and an empty string differ here: "--config=" gives a present but empty name, while a
    // row without the option gives none.
    std::optional<std::string> control_file;
  } cases[] = {
      {{}, Action::kRun, std::nullopt},
      {{"*.tic", "*.TIC", "-x", "--verbose", "/etc/passwd"}, Action::kRun, std::nullopt},
      {{"-h"}, Action::kShowHelp, std::nullopt},
      {{"*.tic", "--help", "-V"}, Action::kShowHelp, std::nullopt},
      {{"--version", "--help"}, Action::kShowVersion, std::nullopt},
      {{"-V", "-c"}, Action::kShowVersion, std::nullopt},
      {{"-c", "/etc/korven/KORVEN.CTL"}, Action::kRun, "/etc/korven/KORVEN.CTL"},
      {{"*.tic", "--config", "node2.ctl", "-q"}, Action::kRun, "node2.ctl"},
      {{"--config=/srv/a.ctl"}, Action::kRun, "/srv/a.ctl"},
      {{"--config="}, Action::kRun, ""},
      {{"-c", "first.ctl", "-c", "second.ctl"}, Action::kRun, "second.ctl"},
      // The word after -c is its file name, whatever it looks like.
      {{"-c", "--help"}, Action::kRun, "--help"},
      {{"-C", "x.ctl", "-config", "y.ctl"}, Action::kRun, std::nullopt},
      {{"--check"}, Action::kCheck, std::nullopt},
      {{"--check", "-c", "node2.ctl"}, Action::kCheck, "node2.ctl"},
      {{"-c", "node2.ctl", "--check", "--help"}, Action::kShowHelp, "node2.ctl"},
      {{"-check", "--checks"}, Action::kRun, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string label;
    // The brackets keep the word borders visible in a failure message, so {"-c", "x"} prints as
    // [-c][x].
    for (const std::string& word : c.words) label += "[" + word + "]";
    Arguments arguments = ParseArguments(c.words);
    EXPECT_EQ(arguments.action, c.action) << label;
    EXPECT_EQ(arguments.control_file, c.control_file) << label;
  }
}

// Only words after --retry become names: in the second row "A.TI!" comes before it and is ignored,
// and "-q" is passed over without ending the list.
TEST(ParseArgumentsTest, RetryTakesTheNamesAfterIt) {
  const struct {
    Words words;
    Words names;
  } cases[] = {
      {{"--retry"}, {}},
      {{"A.TI!", "--retry", "B.TI!", "c", "-q", "D"}, {"B.TI!", "c", "D"}},
      {{"--retry", "-c", "x.ctl", "E.TIC"}, {"E.TIC"}},
  };
  for (const auto& c : cases) {
    Arguments arguments = ParseArguments(c.words);
    EXPECT_EQ(arguments.action, Action::kRetry);
    EXPECT_EQ(arguments.retry_names, c.names);
  }
  // Help still decides after --retry, and -c still takes its own value, so "x.ctl" sets the
  // control file and does not become a ticket name.
  EXPECT_EQ(ParseArguments({"--retry", "--help"}).action, Action::kShowHelp);
  EXPECT_EQ(ParseArguments({"--retry", "-c", "x.ctl"}).control_file, "x.ctl");
}

// A query needs its word to be the first one without a dash. The value of -c does not count as
// that word, because the parser steps over it, so "-c x.ctl status" is still a query. In the
// fourth row the first --json is the option and the second is the subject.
TEST(ParseArgumentsTest, QueriesOnlyAsTheFirstWord) {
  const struct {
    Words words;
    Action action;
    std::string subject;
    bool json;
  } cases[] = {
      {{"status"}, Action::kStatus, "", false},
      {{"-c", "x.ctl", "status", "--json"}, Action::kStatus, "", true},
      {{"explain", "NODELIST.Z45"}, Action::kExplain, "NODELIST.Z45", false},
      {{"--json", "explain", "--json"}, Action::kExplain, "--json", true},
      {{"pending", "2:5020/10", "--json"}, Action::kPending, "2:5020/10", true},
      // A mailer's words never turn a run into a query.
      {{"*.tic", "status"}, Action::kRun, "", false},
      {{"*", "explain", "X"}, Action::kRun, "", false},
      {{"--retry", "status"}, Action::kRetry, "", false},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const std::string& word : c.words) label += "[" + word + "]";
    Arguments arguments = ParseArguments(c.words);
    EXPECT_EQ(arguments.action, c.action) << label;
    EXPECT_EQ(arguments.subject, c.subject) << label;
    EXPECT_EQ(arguments.json, c.json) << label;
  }
  // Four ways to bad usage: a query without its word, the same after a control file, --retry with
  // --dry-run, and --dry-run ahead of hatch. The last two are refused for the combination,
  // although each word is good alone.
  for (const Words& words : {Words{"explain"}, Words{"-c", "x.ctl", "pending"},
                             Words{"--retry", "--dry-run"}, Words{"--dry-run", "hatch", "A", "F"}})
    EXPECT_EQ(ParseArguments(words).action, Action::kBadUsage) << words.back();
}

// A missing value is refused even after a mailer's word, as "*.tic" does not stop later options
// from being read.
TEST(ParseArgumentsTest, OptionWithoutItsFileNameIsBadUsage) {
  for (const Words& words : {Words{"-c"}, Words{"*.tic", "--config"}}) {
    Arguments arguments = ParseArguments(words);
    EXPECT_EQ(arguments.action, Action::kBadUsage) << words.back();
    // The option is last in both rows, so words.back() is the very spelling the message must
    // repeat, short or long.
    EXPECT_EQ(arguments.problem, "option " + words.back() + " needs a file name");
  }
}

}  // namespace

namespace {

// --dry-run sets a flag and leaves the action alone, so it may stand before or after purge. The
// command words are matched by exact case, which is why "PURGE" stays a run, and "NEWS" after
// purge is ignored since only filelist gathers areas.
TEST(ParseArgumentsTest, PurgeFileListAndDryRun) {
  const struct {
    Words words;
    Action action;
    bool dry_run;
    // Filled only by words after filelist; "-q" between two areas is skipped, and the names keep
    // their case and order.
    Words areas;
  } cases[] = {
      {{"purge"}, Action::kPurge, false, {}},
      {{"-c", "x.ctl", "purge", "--dry-run"}, Action::kPurge, true, {}},
      {{"--dry-run", "purge", "NEWS"}, Action::kPurge, true, {}},
      {{"filelist"}, Action::kFileList, false, {}},
      {{"filelist", "NODELIST", "-q", "games"}, Action::kFileList, false, {"NODELIST", "games"}},
      {{"*.tic", "purge"}, Action::kRun, false, {}},
      {{"PURGE"}, Action::kRun, false, {}},
      {{"--check", "purge"}, Action::kCheck, false, {}},
      {{"purge", "--help"}, Action::kShowHelp, false, {}},
      // A run's dry form, whatever words the mailer adds.
      {{"--dry-run"}, Action::kRun, true, {}},
      {{"-c", "x.ctl", "--dry-run", "*.tic"}, Action::kRun, true, {}},
      {{"*.tic", "--dry-run", "status"}, Action::kRun, true, {}},
      {{"--check", "--dry-run"}, Action::kCheck, true, {}},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const std::string& word : c.words) label += "[" + word + "]";
    const Arguments arguments = ParseArguments(c.words);
    EXPECT_EQ(arguments.action, c.action) << label;
    EXPECT_EQ(arguments.dry_run, c.dry_run) << label;
    EXPECT_EQ(arguments.areas, c.areas) << label;
  }
}

}  // namespace
