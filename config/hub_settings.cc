#include "config/hub_settings.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "config/control_file_mistake.h"
#include "dos/text.h"

namespace {

bool IsDirectory(Dos& dos, const std::string& path) {
  std::uint16_t attributes = 0;
  return dos.GetFileAttributes(path, attributes) == kDosOk && (attributes & kAttrDirectory) != 0;
}

// The line of the section's header, for a mistake of the section as a whole.
std::size_t HeaderLine(const ControlFile& control, const std::string& folded_header) {
  for (const ControlHeader& header : control.Headers())
    if (UpperCp866(header.Text) == folded_header) return header.Line;
  return 0;
}

}  // namespace

bool ReadOutbound(Dos& dos, ControlFile& control, SessionLog& log, HubSettings& hub) {
  const std::string outbound = control.GetValueAsWritten("Outbound");
  if (control.Status != kCtlOk) {
    control.Status = kCtlOk;
    return true;
  }
  hub.Outbound = WithTrailingSeparator(outbound);
  if (IsDirectory(dos, hub.Outbound)) return true;
  LogMistake(log, "Outbound directory not found: " + hub.Outbound, control.Path(),
             control.FoundLine(), "Outbound names no existing directory");
  return false;
}

bool ReadAddresses(ControlFile& control, SessionLog& log, HubSettings& hub) {
  bool usable = true;
  for (const ControlEntry& entry : *control.Entries()) {
    if (entry.Line == 0 || (entry.Name.empty() && entry.Value.starts_with('['))) break;
    if (UpperCp866(entry.Name) != "ADDRESS") continue;
    const std::optional<FtnAddress> address = ParseFtnAddress(entry.Value);
    if (!address) {
      LogMistake(log, "Invalid address " + entry.Value, control.Path(), entry.Line,
                 "an Address reads zone:net/node, zone:net/node.point or either with @domain");
      usable = false;
    } else if (!IsOwnAddress(hub.Addresses, *address)) {
      hub.Addresses.push_back(*address);
    }
  }
  return usable;
}

bool ReadAreaSection(ControlFile& control, const LinkList& links, SessionLog& log,
                     HubSettings& hub) {
  hub.Areas = AreaTable{};
  const std::size_t header = HeaderLine(control, "[AREAS]");
  if (header == 0) return true;
  std::vector<ControlEntry> rows;
  control.FindSectionRows("Areas", rows);
  if (control.Status != kCtlOk) {
    log.LogError("CtlFile: " + control.StatusText(control.Status));
    return false;
  }
  bool usable = ReadAreas(rows, control.Path(), links, log, hub.Areas);
  if (hub.Areas.Active() && (hub.Addresses.empty() || hub.Outbound.empty())) {
    LogMistake(log, "[Areas] Nowhere to pass files on", control.Path(), header,
               "passing areas on takes an Address in [Misc] and an Outbound in [Paths]");
    usable = false;
  }
  return usable;
}

const FtnAddress& AddressTowards(const std::vector<FtnAddress>& addresses,
                                 const FtnAddress& address) {
  for (const FtnAddress& own : addresses)
    if (own.zone == address.zone) return own;
  return addresses.front();
}

bool IsOwnAddress(const std::vector<FtnAddress>& addresses, const FtnAddress& address) {
  return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}
