/*
 * Finds a link's forwards in two places: the .PND markers in the batch directories and the ticket
 * lines of the link's flow file. LinkForwards lists both; StateOfForward asks for one ticket and
 * lets the marker decide before the flow file, and the flow file before the ticket itself. Both
 * need an outbound and at least one address of ours, whose zone goes into the flow file's name,
 * and give an empty answer without them.
 */
#include "outbound/link_forwards.h"

#include <cstdint>
#include <optional>

#include "config/ftn_address.h"
#include "dos/text.h"
#include "outbound/flow_names.h"
#include "outbound/spool_files.h"

namespace {

std::string Spool(const HubSettings& hub) { return hub.Outbound + "korven/"; }

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The flow file's lines without their marks ("^", "#", "~").
std::vector<std::string> FlowPaths(Dos& dos, const HubSettings& hub, const Link& link) {
  // front() needs a non-empty address list; both callers check that first.
  const FlowNames names =
      FlowNamesFor(hub.Outbound, hub.Addresses.front().zone, link.Address, link.LinkFlavour);
  std::vector<std::string> paths = ReadLines(dos, names.FlowFile);
  for (std::string& path : paths)
    if (!path.empty() && (path[0] == '^' || path[0] == '#' || path[0] == '~')) path.erase(0, 1);
  return paths;
}

bool IsOurTicket(const std::string& path, const std::string& native_spool) {
  return path.starts_with(native_spool) && path.ends_with(".TIC") && BaseName(path).size() == 12;
}

}  // namespace

std::vector<LinkForward> LinkForwards(Dos& dos, const HubSettings& hub, const Link& link) {
  std::vector<LinkForward> forwards;
  if (hub.Outbound.empty() || hub.Addresses.empty()) return forwards;
  const std::string spool = Spool(hub);
  const std::string who = FtnAddressText(link.Address);
  for (const SpoolEntry& batch : ListEntries(dos, spool)) {
    if (!batch.directory || batch.name.size() != 6) continue;
    for (const SpoolEntry& item : ListEntries(dos, spool + batch.name + "/")) {
      if (item.directory || item.name.size() != 12 || !item.name.ends_with(".PND")) continue;
      const std::vector<std::string> lines = ReadLines(dos, spool + batch.name + "/" + item.name);
      // A marker holds the link's address on its first line and the file's name on its second; one
      // with fewer lines is passed over.
      if (lines.size() < 2) continue;
      const std::optional<FtnAddress> address = ParseFtnAddress(lines[0]);
      // The marker's address is parsed and written out again, so both sides of the comparison have
      // the same spelling.
      if (address && FtnAddressText(*address) == who)
        forwards.push_back(LinkForward{lines[1], item.name.substr(0, 8) + ".TIC", "held"});
    }
  }
  std::string native;
  // Flow lines name the spool by the path this call returns, so the tickets cannot be recognised
  // without it; the held forwards are still returned.
  if (dos.LongGetShortPath(spool, native) != kDosOk) return forwards;
  native = WithTrailingSeparator(native);
  const std::vector<std::string> paths = FlowPaths(dos, hub, link);
  // A file's line stands directly before its ticket's, so the name comes from line i - 1; a ticket
  // on the very first line gets an empty name.
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (IsOurTicket(paths[i], native))
      forwards.push_back(LinkForward{i == 0 ? std::string() : BaseName(paths[i - 1]),
                                     BaseName(paths[i]), "queued"});
  return forwards;
}

ForwardState StateOfForward(Dos& dos, const HubSettings& hub, const Link& link,
                            const std::string& ticket) {
  ForwardState found;
  if (hub.Outbound.empty() || hub.Addresses.empty() || ticket.size() != 12) return found;
  // For "00000A01.TIC" the batch is "00000A/" and the marker "00000A01.PND".
  const std::string batch = Spool(hub) + ticket.substr(0, 6) + "/";
  std::uint16_t attributes = 0;
  // While the marker stands the forward counts as held, even if the flow file names its ticket
  // already.
  if (dos.GetFileAttributes(batch + ticket.substr(0, 8) + ".PND", attributes) == kDosOk) {
    found.state = "held";
    const FlowNames names =
        FlowNamesFor(hub.Outbound, hub.Addresses.front().zone, link.Address, link.LinkFlavour);
    if (dos.GetFileAttributes(names.BusyFlag, attributes) == kDosOk) found.why = "busy";
    return found;
  }
  for (const std::string& path : FlowPaths(dos, hub, link))
    if (BaseName(path) == ticket) {
      found.state = "queued";
      return found;
    }
  const DosStatus status = dos.GetFileAttributes(batch + ticket, attributes);
  // Only a definite "not found" means taken. A ticket still there but named nowhere, or another
  // error, leaves the state empty.
  if (status == kDosFileNotFound || status == kDosPathNotFound) found.state = "taken";
  return found;
}
