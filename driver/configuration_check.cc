/*
 * Reads the control file through a CheckDos and reports what came of it. CheckConfiguration lets
 * SettingsReader log to the console, takes the number of error lines from CheckDos, and adds the
 * problems found outside the log. The Check functions print their own error and return how many
 * they found, 0 or 1; the Show functions only print and never touch the count. Looking at the
 * node's directories needs settings that were read with kOk, while the settings themselves are
 * printed either way.
 */
#include "driver/configuration_check.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "config/control_file_search.h"
#include "config/settings.h"
#include "dos/paths.h"
#include "dos/text.h"
#include "driver/check_dos.h"
#include "driver/exit_code.h"
#include "log/session_log.h"

namespace {

const char* OnOff(bool value) { return value ? "ON" : "OFF"; }

// The fileecho root must be a directory Korven may write in (the owner's
// write bit, honoured for root too); a run would leave every ticket waiting.
std::size_t CheckFileechoRoot(Dos& dos, const std::string& root) {
  std::uint16_t attributes = 0;
  std::string problem;
  // The attributes mean something only after kDosOk, so the status is tested first. A plain file
  // of that name counts as not found.
  if (dos.GetFileAttributes(root, attributes) != kDosOk || (attributes & kAttrDirectory) == 0)
    problem = "Fileecho root not found: " + root;
  else if ((attributes & kAttrReadOnly) != 0)
    problem = "Fileecho root is read-only: " + root;
  if (problem.empty()) return 0;
  // This goes straight to the console and not through the log, so ErrorLines does not see it; the
  // returned 1 is what gets it counted, once.
  dos.WriteConsoleLine("!!! Error - " + problem);
  return 1;
}

// Announcements wait while the tosser's directory is missing; say so before
// the first run stores a file.
std::size_t CheckPacketPath(Dos& dos, const Settings& settings) {
  // The directory matters only for announcements, so a node without announce areas passes whatever
  // PacketPath holds.
  if (settings.Announce.areas.empty()) return 0;
  std::uint16_t attributes = 0;
  if (dos.GetFileAttributes(settings.PacketPath, attributes) == kDosOk &&
      (attributes & kAttrDirectory) != 0)
    return 0;
  dos.WriteConsoleLine("!!! Error - Tosser directory not found: " + settings.PacketPath);
  return 1;
}

void ShowAnnounce(Dos& dos, const Settings& settings) {
  auto show = [&dos](const std::string& line) { dos.WriteConsoleLine(line); };
  show("PacketPath: " + (settings.PacketPath.empty() ? std::string("none") : settings.PacketPath));
  const AnnounceSettings& announce = settings.Announce;
  if (announce.areas.empty()) {
    show("Announce: none, no file is announced");
    return;
  }
  show("Announce: " + IntToText(static_cast<std::int32_t>(announce.areas.size())) +
       " areas, from \"" + announce.from + "\" to \"" + announce.to + "\", subject \"" +
       announce.subject + "\", origin \"" + announce.origin + "\"");
  for (const AnnounceArea& area : announce.areas) {
    std::string masks;
    // Each mask brings its own leading space: area NO.SUCH.AREA with mask GAMES prints as "
    // NO.SUCH.AREA GAMES", and an area without masks as its bare name.
    for (const std::string& mask : area.masks) masks += " " + mask;
    show("  " + area.echo + masks);
  }
  if (announce.passthrough) show("Passthrough: ON, files passed on are announced too");
  show("Template: " +
       (announce.template_file.empty() ? std::string("built-in") : announce.template_file));
  if (!announce.packet_to.empty()) show("PacketTo: " + FtnAddressText(announce.packet_to.front()));
}

// An announce row whose masks name no area made yet announces nothing until
// one comes: a note, since a new node has no areas, but maybe a typing error.
void ShowUnmatchedAnnounceAreas(Dos& dos, const AnnounceSettings& announce,
                                const std::vector<std::string>& areas) {
  for (const AnnounceArea& row : announce.areas) {
    bool matched = false;
    // With no areas at all this loop does not run, and every row gets its note.
    for (const std::string& area : areas) matched = matched || RowAnnounces(row, area);
    if (!matched) dos.WriteConsoleLine("Announce area " + row.echo + " names no fileecho yet.");
  }
}

// The areas already made below the fileecho root, in listing order.
std::vector<std::string> Areas(Dos& dos, const std::string& root) {
  std::vector<std::string> areas;
  LongFindData find;
  // The root must end in its path separator, since the pattern and later each name are appended to
  // it directly.
  for (DosStatus status = dos.LongFindFirst(root + "*", FindScope::kVisibleEntries, find);
       status == kDosOk; status = dos.LongFindNext(find)) {
    std::uint16_t attributes = 0;
    // An entry whose attributes cannot be read is left out, just like a plain file.
    if (dos.GetFileAttributes(root + find.LongName, attributes) == kDosOk &&
        (attributes & kAttrDirectory) != 0)
      areas.push_back(find.LongName);
  }
  dos.LongFindClose(find);
  return areas;
}

// The settings of the BBS's file areas: the DIZ rule, [Purge], FileList.
// Shown only on a node that has any of them, as the hub's.
void ShowBbsSettings(Dos& dos, const Settings& settings) {
  auto show = [&dos](const std::string& line) { dos.WriteConsoleLine(line); };
  const DizSettings& diz = settings.FileIdDiz;
  // The default is shown even when it is off if some area has a row of its own, so that the rows
  // below can be read against it.
  if (diz.Default != DizUse::kOff || !diz.Areas.empty())
    show(std::string("FileIdDiz: ") + DizUseName(diz.Default));
  for (const AreaDizUse& row : diz.Areas) show("  " + row.Area + " " + DizUseName(row.Use));
  if (!settings.PurgeRules.empty())
    show("Purge: " + IntToText(static_cast<std::int32_t>(settings.PurgeRules.size())));
  // A limit of 0 is not printed: Keep 3 with Days 0 ends the line in " Keep 3".
  for (const PurgeRule& rule : settings.PurgeRules)
    show("  " + rule.Area + " " + rule.Mask +
         (rule.Keep > 0 ? " Keep " + IntToText(rule.Keep) : std::string()) +
         (rule.Days > 0 ? " Days " + IntToText(rule.Days) : std::string()));
  if (!settings.FileList.empty()) show("FileList: " + settings.FileList);
}

// Shown only on a node that has any of them, so a leaf's check reads as
// before.
void ShowHubSettings(Dos& dos, const HubSettings& hub) {
  auto show = [&dos](const std::string& line) { dos.WriteConsoleLine(line); };
  for (const FtnAddress& address : hub.Addresses) show("Address: " + FtnAddressText(address));
  if (!hub.Outbound.empty()) show("Outbound: " + hub.Outbound);
  // Addresses and the outbound are shown before this test, so they appear even when no area is
  // passed on.
  if (!hub.Areas.Active()) return;
  show("Areas passed on: " + IntToText(static_cast<std::int32_t>(hub.Areas.Areas.size())));
  for (const ConfiguredArea& area : hub.Areas.Areas) {
    std::string line = "  " + area.Name + (area.Passthrough ? " Passthrough" : "");
    // The arrow gives the direction from this node: ">" before a link that does not send to us,
    // "<" before one that does not take from us, and nothing before a link that does both.
    for (const AreaLink& link : area.Links)
      line += std::string(" ") +
              (!link.SendsToUs     ? ">"
               : !link.TakesFromUs ? "<"
                                   : "") +
              FtnAddressText(link.Address);
    show(line);
  }
}

void ShowSettings(Dos& dos, const SettingsReader& reader, const Settings& settings,
                  const std::string& control_file) {
  auto show = [&dos](const std::string& line) { dos.WriteConsoleLine(line); };
  // The log directory is asked of the reader, not of Settings. Without one the line names the
  // control file's own directory, the same that CheckConfiguration gives its log.
  show("LogPath: " + (reader.LogDirectory()
                          ? *reader.LogDirectory()
                          : "none, the log goes to " + ControlFileDirectory(control_file)));
  show("FilesPath: " + settings.FilesPath);
  for (const std::string& path : settings.InsecurePaths) show("InsecurePath: " + path);
  show("EchosPath: " + settings.EchosPath);
  show(std::string("SaveTICs ") + OnOff(settings.SaveTICs) + ", CreateEchoInfo " +
       OnOff(settings.CreateEchoInfo) + ", MoveInvalid " + OnOff(settings.MoveInvalid) +
       ", ReplacesAllowed " + OnOff(settings.ReplacesAllowed) + ", KeepLongNameCase " +
       OnOff(settings.KeepLongNameCase));
  show("FileWaitHours: " + IntToText(settings.FileWaitHours) +
       (settings.FileWaitHours == 0 ? " (a ticket waits for its file for ever)" : ""));
  if (!settings.StatePath.empty())
    show("StatePath: " + settings.StatePath + ", RecordDays: " + IntToText(settings.RecordDays));
  // Active is asked, not the size of the list: an active list without entries shows "Links: 0",
  // which is not the same as trusting every ticket.
  if (!settings.Links.Active) {
    show("Links: none, every ticket is trusted");
  } else {
    show("Links: " + IntToText(static_cast<std::int32_t>(settings.Links.Links.size())));
    // Passwords are never shown: the output may end up in a mail or a ticket.
    for (const Link& link : settings.Links.Links)
      show("  " + FtnAddressText(link.Address) + (link.MayReplace ? " R" : "") +
           (link.LinkFlavour != Flavour::kNormal ? std::string(" ") + FlavourName(link.LinkFlavour)
                                                 : "") +
           (link.Paused ? " Paused" : ""));
  }
  ShowHubSettings(dos, settings.Hub);
  std::vector<std::string> processes;
  // Entries with an empty mask are skipped, so the lines are collected first; the number printed
  // above them is then the number shown, not the size of settings.Processes.
  for (const ProcessEntry& entry : settings.Processes)
    if (!entry.Mask.empty()) processes.push_back("  " + entry.Mask + " " + entry.Command);
  show("Processes: " + IntToText(static_cast<std::int32_t>(processes.size())));
  for (const std::string& line : processes) show(line);
  ShowBbsSettings(dos, settings);
  ShowAnnounce(dos, settings);
}

}  // namespace

int CheckConfiguration(Dos& dos, const std::string& control_file) {
  CheckDos check(dos);
  check.WriteConsoleLine("Control file: " + control_file);
  SettingsReader reader(check, control_file);
  std::size_t problems = 0;
  // Found by the reader before the log is open, so it is printed and counted by hand here.
  if (!reader.LogDirectoryProblem().empty()) {
    check.WriteConsoleLine("!!! Error - " + reader.LogDirectoryProblem());
    ++problems;
  }
  SessionLog log(check);
  // The directory has to be set before Open. As the log works through check, no log file is made
  // there.
  log.SetLogDirectory(ControlFileDirectory(control_file));
  log.Open();
  auto settings = std::make_unique<Settings>();
  const SettingsStatus status = reader.Read(log, *settings);
  log.Close();
  // Taken after Close, so that it covers everything the log wrote, and before the checks below,
  // which count for themselves.
  problems += check.ErrorLines();
  if (status == SettingsStatus::kOk) problems += CheckFileechoRoot(check, settings->EchosPath);
  if (status == SettingsStatus::kOk) problems += CheckPacketPath(check, *settings);
  // Done for a failed read as well: it shows whatever Read left in the settings, which helps to
  // find the bad line.
  ShowSettings(check, reader, *settings, control_file);
  if (status == SettingsStatus::kOk) {
    const std::vector<std::string> areas = Areas(check, settings->EchosPath);
    check.WriteConsoleLine("Areas: " + IntToText(static_cast<std::int32_t>(areas.size())));
    for (const std::string& area : areas) check.WriteConsoleLine("  " + area);
    ShowUnmatchedAnnounceAreas(check, settings->Announce, areas);
  }
  if (problems == 0 && status == SettingsStatus::kOk) {
    check.WriteConsoleLine("No problems found.");
    return 0;
  }
  // Unusable without an error line would be a fault of the reader; count it.
  if (problems == 0) problems = 1;
  // Two error lines in the log and a missing fileecho root, for example, give "3 problems found."
  // The exit code is the same for any number.
  check.WriteConsoleLine(IntToText(static_cast<std::int32_t>(problems)) +
                         (problems == 1 ? " problem found." : " problems found."));
  return ExitCodeFor(RunOutcome::kControlFileUnusable);
}
