#include "config/settings.h"

#include <cstdint>
#include <string>

#include "config/control_file.h"
#include "config/control_file_mistake.h"
#include "dos/text.h"

namespace {

// The sections Korven reads; any other header is a typing error that would
// leave a section unread (a [Link] for [Links] turns the password check off).
constexpr const char* kKnownSections[] = {"[PATHS]", "[LINKS]", "[MISC]",    "[PROCESSES]",
                                          "[AREAS]", "[PURGE]", "[ANNOUNCE]"};

// The names each section reads; a misspelt one would silently keep a default.
constexpr const char* kPathsNames[] = {"LOGPATH",  "FILESPATH", "INSECUREPATH", "ECHOSPATH",
                                       "OUTBOUND", "FILELIST",  "PACKETPATH",   "STATEPATH"};
constexpr const char* kMiscNames[] = {"SAVETICS",        "CREATEECHOINFO",   "MOVEINVALID",
                                      "REPLACESALLOWED", "KEEPLONGNAMECASE", "FILEWAITHOURS",
                                      "ADDRESS",         "FILEIDDIZ",        "RECORDDAYS"};

// Longest FileWaitHours and RecordDays accepted: 999999 hours are more than
// a century.
constexpr std::size_t kMaxHourDigits = 6;

std::string VariableLine(const std::string& variable) {
  return ">>> Error occured while reading variable \"" + variable + "\".";
}

bool IsDirectory(Dos& dos, const std::string& path) {
  std::uint16_t attributes = 0;
  return dos.GetFileAttributes(path, attributes) == kDosOk && (attributes & kAttrDirectory) != 0;
}

// What the reader's status says about the whole file, for the line that
// names it.
std::string WhatIsWrongWithTheFile(std::int16_t status) {
  switch (status) {
    case kCtlMemoryAllocationError:
      return "not enough memory to read it";
    case kCtlFileNotFound:
      return "cannot be opened for reading";
    case kCtlReadError:
      return "a line cannot be read";
    case kCtlSectionNotFound:
      return "it has no [Paths] section";
    default:
      return "cannot be used";
  }
}

// The line of the first header that reads folded_header; 0 when none does.
std::size_t HeaderLine(const ControlFile& control, const std::string& folded_header) {
  for (const ControlHeader& header : control.Headers())
    if (UpperCp866(header.Text) == folded_header) return header.Line;
  return 0;
}

// Logs every header that names no section Korven reads; true when any does.
bool ReportUnknownSections(const ControlFile& control, SessionLog& log) {
  bool found = false;
  for (const ControlHeader& header : control.Headers()) {
    const std::string folded = UpperCp866(header.Text);
    bool known = false;
    for (const char* section : kKnownSections) known = known || folded == section;
    if (known) continue;
    found = true;
    LogMistake(log, "Unknown section " + header.Text, control.Path(), header.Line,
               "sections are [Paths], [Links], [Misc], [Processes], [Areas], [Purge] and "
               "[Announce]");
  }
  return found;
}

// Logs every row of the loaded section, up to the next header, whose name is
// not one of known: a typing error, or a name without its value.
template <std::size_t N>
void ReportUnknownNames(const ControlFile& control, SessionLog& log, const char* section,
                        const char* const (&known)[N], const std::string& names) {
  for (const ControlEntry& entry : *control.Entries()) {
    if (entry.Line == 0 || (entry.Name.empty() && entry.Value.starts_with('['))) break;
    const std::string folded = UpperCp866(entry.Name);
    bool found = false;
    for (const char* name : known) found = found || folded == name;
    if (found) continue;
    if (entry.Name.empty())
      LogMistake(log, std::string("Value missing in ") + section, control.Path(), entry.Line,
                 "a line reads NAME VALUE");
    else
      LogMistake(log, std::string("Unknown variable ") + entry.Name + " in " + section,
                 control.Path(), entry.Line, section + (" reads " + names));
  }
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
    log.LogLine(MistakeLine(control.Path(), control.FoundLine(), variable + " is ON or OFF"));
  }
}

// A whole number of "Misc" (FileWaitHours, RecordDays), at least least. A
// missing or invalid one keeps default_value; what mistake says an invalid
// one should be.
void ReadWholeNumber(ControlFile& control, SessionLog& log, const std::string& variable, int least,
                     int default_value, const std::string& mistake, int& number) {
  number = default_value;
  const std::string text = control.GetVariable(variable);
  if (control.Status != kCtlOk) return;
  bool digits = !text.empty() && text.size() <= kMaxHourDigits;
  for (char ch : text) digits = digits && ch >= '0' && ch <= '9';
  if (!digits || std::stoi(text) < least) {
    log.LogError("CtlFile: Invalid Value");
    log.LogLine(VariableLine(variable));
    log.LogLine(MistakeLine(control.Path(), control.FoundLine(), variable + " is " + mistake));
    return;
  }
  number = std::stoi(text);
}

// Rows of "Processes" as written: a mask, a space, a command. Only the first
// 50 entries are looked at, so a rejected mask makes no room for a 51st and
// the slot never runs ahead of the entry.
void ReadProcesses(const ControlEntries& entries, const std::string& control_file, SessionLog& log,
                   Settings& settings) {
  std::size_t slot = 0;
  for (std::size_t k = 0; k < kMaxProcesses; ++k) {
    const ControlEntry& entry = entries[k];
    // Sections newer than the table's rule that every later line is a row:
    // their rows are no commands.
    const std::string folded = UpperCp866(entry.Value);
    if (entry.Name.empty() &&
        (folded == "[AREAS]" || folded == "[PURGE]" || folded == "[ANNOUNCE]"))
      return;
    if (entry.Name.size() > kMaxMaskLength) {
      log.LogError("CtlFile: [Processes List] Invalid filemask");
      log.LogLine(MistakeLine(control_file, entry.Line, "a mask has at most 12 characters"));
      continue;
    }
    settings.Processes[slot++] = ProcessEntry{entry.Name, entry.Value};
  }
  if (!entries[kMaxProcesses].Name.empty()) {
    log.LogError("CtlFile: [Processes List] Too Many Processes");
    log.LogLine(">>> CtlFile: [Processes List] Used only first " +
                IntToText(static_cast<std::int32_t>(kMaxProcesses)) + " processes.");
    log.LogLine(MistakeLine(control_file, entries[kMaxProcesses].Line,
                            "this row and those after it are not used"));
  }
}

// [Announce], read only when the file has the section. Announcing needs the
// tosser's directory and the address the packet comes from.
bool ReadAnnounce(Dos& dos, ControlFile& control, SessionLog& log, Settings& settings) {
  if (HeaderLine(control, "[ANNOUNCE]") == 0) return true;
  control.FindSection("Announce");
  if (control.Status != kCtlOk) {
    log.LogError("CtlFile: " + control.StatusText(control.Status));
    return false;
  }
  bool usable =
      ReadAnnounceSettings(dos, *control.Entries(), control.Path(), log, settings.Announce);
  if (settings.Announce.areas.empty()) return usable;
  const std::size_t line = HeaderLine(control, "[ANNOUNCE]");
  if (settings.PacketPath.empty()) {
    LogMistake(log, "Announcements without PacketPath", control.Path(), line,
               "[Paths] names no PacketPath, the directory the tosser reads");
    usable = false;
  }
  if (settings.Hub.Addresses.empty()) {
    LogMistake(log, "Announcements without Address", control.Path(), line,
               "[Misc] names no Address for the packet to come from");
    usable = false;
  }
  return usable;
}

}  // namespace

SettingsReader::SettingsReader(Dos& dos, const std::string& control_file)
    : dos_(dos), control_(dos, control_file) {
  if (control_.Status == kCtlOk) control_.FindSection("Paths");
  if (control_.Status != kCtlOk) {
    paths_usable_ = false;
    return;
  }
  for (const char* variable : {"FilesPath", "EchosPath"}) {
    const std::string value = control_.GetValueAsWritten(variable);
    if (control_.Status != kCtlOk) break;
    node_directories_.push_back(value);
  }
  // Directories keep the operator's spelling: it is tried first, letter case
  // ignored only when nothing is spelled so. Status keeps why LogPath could
  // not be read until the log is open to take it.
  const std::string log_path = control_.GetValueAsWritten("LogPath");
  if (control_.Status != kCtlOk) return;
  log_directory_ = WithTrailingSeparator(log_path);
  // A log that went elsewhere would never be found by the operator.
  if (!IsDirectory(dos_, *log_directory_))
    log_directory_problem_ = control_file + ", line " +
                             IntToText(static_cast<std::int32_t>(control_.FoundLine())) +
                             ": LogPath " + log_path + " is no existing directory";
}

SettingsStatus SettingsReader::Read(SessionLog& log, Settings& settings) {
  settings.SaveTICs = false;
  settings.CreateEchoInfo = true;
  settings.MoveInvalid = false;
  settings.ReplacesAllowed = false;
  settings.KeepLongNameCase = false;
  settings.FileWaitHours = 0;
  settings.RecordDays = kDefaultRecordDays;
  settings.StatePath.clear();
  settings.InsecurePaths.clear();
  settings.Processes.fill(ProcessEntry{});
  settings.FileIdDiz = DizSettings{};
  settings.PurgeRules.clear();
  settings.FileList.clear();
  settings.PacketPath.clear();
  settings.Announce = AnnounceSettings{};

  ControlFile& control = control_;
  const std::string& file = control.Path();
  // Read before [Paths] was found or missed, the headers explain why it was.
  bool unusable = ReportUnknownSections(control, log);
  // Nothing usable: the log went to its default directory.
  if (!paths_usable_) {
    const std::string what = WhatIsWrongWithTheFile(control.Status);
    log.LogError("CtlFile: " + control.StatusText(control.Status));
    log.LogLine(MistakeLine(file, 0, what));
    return SettingsStatus::kControlFileUnusable;
  }
  if (!log_directory_) {
    log.LogError("CtlFile: " + control.StatusText(control.Status));
    log.LogLine(VariableLine("LogPath"));
    log.LogLine(MistakeLine(file, HeaderLine(control, "[PATHS]"),
                            "[Paths] names no LogPath; the log goes beside the control file"));
  }

  ReportUnknownNames(control, log, "[Paths]", kPathsNames,
                     "LogPath, FilesPath, InsecurePath, EchosPath, Outbound, FileList, "
                     "PacketPath and StatePath");
  const std::string packet_path = control.GetValueAsWritten("PacketPath");
  if (control.Status == kCtlOk) settings.PacketPath = WithTrailingSeparator(packet_path);
  struct RequiredDirectory {
    const char* variable;
    std::string& field;
  };
  for (const RequiredDirectory& directory : {RequiredDirectory{"FilesPath", settings.FilesPath},
                                             RequiredDirectory{"EchosPath", settings.EchosPath}}) {
    std::string value = control.GetValueAsWritten(directory.variable);
    if (control.Status != kCtlOk) {
      log.LogError("CtlFile: " + control.StatusText(control.Status));
      log.LogLine(VariableLine(directory.variable));
      log.LogLine(MistakeLine(file, HeaderLine(control, "[PATHS]"),
                              std::string("[Paths] names no ") + directory.variable));
      return SettingsStatus::kControlFileUnusable;
    }
    directory.field = WithTrailingSeparator(value);
  }
  // A mistyped inbound would otherwise look like an empty one, run after run.
  if (!IsDirectory(dos_, settings.FilesPath)) {
    control.GetValueAsWritten("FilesPath");
    LogMistake(log, "Inbound directory not found: " + settings.FilesPath, file, control.FoundLine(),
               "FilesPath names no existing directory");
    unusable = true;
  }
  // Every InsecurePath row counts, each an inbound of its own.
  for (const ControlEntry& entry : *control.Entries()) {
    if (UpperCp866(entry.Name) != "INSECUREPATH") continue;
    const std::string path = WithTrailingSeparator(entry.Value);
    if (!IsDirectory(dos_, path)) {
      LogMistake(log, "Inbound directory not found: " + path, file, entry.Line,
                 "InsecurePath names no existing directory");
      unusable = true;
    }
    settings.InsecurePaths.push_back(path);
  }
  settings.Hub = HubSettings{};
  if (!ReadOutbound(dos_, control, log, settings.Hub)) unusable = true;
  const std::string file_list = control.GetValueAsWritten("FileList");
  if (control.Status == kCtlOk) settings.FileList = file_list;
  // The record is optional: a state directory that cannot be used is the
  // run's to say, and never stops it.
  const std::string state_path = control.GetValueAsWritten("StatePath");
  if (control.Status == kCtlOk && !state_path.empty())
    settings.StatePath = WithTrailingSeparator(state_path);

  // Read while the file is known to stand at its start. A [Links] section
  // that cannot be read must not leave every ticket trusted: the run ends
  // and the tickets wait for the next one.
  settings.Links = LinkList{};
  std::vector<ControlEntry> rows;
  control.FindSectionRows("Links", rows);
  if (control.Status == kCtlOk) {
    ReadLinks(rows, file, log, settings.Links);
  } else if (control.Status != kCtlSectionNotFound) {
    log.LogError("CtlFile: " + control.StatusText(control.Status));
    return SettingsStatus::kControlFileUnusable;
  }

  // A section that is there but cannot be read ends the run as well: going
  // on without the operator's commands or switches would store files that
  // his commands never see.
  control.FindSection("Misc");
  if (control.Status == kCtlOk) {
    ReportUnknownNames(control, log, "[Misc]", kMiscNames,
                       "SaveTICs, CreateEchoInfo, MoveInvalid, ReplacesAllowed, "
                       "KeepLongNameCase, FileWaitHours, Address, FileIdDiz and RecordDays");
    ReadSwitch(control, log, "SaveTICs", false, settings.SaveTICs);
    ReadSwitch(control, log, "CreateEchoInfo", true, settings.CreateEchoInfo);
    ReadSwitch(control, log, "MoveInvalid", false, settings.MoveInvalid);
    ReadSwitch(control, log, "ReplacesAllowed", false, settings.ReplacesAllowed);
    ReadSwitch(control, log, "KeepLongNameCase", false, settings.KeepLongNameCase);
    ReadWholeNumber(control, log, "FileWaitHours", 0, 0, "a whole number of hours, 0 for no limit",
                    settings.FileWaitHours);
    ReadWholeNumber(control, log, "RecordDays", 1, kDefaultRecordDays,
                    "a whole number of days, at least 1", settings.RecordDays);
    if (!ReadAddresses(control, log, settings.Hub)) unusable = true;
    ReadFileIdDiz(*control.Entries(), file, log, settings.FileIdDiz);
  } else if (control.Status != kCtlSectionNotFound) {
    log.LogError("CtlFile: " + control.StatusText(control.Status));
    return SettingsStatus::kControlFileUnusable;
  }

  control.FindSection("Processes");
  if (control.Status == kCtlOk) {
    ReadProcesses(*control.Entries(), file, log, settings);
  } else if (control.Status != kCtlSectionNotFound) {
    log.LogError("CtlFile: " + control.StatusText(control.Status));
    return SettingsStatus::kControlFileUnusable;
  }
  if (!ReadAreaSection(control, settings.Links, log, settings.Hub)) unusable = true;
  // A file without the section is not read once more to learn so: the
  // searches before read it whole, and its headers are known.
  if (HeaderLine(control, "[PURGE]") != 0) {
    control.FindSection("Purge");
    if (control.Status == kCtlOk) {
      ReadPurgeRules(*control.Entries(), file, log, settings.PurgeRules);
    } else if (control.Status != kCtlSectionNotFound) {
      log.LogError("CtlFile: " + control.StatusText(control.Status));
      return SettingsStatus::kControlFileUnusable;
    }
  }
  if (!ReadAnnounce(dos_, control, log, settings)) unusable = true;
  return unusable ? SettingsStatus::kControlFileUnusable : SettingsStatus::kOk;
}
