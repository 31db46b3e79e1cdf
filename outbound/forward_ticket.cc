/*
 * Decides whether a received ticket may enter its area and hands its file to the forwarding
 * session. MayEnterArea is the test of sender and route, IsPassthrough tells whether the area is
 * stored here, and the file then goes on through ForwardTicketFile with its stored path or through
 * PassFileOn with its inbound path. Both end in the same Forward call of the session in the run
 * context.
 */
#include "outbound/forward_ticket.h"

#include <optional>

#include "config/areas.h"
#include "outbound/forward_plan.h"
#include "outbound/forwarding.h"
#include "store/area_paths.h"

bool MayEnterArea(RunContext& run, const Ticket& ticket) {
  const HubSettings& hub = run.settings.Hub;
  if (!hub.Areas.Active()) return true;
  // Tested before the area is looked up, so a looped ticket is refused for areas that are not
  // configured too.
  if (PassedUsBefore(hub, ticket.Lines)) {
    run.log.LogError("Ticket has passed this node before (its Path names us), refused !");
    return false;
  }
  const ConfiguredArea* area = FindArea(hub.Areas, ticket.Area);
  if (area == nullptr) return true;
  // An unreadable From leaves link null and is refused like an unknown sender.
  const std::optional<FtnAddress> sender = ParseFtnAddress(ticket.From);
  const AreaLink* link = sender ? FindAreaLink(*area, *sender) : nullptr;
  if (link != nullptr && link->SendsToUs) return true;
  run.log.LogError((sender ? FtnAddressText(*sender) : "Sender " + ticket.From) +
                   " may not send to fileecho " + area->Name + ", refused !");
  return false;
}

bool IsPassthrough(const RunContext& run, const Ticket& ticket) {
  const ConfiguredArea* area = FindArea(run.settings.Hub.Areas, ticket.Area);
  return area != nullptr && area->Passthrough;
}

StoreStatus ForwardTicketFile(RunContext& run, const Ticket& ticket,
                              const std::string& stored_path) {
  const HubSettings& hub = run.settings.Hub;
  if (!hub.Areas.Active() || run.forwarding == nullptr) return StoreStatus::kDone;
  const ConfiguredArea* area = FindArea(hub.Areas, ticket.Area);
  if (area == nullptr) {
    run.log.LogLine(">>> Fileecho " + ticket.Area + " is not configured: passed on to nobody.");
    return StoreStatus::kDone;
  }
  return run.forwarding->Forward(run, ticket, *area, stored_path);
}

StoreStatus PassFileOn(RunContext& run, const Ticket& ticket) {
  const ConfiguredArea* area = FindArea(run.settings.Hub.Areas, ticket.Area);
  // Without an area or a session this is a failure, where ForwardTicketFile returns kDone.
  if (area == nullptr || run.forwarding == nullptr) return StoreStatus::kFailed;
  // The name becomes part of a path in the batch and a line of its marker, so it must be a plain
  // one.
  if (!IsPlainName(ticket.FileName) || IsReservedFileName(ticket.FileName)) {
    run.log.LogError("File name " + ticket.FileName + " cannot be passed on, refused !");
    return StoreStatus::kFailed;
  }
  run.log.LogLine(">>> File " + ticket.FileName + " passes through fileecho " + area->Name + ".");
  // A path the ticket already carries wins over the name in the inbound.
  const std::string source =
      ticket.FilePath.empty() ? run.settings.FilesPath + ticket.FileName : ticket.FilePath;
  return run.forwarding->Forward(run, ticket, *area, source);
}
