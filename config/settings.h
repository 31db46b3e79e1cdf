// The node's settings, read once from KORVEN.CTL at the start of a run.
#ifndef KORVEN_CONFIG_SETTINGS_H_
#define KORVEN_CONFIG_SETTINGS_H_

#include <array>
#include <cstddef>

#include "config/links.h"
#include "dos/dos.h"
#include "dos/text.h"
#include "log/session_log.h"

constexpr std::size_t kMaxProcesses = 50;
constexpr std::size_t kMaxMaskLength = 12;
constexpr int kExitControlFileUnusable = 3;

struct ProcessEntry {
  ShortString Mask;     // at most 12 characters; empty: no process
  ShortString Command;  // command template
};

struct Settings {
  std::string FilesPath;  // inbound as the operator spelled it, ends with a separator
  std::string EchosPath;  // fileecho root as spelled, ends with a separator
  bool SaveTICs = false;
  bool MoveInvalid = false;
  bool ReplacesAllowed = false;
  bool CreateEchoInfo = true;
  std::array<ProcessEntry, kMaxProcesses> Processes;
  LinkList Links;  // from [Links]; inactive without rows
};

// Reads the control file at control_file, sets the log directory, opens the
// log with its session-started lines and fills settings. Returns 0 when the
// run may go on, or the exit code of a fatal path (1 from the log, 3 for an
// unusable control file) after the log was closed.
int ReadSettings(Dos& dos, SessionLog& log, const ShortString& control_file, Settings& settings);

#endif  // KORVEN_CONFIG_SETTINGS_H_
