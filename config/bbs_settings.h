// The settings of a node whose file areas a BBS shows: descriptions taken
// from FILE_ID.DIZ ([Misc] FileIdDiz) and the bounds on old files
// ([Purge]). Without their rows every area works as before.
#ifndef KORVEN_CONFIG_BBS_SETTINGS_H_
#define KORVEN_CONFIG_BBS_SETTINGS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "config/control_file.h"
#include "log/session_log.h"

// When an archive's FILE_ID.DIZ describes it in the area's list.
enum class DizUse {
  kOff,      // never: the ticket's Desc and LDesc
  kFirst,    // the DIZ in place of the ticket's description, when it has text
  kMissing,  // the DIZ only when the ticket has no Desc and no LDesc
};

struct AreaDizUse {
  std::string Area;  // upper-cased tag
  DizUse Use = DizUse::kOff;
};

struct DizSettings {
  DizUse Default = DizUse::kOff;  // for every area without its own row
  std::vector<AreaDizUse> Areas;  // the last row naming an area counts
};

// One [Purge] row: "AREA MASK [Keep N] [Days D]".
struct PurgeRule {
  std::string Area;  // upper-cased tag, or "*" for every area
  std::string Mask;  // upper-cased DOS mask
  int Keep = 0;      // the newest N files the mask names stay; 0: no count bound
  int Days = 0;      // files older than D days go; 0: no age bound
  std::size_t Line = 0;
};

// The rows "FileIdDiz MODE [AREA...]" of a loaded [Misc] section, MODE
// one of Off, First and Missing: without areas the rule for every area,
// with them for those. A row that does not read so is logged with its
// line and not used.
void ReadFileIdDiz(const ControlEntries& entries, const std::string& control_file, SessionLog& log,
                   DizSettings& diz);

// The rule for area (letter case ignored).
DizUse DizUseFor(const DizSettings& diz, const std::string& area);

// The rows of a loaded [Purge] section, up to the next header. A row that
// does not read so, or that would purge every file its mask names (Keep
// 0), is logged with its line and not used.
void ReadPurgeRules(const ControlEntries& entries, const std::string& control_file, SessionLog& log,
                    std::vector<PurgeRule>& rules);

// "Off", "First" or "Missing", as the control file writes it.
const char* DizUseName(DizUse use);

#endif  // KORVEN_CONFIG_BBS_SETTINGS_H_
