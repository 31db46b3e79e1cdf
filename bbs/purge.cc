/*
 * FilesToPurge only decides: it takes a listing and the rules and returns names, without touching
 * the disk. PurgeAreas lists each area, asks it and either reports the names or removes them. The
 * rules add up: a file goes when one rule that applies names it, even if another rule would keep
 * it.
 */
#include "bbs/purge.h"

#include <algorithm>

#include "dos/text.h"
#include "dos/wildcard.h"
#include "driver/file_wait.h"
#include "store/area_paths.h"
#include "store/files_bbs.h"
#include "store/replaced_files.h"
#include "store/store_status.h"
#include "ticket/store_context_of.h"

namespace {

// The rule's area is compared as it stands, so it must be upper-cased already to match.
bool AppliesTo(const PurgeRule& rule, const std::string& folded_area) {
  return rule.Area == "*" || rule.Area == folded_area;
}

bool OlderThan(const AreaFile& file, int days, const DosDateTime& now) {
  // Zero days means no age limit, so nothing is old. With 2 days a file is old from 48 hours on.
  return days > 0 && HoursBetween(file.modified, now) >= static_cast<std::int64_t>(days) * 24;
}

void Say(RunContext& run, bool dry_run, const std::string& line) {
  run.log.LogLine(line);
  if (dry_run) run.dos.WriteConsoleLine(line);
}

}  // namespace

std::vector<std::string> FilesToPurge(const std::vector<PurgeRule>& rules, const std::string& area,
                                      std::vector<AreaFile> files, const DosDateTime& now,
                                      std::vector<std::string>& notes) {
  // Newest first; of two as new the one first by name.
  std::sort(files.begin(), files.end(), [](const AreaFile& a, const AreaFile& b) {
    return a.modified_ns != b.modified_ns ? a.modified_ns > b.modified_ns : a.name < b.name;
  });
  const std::string folded_area = UpperCp866(area);
  std::vector<bool> goes(files.size(), false);
  for (const PurgeRule& rule : rules) {
    if (!AppliesTo(rule, folded_area)) continue;
    const std::size_t kept = static_cast<std::size_t>(std::max(rule.Keep, 1));
    std::size_t named = 0, old = 0;
    const AreaFile* newest = nullptr;
    for (std::size_t k = 0; k < files.size(); ++k) {
      if (!WildcardMatches(rule.Mask, files[k].name)) continue;
      if (newest == nullptr) newest = &files[k];
      const bool aged = OlderThan(files[k], rule.Days, now);
      old += aged ? 1 : 0;
      // The first matches are spared whatever their age: with Keep 2, Days 30 and files 1, 40 and
      // 50 days old, only the last goes.
      if (named++ < kept) continue;
      if (rule.Days == 0 || aged) goes[k] = true;
    }
    // The note is for the case where age alone would have emptied the mask. With Days 0 no file
    // counts as old, so it is not given.
    if (rule.Keep == 0 && named > 0 && old == named)
      notes.push_back(">>> Purge keeps " + newest->name + ", the newest file " + rule.Mask +
                      " names in fileecho " + area + ".");
  }
  std::vector<std::string> names;
  // Backwards through the sorted files, so the oldest name comes first.
  for (std::size_t k = files.size(); k-- > 0;)
    if (goes[k]) names.push_back(files[k].name);
  return names;
}

int PurgeAreas(RunContext& run, bool dry_run) {
  int removed = 0;
  if (run.settings.PurgeRules.empty()) return removed;
  // Taken once, so that a file's age is measured against the same moment in every area.
  const DosDateTime now = run.dos.Now();
  const StoreContext store = StoreContextOf(run);
  for (const std::string& area : AreaNames(run.dos, run.settings.EchosPath)) {
    StoreTarget target;
    if (!ResolveStoreTarget(store, area, "FILES.BBS", target)) continue;
    std::vector<std::string> notes;
    const std::vector<std::string> names = FilesToPurge(
        run.settings.PurgeRules, area, AreaFiles(run.dos, target.directory), now, notes);
    for (const std::string& note : notes) Say(run, dry_run, note);
    if (names.empty()) continue;
    removed += static_cast<int>(names.size());
    if (dry_run) {
      for (const std::string& name : names)
        Say(run, true, ">>> Would delete " + name + " from fileecho " + area + ".");
      continue;
    }
    run.log.LogLine(">>> Purging fileecho " + area + ": " +
                    IntToText(static_cast<std::int32_t>(names.size())) + " old files.");
    // The entries go first, as for replaced files: no entry is left naming
    // a file that is gone, and a file a stop left is purged next time.
    if (RemoveListEntries(store, target, names) != StoreStatus::kDone) {
      // Takes back the count added above, since the files stay when their entries could not be
      // removed.
      removed -= static_cast<int>(names.size());
      continue;
    }
    EraseReplacedFiles(store, target, names);
  }
  return removed;
}
