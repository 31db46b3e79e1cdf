/*
 * Turns the entries of a section that ControlFile has loaded into the description mode of each
 * file area and into a list of purge rules. The loaded table runs on to the end of the file, so
 * both readers stop at the next header or at the first unused entry. A row that does not parse is
 * logged with its line number and skipped, and the rows after it are still read. Mode words, area
 * tags and masks are folded to upper case, and DizUseFor folds the area it is asked for in the
 * same way.
 */
#include "config/bbs_settings.h"

#include <cstdint>

#include "config/control_file_mistake.h"
#include "dos/text.h"

namespace {

// Bounds that keep a number in an int: 99999 files, 99999 days.
constexpr std::size_t kMaxCountDigits = 5;

// Line numbers start at 1, so 0 marks an entry that no line filled. A header without a space is a
// single word, which ControlFile stores as a value with an empty name.
bool IsSectionEnd(const ControlEntry& entry) {
  return entry.Line == 0 || (entry.Name.empty() && entry.Value.starts_with('['));
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string rest = Trim(text);
  while (!rest.empty()) {
    std::string word = TakeFirstWord(rest);
    // When TakeFirstWord gives nothing although rest has text, rest is taken whole as the last
    // word; clearing it also ends the loop.
    if (word.empty()) {
      word = rest;
      rest.clear();
    }
    if (!word.empty()) words.push_back(word);
    rest = Trim(rest);
  }
  return words;
}

bool ReadDizUse(const std::string& word, DizUse& use) {
  const std::string folded = UpperCp866(word);
  if (folded == "OFF")
    use = DizUse::kOff;
  else if (folded == "FIRST")
    use = DizUse::kFirst;
  else if (folded == "MISSING")
    use = DizUse::kMissing;
  else
    return false;
  return true;
}

bool ReadCount(const std::string& word, int& value) {
  if (word.empty() || word.size() > kMaxCountDigits) return false;
  for (const char ch : word)
    if (ch < '0' || ch > '9') return false;
  value = std::stoi(word);
  return true;
}

// The words after AREA and MASK: "Keep N" and "Days D", in any order.
bool ReadBounds(const std::vector<std::string>& words, PurgeRule& rule, std::string& problem) {
  bool keep = false, days = false;
  for (std::size_t k = 2; k < words.size(); k += 2) {
    const std::string name = UpperCp866(words[k]);
    int* value = name == "KEEP" ? &rule.Keep : name == "DAYS" ? &rule.Days : nullptr;
    bool& seen = name == "KEEP" ? keep : days;
    // For an unknown name, seen refers to days, but the null test comes first. The size test
    // guards words[k + 1]: "NODELIST *.* Keep" has three words, so k is 2 and k + 1 equals the
    // size.
    if (value == nullptr || seen || k + 1 == words.size() || !ReadCount(words[k + 1], *value)) {
      problem = "a row reads AREA MASK [Keep N] [Days D]";
      return false;
    }
    seen = true;
  }
  if (!keep && !days) {
    problem = "a row needs Keep N, Days D or both";
    return false;
  }
  // An absent bound also leaves 0 in the rule, so only the flag tells a written 0 from no bound at
  // all.
  if (keep && rule.Keep == 0) {
    problem = "Keep 0 would remove every file the mask names: the row is not used";
    return false;
  }
  if (days && rule.Days == 0) {
    problem = "Days is at least 1";
    return false;
  }
  return true;
}

}  // namespace

void ReadFileIdDiz(const ControlEntries& entries, const std::string& control_file, SessionLog& log,
                   DizSettings& diz) {
  diz = DizSettings{};
  for (const ControlEntry& entry : entries) {
    if (IsSectionEnd(entry)) break;
    if (UpperCp866(entry.Name) != "FILEIDDIZ") continue;
    const std::vector<std::string> words = Words(entry.Value);
    DizUse use = DizUse::kOff;
    if (words.empty() || !ReadDizUse(words[0], use)) {
      log.LogError("CtlFile: Invalid Value");
      log.LogLine(">>> Error occured while reading variable \"FileIdDiz\".");
      log.LogLine(MistakeLine(control_file, entry.Line,
                              "FileIdDiz is Off, First or Missing, then the areas it is for"));
      continue;
    }
    if (words.size() == 1) diz.Default = use;
    for (std::size_t k = 1; k < words.size(); ++k)
      diz.Areas.push_back(AreaDizUse{UpperCp866(words[k]), use});
  }
}

DizUse DizUseFor(const DizSettings& diz, const std::string& area) {
  if (diz.Areas.empty()) return diz.Default;
  const std::string folded = UpperCp866(area);
  for (auto row = diz.Areas.rbegin(); row != diz.Areas.rend(); ++row)
    if (row->Area == folded) return row->Use;
  return diz.Default;
}

void ReadPurgeRules(const ControlEntries& entries, const std::string& control_file, SessionLog& log,
                    std::vector<PurgeRule>& rules) {
  rules.clear();
  for (const ControlEntry& entry : entries) {
    if (IsSectionEnd(entry)) break;
    std::vector<std::string> words = Words(entry.Value);
    // ControlFile split the first word off as the name; it is put back so that the area is
    // words[0] and the mask words[1].
    if (!entry.Name.empty()) words.insert(words.begin(), entry.Name);
    PurgeRule rule;
    rule.Line = entry.Line;
    std::string problem = "a row reads AREA MASK [Keep N] [Days D]";
    if (words.size() >= 2) {
      rule.Area = UpperCp866(words[0]);
      rule.Mask = UpperCp866(words[1]);
    }
    if (rule.Mask.size() > 12) problem = "a mask has at most 12 characters";
    // ReadBounds runs only when the two tests before it pass, so it cannot overwrite the text they
    // leave in problem.
    if (words.size() < 2 || rule.Mask.size() > 12 || !ReadBounds(words, rule, problem)) {
      LogMistake(log, "[Purge] Invalid row", control_file, entry.Line, problem);
      continue;
    }
    rules.push_back(rule);
  }
}

const char* DizUseName(DizUse use) {
  switch (use) {
    case DizUse::kFirst:
      return "First";
    case DizUse::kMissing:
      return "Missing";
    case DizUse::kOff:
      break;
  }
  return "Off";
}
