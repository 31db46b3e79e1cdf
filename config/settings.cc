#include "config/settings.h"

#include <cstdint>
#include <string>

#include "config/control_file.h"
#include "dos/text.h"

namespace {

std::string VariableLine(const std::string& variable) {
  return ">>> Error occured while reading variable \"" + variable + "\".";
}

// The control file is unusable: report why.
SettingsStatus Unusable(ControlFile& control, SessionLog& log,
                        const std::string& variable_line = "") {
  log.LogError("CtlFile: " + control.StatusText(control.Status));
  if (!variable_line.empty()) log.LogLine(variable_line);
  return SettingsStatus::kControlFileUnusable;
}

// An "ON"/"OFF" switch of "Misc"; a missing or invalid one keeps the default.
void ReadSwitch(ControlFile& control, SessionLog& log, const std::string& variable,
                bool default_value, bool& value) {
  value = default_value;
  std::string text = control.GetVariable(variable);
  if (control.Status != kCtlOk) return;
  if (text == "ON") {
    value = true;
  } else if (text == "OFF") {
    value = false;
  } else {
    log.LogError("CtlFile: Invalid Value");
    log.LogLine(VariableLine(variable));
  }
}

// Rows of "Processes" as written: a mask, a space, a command. Only the first
// 50 entries are looked at, so a rejected mask makes no room for a 51st and
// the slot never runs ahead of the entry.
void ReadProcesses(const ControlEntries& entries, SessionLog& log, Settings& settings) {
  std::size_t slot = 0;
  for (std::size_t k = 0; k < kMaxProcesses; ++k) {
    const ControlEntry& entry = entries[k];
    if (entry.Name.size() > kMaxMaskLength) {
      log.LogError("CtlFile: [Processes List] Invalid filemask");
      continue;
    }
    settings.Processes[slot++] = ProcessEntry{entry.Name, entry.Value};
  }
  if (!entries[kMaxProcesses].Name.empty()) {
    log.LogError("CtlFile: [Processes List] Too Many Processes");
    log.LogLine(">>> CtlFile: [Processes List] Used only first " +
                IntToText(static_cast<std::int32_t>(kMaxProcesses)) + " processes.");
  }
}

}  // namespace

SettingsReader::SettingsReader(Dos& dos, const std::string& control_file)
    : control_(dos, control_file) {
  if (control_.Status == kCtlOk) control_.FindSection("Paths");
  if (control_.Status != kCtlOk) {
    paths_usable_ = false;
    return;
  }
  // Directories keep the operator's spelling: it is tried first, letter case
  // ignored only when nothing is spelled so. Status keeps why LogPath could
  // not be read until the log is open to take it.
  const std::string log_path = control_.GetValueAsWritten("LogPath");
  if (control_.Status == kCtlOk) log_directory_ = WithTrailingSeparator(log_path);
}

SettingsStatus SettingsReader::Read(SessionLog& log, Settings& settings) {
  settings.SaveTICs = false;
  settings.CreateEchoInfo = true;
  settings.MoveInvalid = false;
  settings.ReplacesAllowed = false;
  settings.Processes.fill(ProcessEntry{});

  ControlFile& control = control_;
  // Nothing usable: the log went to its default directory.
  if (!paths_usable_) return Unusable(control, log);
  if (!log_directory_) {
    log.LogError("CtlFile: " + control.StatusText(control.Status));
    log.LogLine(VariableLine("LogPath"));
  }

  struct RequiredDirectory {
    const char* variable;
    std::string& field;
  };
  for (const RequiredDirectory& directory : {RequiredDirectory{"FilesPath", settings.FilesPath},
                                             RequiredDirectory{"EchosPath", settings.EchosPath}}) {
    std::string value = control.GetValueAsWritten(directory.variable);
    if (control.Status != kCtlOk) {
      return Unusable(control, log, VariableLine(directory.variable));
    }
    directory.field = WithTrailingSeparator(value);
  }

  // Read while the file is known to stand at its start. A [Links] section
  // that cannot be read must not leave every ticket trusted: the run ends
  // and the tickets wait for the next one.
  settings.Links = LinkList{};
  control.FindSection("Links");
  if (control.Status == kCtlOk) {
    ReadLinks(*control.Entries(), log, settings.Links);
  } else if (control.Status != kCtlSectionNotFound) {
    return Unusable(control, log);
  }

  // A section that is there but cannot be read ends the run as well: going
  // on without the operator's commands or switches would store files that
  // his commands never see.
  control.FindSection("Misc");
  if (control.Status == kCtlOk) {
    ReadSwitch(control, log, "SaveTICs", false, settings.SaveTICs);
    ReadSwitch(control, log, "CreateEchoInfo", true, settings.CreateEchoInfo);
    ReadSwitch(control, log, "MoveInvalid", false, settings.MoveInvalid);
    ReadSwitch(control, log, "ReplacesAllowed", false, settings.ReplacesAllowed);
  } else if (control.Status != kCtlSectionNotFound) {
    return Unusable(control, log);
  }

  control.FindSection("Processes");
  if (control.Status == kCtlOk) {
    ReadProcesses(*control.Entries(), log, settings);
  } else if (control.Status != kCtlSectionNotFound) {
    return Unusable(control, log);
  }
  return SettingsStatus::kOk;
}
